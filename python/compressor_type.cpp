// `Compressor`: construction, the two pipeline methods, and the thread binding that
// keeps the pipeline on its creating thread.
#include "compressor_type.hpp"

#include <array>
#include <atomic>
#include <cstdint>

#include "args.hpp"
#include "compressors/optimize/compressor.hpp"
#include "errors.hpp"
#include "frozen_types.hpp"
#include "py_ref.hpp"
#include "results.hpp"
#include "types.hpp"

namespace tovak::python {
namespace {

struct CompressorObject {
    PyObject_HEAD
    optimize::Compressor* pipeline;  // owned; null only while construction fails
    std::uint64_t owner_thread;
};

CompressorObject* as_compressor(PyObject* self) { return reinterpret_cast<CompressorObject*>(self); }

// Threads are told apart by a serial number drawn on a thread's first use:
// unlike the interpreter's thread idents, which a new thread may inherit from
// one that ended, a serial is never given out twice.
std::uint64_t current_thread_serial() {
    static std::atomic<std::uint64_t> next_serial{1};
    thread_local const std::uint64_t serial = next_serial.fetch_add(1, std::memory_order_relaxed);
    return serial;
}

bool on_owner_thread(PyObject* self) { return as_compressor(self)->owner_thread == current_thread_serial(); }

PyObject* compressor_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guard_entry(PyExc_RuntimeError, static_cast<PyObject*>(nullptr), [&]() -> PyObject* {
        if (!bind_arguments<0>("Compressor", {}, args, kwargs)) return nullptr;
        auto* alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
        PyRef self = PyRef::steal(alloc(type, 0));
        if (!self) return nullptr;
        as_compressor(self.get())->owner_thread = current_thread_serial();
        as_compressor(self.get())->pipeline = new optimize::Compressor();
        return self.release();
    });
}

// Reports a drop on a foreign thread the way a destructor must: as unraisable,
// leaving any exception already in flight untouched.
void report_dropped_on_other_thread(PyTypeObject* compressor_class) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_SetString(PyExc_RuntimeError,
                    "_tovak_codec::Compressor is unsendable, but is being dropped on another thread");
    PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(compressor_class));
    PyErr_Restore(type, value, traceback);
}

void compressor_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    if (optimize::Compressor* pipeline = as_compressor(self)->pipeline) {
        // The pipeline may be touched only on its creating thread; dropped anywhere
        // else it is leaked, and the drop reported.
        if (on_owner_thread(self)) {
            delete pipeline;
        } else {
            report_dropped_on_other_thread(type);
        }
    }
    reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
    Py_DecRef(reinterpret_cast<PyObject*>(type));
}

using PipelineCall = optimize::Result<void> (optimize::Compressor::*)(BytesView, OutputSink&) const;

// The shared road of both methods: bind the one argument, check the thread, run the
// pipeline, turn its result into bytes or OptimizeError.
PyObject* run_pipeline(PyObject* self, PyObject* args, PyObject* kwargs, const char* method,
                       const char* parameter, PipelineCall call) {
    return guard_entry(PyExc_RuntimeError, static_cast<PyObject*>(nullptr), [&]() -> PyObject* {
        const auto bound = bind_arguments(method, std::array{parameter}, args, kwargs);
        if (!bound) return nullptr;
        if (!on_owner_thread(self)) {
            PyErr_SetString(PyExc_RuntimeError,
                            "_tovak_codec::Compressor is unsendable, but sent to another thread");
            return nullptr;
        }
        const auto input = bytes_argument((*bound)[0], method, parameter);
        if (!input) return nullptr;
        BytesObjectSink out;
        auto result = (as_compressor(self)->pipeline->*call)(*input, out);
        if (!result) {
            raise_text(optimize_error_type(), result.error().display());
            return nullptr;
        }
        return out.release();
    });
}

PyObject* compress_to_bytes(PyObject* self, PyObject* args, PyObject* kwargs) {
    return run_pipeline(self, args, kwargs, "compress_to_bytes", "json", &optimize::Compressor::compress_to_bytes);
}

PyObject* decompress_from_bytes(PyObject* self, PyObject* args, PyObject* kwargs) {
    return run_pipeline(self, args, kwargs, "decompress_from_bytes", "data",
                        &optimize::Compressor::decompress_from_bytes);
}

PyMethodDef compressor_methods[] = {
    {"compress_to_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(compress_to_bytes)),
     METH_VARARGS | METH_KEYWORDS,
     "compress_to_bytes($self, json)\n--\n\nCompress JSON bytes \u2192 serialized binary (with zstd + XKQB header)."},
    {"decompress_from_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(decompress_from_bytes)),
     METH_VARARGS | METH_KEYWORDS,
     "decompress_from_bytes($self, data)\n--\n\nDecompress serialized binary \u2192 original JSON bytes."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot compressor_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(compressor_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(compressor_dealloc)},
    {Py_tp_methods, compressor_methods},
    {Py_tp_doc, const_cast<char*>("Compressor()\n--\n\nOptimize pipeline compressor for JSON data.")},
    {0, nullptr},
};

// No Py_TPFLAGS_BASETYPE: the class is not subclassable.
PyType_Spec compressor_spec = {
    "builtins.Compressor", sizeof(CompressorObject), 0, Py_TPFLAGS_DEFAULT, compressor_slots,
};

}  // namespace

PyObject* compressor_type() {
    static PyObject* type = nullptr;
    if (type == nullptr) type = new_frozen_type(compressor_spec);
    return type;
}

}  // namespace tovak::python
