// PyRef: owner of one strong PyObject* reference, released on every path.
#pragma once

#include <Python.h>

#include <utility>

namespace tovak::python {

class PyRef {
public:
    PyRef() = default;

    // Takes over a new reference (a C API result; null stays null).
    [[nodiscard]] static PyRef steal(PyObject* obj) { return PyRef(obj); }
    // Adds a reference of our own to a borrowed object.
    [[nodiscard]] static PyRef borrow(PyObject* obj) {
        Py_IncRef(obj);
        return PyRef(obj);
    }

    PyRef(PyRef&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    PyRef& operator=(PyRef&& other) noexcept {
        if (this != &other) {
            Py_DecRef(obj_);
            obj_ = std::exchange(other.obj_, nullptr);
        }
        return *this;
    }
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;
    ~PyRef() { Py_DecRef(obj_); }

    PyObject* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }
    // Hands the reference to the caller, e.g. as a function's return value.
    [[nodiscard]] PyObject* release() { return std::exchange(obj_, nullptr); }

private:
    explicit PyRef(PyObject* obj) : obj_(obj) {}

    PyObject* obj_ = nullptr;
};

}  // namespace tovak::python
