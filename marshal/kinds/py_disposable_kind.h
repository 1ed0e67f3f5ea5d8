#pragma once
// _IDisposableWrapper: a CLR IDisposable object as a Python context manager.

#include <Python.h>

#include "py_disposable_host.h"

extern PyTypeObject wrpPye_tyds_IDisposableWrapper;

struct PyUntypedIDisposableKind {
    using Host = PyHost_ph_Disposable;
    static PyTypeObject* type() { return &wrpPye_tyds_IDisposableWrapper; }
    // Own host only.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build IDisposable value from '%s'";
    // The code of a Python object the CLR side adapts to the kind (none: an IDisposable is a CLR object), or -1.
    static int32_t adapted(PyObject* object);
};

// __enter__: the object itself. __exit__(*args): disposes the CLR object (the handle stays owned by
// the wrapper) and returns None, so an exception of the block propagates. Also installed in the
// disposable API classes and the typed enumerators.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args);

PYE_UNTYPED_CAST_HOOK_DECLS(idisposable)

// "O&" converter of IDisposable parameters: None, a wrapper of the kind, a wrapper that lists it in
// _additional_interfaces, or an assignable CLR object; nothing Python-side qualifies.
int wrpPye_conv_py_to_clr_idisposable(PyObject* object, void* out);
