#include "py_disposable_kind.h"

#include "object_host.h"

const PyHostState& PyUntypedIDisposableKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_Disposable>({});
    return state;
}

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

PYE_UNTYPED_CAST_HOOKS(idisposable, PyUntypedIDisposableKind)

int wrpPye_conv_py_to_clr_idisposable(PyObject* object, void* out) {
    const int known = fn_untyped_conv_clr_steps<PyUntypedIDisposableKind>(object, static_cast<VariantArg*>(out));
    if (known >= 0)
        return known;
    PyErr_Format(PyExc_TypeError, PyUntypedIDisposableKind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}

namespace {

PyMethodDef g_methods[] = {
    {"__enter__", &wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
    {"__exit__", &wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
    PYE_UNTYPED_CAST_METHODS(idisposable),
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyTypeObject wrpPye_tyds_IDisposableWrapper = fn_untyped_type_object<PyUntypedIDisposableKind>(
    "orvane.tabrix._lynkfab._interop._IDisposableWrapper", g_methods);
