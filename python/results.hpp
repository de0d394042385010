// A library output vector copied once into a new bytes object.
#pragma once

#include <Python.h>

#include <cstring>

#include "bytes.hpp"
#include "huge_pages.hpp"

namespace tovak::python {

// New reference, or null with MemoryError set.
inline PyObject* bytes_result(const Bytes& output) {
    PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(output.size()));
    if (result == nullptr) return nullptr;
    char* data = PyBytes_AsString(result);
    advise_huge_pages(data, output.size());
    std::memcpy(data, output.data(), output.size());
    return result;
}

}  // namespace tovak::python
