// Argument binding: positional and keyword arguments onto named required parameters.
#include "args.hpp"

#include "py_ref.hpp"

namespace tovak::python {
namespace {

// Index of the parameter called `key`, or names.size() when there is none.
std::size_t parameter_index(std::span<const char* const> names, PyObject* key) {
    // Linear scan that stops at the first name equal to `key`: with names {"data", "compression"}
    // and key "compression" it stops at i == 1, and with no match i ends at names.size(), which
    // callers treat as not found.
    std::size_t i = 0;
    while (i < names.size() && PyUnicode_CompareWithASCIIString(key, names[i]) != 0) ++i;
    return i;
}

// With `expected` of zero the shorter "takes no arguments" wording is used; otherwise the counts
// decide between singular and plural.
void raise_surplus_positional(const char* function, std::size_t expected, Py_ssize_t given) {
    if (expected == 0) {
        PyErr_Format(PyExc_TypeError, "%s() takes no arguments (%zd given)", function, given);
    } else {
        PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s but %zd %s given", function,
                     static_cast<Py_ssize_t>(expected), expected == 1 ? "" : "s", given,
                     given == 1 ? "was" : "were");
    }
}

}  // namespace

bool bind_arguments(const char* function, std::span<const char* const> names, PyObject* args,
                    PyObject* kwargs, std::span<PyObject*> out) {
    const Py_ssize_t positional = PyTuple_Size(args);
    // PyTuple_Size returns -1 with an error already set when `args` is not a tuple.
    if (positional < 0) return false;
    if (static_cast<std::size_t>(positional) > names.size()) {
        raise_surplus_positional(function, names.size(), positional);
        return false;
    }
    // The items are borrowed. Every `out` slot must start null, as the template overload ensures,
    // because the keyword pass and the final check read null as "unfilled".
    for (Py_ssize_t i = 0; i < positional; ++i) out[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);

    if (kwargs != nullptr && PyDict_Size(kwargs) > 0) {
        // This check comes before the loop, so any keyword to a function without parameters gets
        // this message rather than "unexpected keyword argument".
        if (names.empty()) {
            PyErr_Format(PyExc_TypeError, "%s() takes no keyword arguments", function);
            return false;
        }
        Py_ssize_t pos = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            if (!PyUnicode_Check(key)) {
                PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", function);
                return false;
            }
            const std::size_t index = parameter_index(names, key);
            if (index == names.size()) {
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, key);
                return false;
            }
            // The slot was already filled, by position or by an earlier keyword, as in f(1,
            // data=2).
            if (out[index] != nullptr) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                             names[index]);
                return false;
            }
            out[index] = value;
        }
    }

    // Runs after both passes, so the first unfilled slot in parameter order is reported, numbered
    // from 1: a missing 'compression' shows pos 2.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (out[i] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zd)", function, names[i],
                         static_cast<Py_ssize_t>(i + 1));
            return false;
        }
    }
    return true;
}

std::optional<BytesView> bytes_argument(PyObject* obj, const char* function, const char* name) {
    if (!PyBytes_Check(obj)) {
        raise_wrong_type(obj, function, name, "bytes");
        return std::nullopt;
    }
    const char* data = PyBytes_AsString(obj);
    // PyBytes_AsString has set the error on failure, and returning nullopt passes it on.
    if (data == nullptr) return std::nullopt;
    // The view points into obj's own buffer; no bytes are copied.
    return BytesView(data, static_cast<std::size_t>(PyBytes_Size(obj)));
}

void raise_wrong_type(PyObject* obj, const char* function, const char* name, const char* expected) {
    // The limited API has no PyType_GetName before 3.11: ask the type for its __name__.
    PyRef type_name = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__name__"));
    // A failed lookup leaves its own error set in place of the TypeError, so the caller still sees
    // a failure.
    if (!type_name) return;
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be %s, not %U", function, name, expected,
                 type_name.get());
}

}  // namespace tovak::python
