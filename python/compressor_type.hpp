// The `Compressor` class: one Optimize pipeline, bound to the thread that created it.
#pragma once

#include <Python.h>

namespace tovak::python {

// Borrowed reference, created once per process on first use; null with the error set
// when creation fails.
PyObject* compressor_type();

}  // namespace tovak::python
