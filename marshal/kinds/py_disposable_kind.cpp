#include "py_disposable_kind.h"

#include "object_host.h"

PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject*) {
    Py_INCREF(self);
    return self;
}

PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject*) {
    ObjectHost::get_instance()->dispose(fn_clr_handle_of(self));
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

PYE_UNTYPED_KIND(idisposable, PyUntypedIDisposableKind, PyHost_ph_Disposable)

int32_t PyUntypedIDisposableKind::adapted(PyObject*) { return -1; }

int wrpPye_conv_py_to_clr_idisposable(PyObject* object, void* out) { return fn_untyped_conv<PyUntypedIDisposableKind>(object, out); }

#define PYE_IDISPOSABLE_METHODS(X, stem)                       \
    X("__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS) \
    X("__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS)

PYE_KIND_TYPE(idisposable, PyUntypedIDisposableKind, fn_untyped_type_object, wrpPye_tyds_IDisposableWrapper,
              "orvane.tabrix._lynkfab._interop._IDisposableWrapper", PYE_IDISPOSABLE_METHODS, PYE_NO_ROWS)
