// Immutable heap types on the limited API: the flag where the interpreter has it.
#include "frozen_types.hpp"

#include "py_ref.hpp"

namespace tovak::python {
namespace {

// Py_TPFLAGS_IMMUTABLETYPE, which the 3.6 limited API headers do not define.
constexpr unsigned long kImmutableTypeFlag = 1UL << 8;

// The running interpreter's (major, minor) from sys.version_info; the headers
// only tell the oldest version the module supports.
bool interpreter_at_least(long major, long minor) {
    PyObject* info = PySys_GetObject("version_info");  // borrowed
    if (info == nullptr) return false;
    const PyRef major_obj = PyRef::steal(PySequence_GetItem(info, 0));
    const PyRef minor_obj = PyRef::steal(PySequence_GetItem(info, 1));
    if (!major_obj || !minor_obj) {
        PyErr_Clear();
        return false;
    }
    const long have_major = PyLong_AsLong(major_obj.get());
    const long have_minor = PyLong_AsLong(minor_obj.get());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return have_major > major || (have_major == major && have_minor >= minor);
}

}  // namespace

PyObject* new_frozen_type(const PyType_Spec& spec) {
    PyType_Spec frozen = spec;
    if (interpreter_at_least(3, 10)) frozen.flags |= kImmutableTypeFlag;
    return PyType_FromSpec(&frozen);
}

int set_class_attribute(PyObject* type, const char* name, PyObject* value) {
    // The generic setattr writes the class dictionary directly; type's own
    // setattr, which refuses immutable types, is bypassed, so the attribute
    // cache is told by hand.
    const PyRef key = PyRef::steal(PyUnicode_FromString(name));
    if (!key || PyObject_GenericSetAttr(type, key.get(), value) < 0) return -1;
    PyType_Modified(reinterpret_cast<PyTypeObject*>(type));
    return 0;
}

}  // namespace tovak::python
