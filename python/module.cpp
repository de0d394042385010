// The `_tovak_codec` module: start-up, and the functions compress and decompress
// over the codec front end.
#include <Python.h>

#include <array>

#include "args.hpp"
#include "compressor_type.hpp"
#include "compressors/mod.hpp"
#include "errors.hpp"
#include "py_ref.hpp"
#include "results.hpp"
#include "types.hpp"

namespace tovak::python {
namespace {

using FrontEndCall = CodecResult<void> (*)(BytesView, compressors::Compression, OutputSink&);

// The shared road of compress and decompress: `data` is converted before
// `compression`, so with both wrong the error names `data`.
PyObject* run_front_end(PyObject* args, PyObject* kwargs, const char* function, FrontEndCall call) {
    return guard_entry(codec_error_type(), static_cast<PyObject*>(nullptr), [&]() -> PyObject* {
        const auto bound = bind_arguments(function, std::array{"data", "compression"}, args, kwargs);
        if (!bound) return nullptr;
        const auto [data_arg, compression_arg] = *bound;
        const auto data = bytes_argument(data_arg, function, "data");
        if (!data) return nullptr;
        const auto method = compression_of(compression_arg);
        if (!method) {
            raise_wrong_type(compression_arg, function, "compression", "Compression");
            return nullptr;
        }
        BytesObjectSink out;
        auto result = call(*data, *method, out);
        if (!result) {
            raise_text(codec_error_type(), result.error().display());
            return nullptr;
        }
        return out.release();
    });
}

PyObject* compress(PyObject*, PyObject* args, PyObject* kwargs) {
    return run_front_end(args, kwargs, "compress", &compressors::compress);
}

PyObject* decompress(PyObject*, PyObject* args, PyObject* kwargs) {
    return run_front_end(args, kwargs, "decompress", &compressors::decompress);
}

PyMethodDef compress_def = {
    "compress", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(compress)), METH_VARARGS | METH_KEYWORDS,
    "compress(data, compression)\n--\n\nCompress data using the specified algorithm."};
PyMethodDef decompress_def = {
    "decompress", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(decompress)),
    METH_VARARGS | METH_KEYWORDS,
    "decompress(data, compression)\n--\n\nDecompress data using the specified algorithm."};

// Single-phase and stateless: m_size -1 lets a re-import reuse the first
// initialisation's contents instead of running start-up again.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_tovak_codec", "", -1, nullptr, nullptr, nullptr, nullptr, nullptr};

// Appends `name` to the module's __all__ (created at the first call), then sets the attribute.
bool add_public(PyObject* module, PyObject* all, const char* name, PyObject* value) {
    if (value == nullptr) return false;
    PyRef key = PyRef::steal(PyUnicode_FromString(name));
    return key && PyList_Append(all, key.get()) == 0 && PyObject_SetAttr(module, key.get(), value) == 0;
}

bool add_function(PyObject* module, PyObject* all, PyMethodDef* def) {
    PyRef module_name = PyRef::steal(PyModule_GetNameObject(module));
    if (!module_name) return false;
    PyRef function = PyRef::steal(PyCFunction_NewEx(def, module, module_name.get()));
    return add_public(module, all, def->ml_name, function.get());
}

PyObject* create_module() {
    PyRef module = PyRef::steal(PyModule_Create2(&module_def, PYTHON_ABI_VERSION));
    if (!module) return nullptr;
    PyRef all = PyRef::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module.get(), "__all__", all.get()) < 0) return nullptr;
    const bool complete = add_public(module.get(), all.get(), "CodecError", codec_error_type()) &&
                          add_public(module.get(), all.get(), "OptimizeError", optimize_error_type()) &&
                          add_public(module.get(), all.get(), "Compression", compression_type()) &&
                          add_public(module.get(), all.get(), "Compressor", compressor_type()) &&
                          add_function(module.get(), all.get(), &compress_def) &&
                          add_function(module.get(), all.get(), &decompress_def);
    return complete ? module.release() : nullptr;
}

}  // namespace
}  // namespace tovak::python

// The module is built with hidden visibility; Python's headers mark the entry
// point visible only from 3.9 on, so say it here for builds with older ones.
#pragma GCC visibility push(default)
PyMODINIT_FUNC PyInit__tovak_codec() {
    // The module's objects are per process; a second interpreter cannot share them.
    static bool initialised = false;
    if (initialised) {
        PyErr_SetString(PyExc_ImportError, "_tovak_codec can be initialised only once per process");
        return nullptr;
    }
    PyObject* module = tovak::python::guard_entry(PyExc_ImportError, static_cast<PyObject*>(nullptr),
                                                  tovak::python::create_module);
    initialised = module != nullptr;
    return module;
}
#pragma GCC visibility pop
