// The result of a call as a new bytes object, created at its final size and
// filled in place by the core.
#pragma once

#include <Python.h>

#include <new>

#include "huge_pages.hpp"
#include "output_sink.hpp"
#include "py_ref.hpp"

namespace tovak::python {

// Reserving creates a bytes object: the core calls it holding the interpreter lock.
class BytesObjectSink final : public OutputSink {
public:
    char* reserve(std::size_t size) override {
        result_ = PyRef();  // a reservation the core gave up is freed before the next
        if (size > static_cast<std::size_t>(PY_SSIZE_T_MAX)) throw std::bad_alloc();
        result_ = PyRef::steal(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
        if (!result_) {
            PyErr_Clear();  // the boundary raises MemoryError for the bad_alloc
            throw std::bad_alloc();
        }
        char* data = PyBytes_AsString(result_.get());
        advise_huge_pages(data, size);
        return data;
    }

    // New reference to the filled result, or null with MemoryError set should the
    // core have reserved nothing.
    PyObject* release() { return result_ ? result_.release() : PyBytes_FromStringAndSize(nullptr, 0); }

private:
    PyRef result_;
};

}  // namespace tovak::python
