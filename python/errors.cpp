// Raising Python exceptions from library error texts.
#include "errors.hpp"

#include "py_ref.hpp"

namespace tovak::python {

void raise_text(PyObject* type, std::string_view text) noexcept {
    // Messages may quote input bytes; a bad sequence must not replace the
    // library's error with a UnicodeDecodeError.
    PyRef message = PyRef::steal(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    if (!message) return;
    PyErr_SetObject(type, message.get());
}

}  // namespace tovak::python
