// Classes whose attributes cannot be rebound or deleted once built, on every
// interpreter that can enforce it (CPython 3.10 and newer).
#pragma once

#include <Python.h>

namespace tovak::python {

// PyType_FromSpec with the immutable-type flag added where the running
// interpreter knows it; before 3.10 the limited API offers no way to refuse
// assignment to a class attribute, and the type keeps the flags it is declared with.
PyObject* new_frozen_type(const PyType_Spec& spec);

// Sets a class attribute of a type made by new_frozen_type, while it is being
// built (the usual setattr refuses on an immutable type). Not for names that
// `type` itself defines as descriptors, such as __doc__.
int set_class_attribute(PyObject* type, const char* name, PyObject* value);

}  // namespace tovak::python
