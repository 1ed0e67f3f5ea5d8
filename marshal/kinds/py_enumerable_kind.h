#pragma once
// _IterableWrapper: a CLR IEnumerable as a Python iterable.

#include <Python.h>

#include "py_enumerable_host.h"

extern PyTypeObject wrpPye_tyds_IterableWrapper;

struct PyUntypedIterableKind {
    using Host = PyHost_ph_Iterable;
    static PyTypeObject* type() { return &wrpPye_tyds_IterableWrapper; }
    // Own host only.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build IEnumerable value from '%s'";
    // The code of a Python object the CLR side adapts to the kind (an iterable), or -1.
    static int32_t adapted(PyObject* object);
};

// tp_iter of every untyped collection wrapper: "GetEnumerator", the result an _IterWrapper (or the
// registered type of the enumerator's run-time type when it lists _IterWrapper among its implicit
// interfaces), None for a null enumerator.
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);

PYE_UNTYPED_CAST_HOOK_DECLS(iterable)

// "O&" converter of IEnumerable parameters; a Python iterable (tp_iter, or a sequence) is passed with
// code 2 for the CLR side to read through the callbacks.
int wrpPye_conv_py_to_clr_iterable(PyObject* object, void* out);
