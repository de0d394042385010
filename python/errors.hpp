// Raising Python exceptions from library error texts, and the C++/Python boundary guard.
#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <string_view>

namespace tovak::python {

// Raises `type` with `text` (UTF-8; invalid bytes replaced) as its only argument.
void raise_text(PyObject* type, std::string_view text) noexcept;

// Runs `body` (a C API entry point's work) so that no C++ exception reaches the
// interpreter: std::bad_alloc becomes MemoryError, any other exception `fallback_type`
// with its what() text. Returns `body`'s result, or `failed` with the error set.
template <class R, class Body>
R guard_entry(PyObject* fallback_type, R failed, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        raise_text(fallback_type, e.what());
    } catch (...) {
        raise_text(fallback_type, "unknown C++ exception");
    }
    return failed;
}

}  // namespace tovak::python
