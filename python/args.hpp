// Argument binding for the module's functions and methods: required parameters
// taken by position or keyword, and the bytes conversion shared by all of them.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "bytes.hpp"

namespace tovak::python {

// Binds `args` (a tuple) and `kwargs` (a dict or null) to `names`, every one required.
// On success each `out[i]` is a borrowed reference to parameter i; on failure returns
// false with TypeError set (missing, surplus, repeated or unknown argument).
[[nodiscard]] bool bind_arguments(const char* function, std::span<const char* const> names,
                                  PyObject* args, PyObject* kwargs, std::span<PyObject*> out);

template <std::size_t N>
[[nodiscard]] std::optional<std::array<PyObject*, N>> bind_arguments(
    const char* function, const std::array<const char*, N>& names, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, N> out{};
    if (!bind_arguments(function, names, args, kwargs, out)) return std::nullopt;
    return out;
}

// The buffer of a bytes object (or subclass instance), borrowed in place for as
// long as `obj` lives; nullopt with TypeError naming `name` for any other type.
[[nodiscard]] std::optional<BytesView> bytes_argument(PyObject* obj, const char* function, const char* name);

// Raises TypeError "<function>() argument '<name>' must be <expected>, not <type of obj>".
void raise_wrong_type(PyObject* obj, const char* function, const char* name, const char* expected);

}  // namespace tovak::python
