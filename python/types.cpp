// `Compression`, the immutable four-member method enumeration, and the exception types.
#include "types.hpp"

#include <array>
#include <cstdint>

#include "frozen_types.hpp"
#include "py_ref.hpp"

namespace tovak::python {
namespace {

struct CompressionObject {
    PyObject_HEAD
    std::uint8_t value;
};

constexpr std::array<const char*, 4> kMemberNames = {"Gzip", "Brotli", "Deflate", "Optimize"};
constexpr std::array<const char*, 4> kMemberReprs = {
    "Compression.Gzip", "Compression.Brotli", "Compression.Deflate", "Compression.Optimize"};

PyObject* the_compression_type = nullptr;

std::uint8_t value_of(PyObject* member) { return reinterpret_cast<CompressionObject*>(member)->value; }

bool is_member(PyObject* obj) {
    return the_compression_type != nullptr &&
           Py_TYPE(obj) == reinterpret_cast<PyTypeObject*>(the_compression_type);
}

PyObject* refuse_construction(PyTypeObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "No constructor defined for Compression");
    return nullptr;
}

void compression_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
    Py_DecRef(reinterpret_cast<PyObject*>(type));
}

PyObject* compression_repr(PyObject* self) { return PyUnicode_FromString(kMemberReprs[value_of(self)]); }

PyObject* compression_int(PyObject* self) { return PyLong_FromLong(value_of(self)); }

PyObject* new_reference(PyObject* singleton) {
    Py_IncRef(singleton);
    return singleton;
}

// The other operand as a signed 64-bit integer: an int directly, anything else
// through __index__ (never __int__, so 3.0 is no integer). Null when it is none.
std::optional<long long> as_integer(PyObject* other) {
    PyRef index = PyLong_Check(other) ? PyRef::borrow(other) : PyRef::steal(PyNumber_Index(other));
    if (!index) {
        PyErr_Clear();
        return std::nullopt;
    }
    const long long value = PyLong_AsLongLong(index.get());
    if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return std::nullopt;
    }
    return value;
}

// Equality by value with members and integers only; anything else, ordering
// included, is left to Python (identity for ==/!=, TypeError for ordering).
PyObject* compression_richcompare(PyObject* self, PyObject* other, int op) {
    if ((op != Py_EQ && op != Py_NE) || !is_member(self)) return new_reference(Py_NotImplemented);
    std::optional<long long> other_value;
    if (is_member(other)) {
        other_value = value_of(other);
    } else {
        other_value = as_integer(other);
        if (!other_value) return new_reference(Py_NotImplemented);
    }
    const bool equal = *other_value == value_of(self);
    return new_reference((equal == (op == Py_EQ)) ? Py_True : Py_False);
}

PyType_Slot compression_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(refuse_construction)},
    {Py_tp_dealloc, reinterpret_cast<void*>(compression_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(compression_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compression_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {Py_nb_int, reinterpret_cast<void*>(compression_int)},
    {0, nullptr},
};

// No Py_TPFLAGS_BASETYPE: the four members are the only instances there will be.
PyType_Spec compression_spec = {
    "builtins.Compression", sizeof(CompressionObject), 0, Py_TPFLAGS_DEFAULT, compression_slots,
};

PyRef new_member(PyObject* type, std::uint8_t value) {
    auto* alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(reinterpret_cast<PyTypeObject*>(type), Py_tp_alloc));
    PyRef member = PyRef::steal(alloc(reinterpret_cast<PyTypeObject*>(type), 0));
    if (member) reinterpret_cast<CompressionObject*>(member.get())->value = value;
    return member;
}

// Frozen where the interpreter allows it: a rebound or deleted member would
// silently change what later calls do. The class has no docstring: type
// creation stores None as its __doc__, which its instances then show too.
PyRef create_compression_type() {
    PyRef type = PyRef::steal(new_frozen_type(compression_spec));
    if (!type) return type;
    for (std::size_t value = 0; value < kMemberNames.size(); ++value) {
        PyRef member = new_member(type.get(), static_cast<std::uint8_t>(value));
        if (!member || set_class_attribute(type.get(), kMemberNames[value], member.get()) < 0) return {};
    }
    return type;
}

PyObject* exception_type(PyObject*& slot, const char* full_name) {
    if (slot == nullptr) slot = PyErr_NewExceptionWithDoc(full_name, nullptr, PyExc_Exception, nullptr);
    return slot;
}

}  // namespace

PyObject* codec_error_type() {
    static PyObject* type = nullptr;
    return exception_type(type, "tovak_codec.CodecError");
}

PyObject* optimize_error_type() {
    static PyObject* type = nullptr;
    return exception_type(type, "tovak_codec.OptimizeError");
}

PyObject* compression_type() {
    if (the_compression_type == nullptr) the_compression_type = create_compression_type().release();
    return the_compression_type;
}

std::optional<compressors::Compression> compression_of(PyObject* obj) {
    if (!is_member(obj)) return std::nullopt;
    return static_cast<compressors::Compression>(value_of(obj));
}

}  // namespace tovak::python
