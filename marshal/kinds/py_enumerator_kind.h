#pragma once
// _IterWrapper: a CLR IEnumerator as a Python iterator.

#include <Python.h>

#include "py_enumerator_host.h"

extern PyTypeObject wrpPye_tyds_IterWrapper;

struct PyUntypedIterKind {
    using Host = PyHost_ph_Iter;
    static PyTypeObject* type() { return &wrpPye_tyds_IterWrapper; }
    // Own host only.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build IEnumerator value from '%s'";
    // The code of a Python object the CLR side adapts to the kind (an iterator), or -1.
    static int32_t adapted(PyObject* object);
};

// tp_iter: the object itself. tp_iternext: "MoveNext"; StopIteration at the end.
PyObject* wrpPye_bltp_iter_iter(PyObject* self);
PyObject* wrpPye_bltp_iter_iternext(PyObject* self);

PYE_UNTYPED_CAST_HOOK_DECLS(iter)

// "O&" converter of IEnumerator parameters; a Python iterator (a type with a real tp_iternext) is
// passed with code 2 for the CLR side to read through the iterator callback.
int wrpPye_conv_py_to_clr_iter(PyObject* object, void* out);
