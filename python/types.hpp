// The method enumeration class `Compression` and the exception types CodecError
// and OptimizeError: each created once per process, on first use, and kept for good.
#pragma once

#include <Python.h>

#include <optional>

#include "compressors/mod.hpp"

namespace tovak::python {

// Borrowed references; null with the error set when creation fails.
PyObject* codec_error_type();
PyObject* optimize_error_type();
PyObject* compression_type();

// The method of a `Compression` member; nullopt (no error set) for any other object.
std::optional<compressors::Compression> compression_of(PyObject* obj);

}  // namespace tovak::python
