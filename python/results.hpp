// A library output vector copied once into a new bytes object.
#pragma once

#include <Python.h>

#include "bytes.hpp"

namespace tovak::python {

// New reference, or null with MemoryError set.
inline PyObject* bytes_result(const Bytes& output) {
    return PyBytes_FromStringAndSize(output.data(), static_cast<Py_ssize_t>(output.size()));
}

}  // namespace tovak::python
