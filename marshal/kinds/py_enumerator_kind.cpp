#include "py_enumerator_kind.h"

PyObject* wrpPye_bltp_iter_iter(PyObject* self) {
    Py_INCREF(self);
    return self;
}

PyObject* wrpPye_bltp_iter_iternext(PyObject* self) {
    PyObject* element = nullptr;
    const int32_t status = PyHost_ph_Iter::get_instance().MoveNext(fn_clr_handle_of(self), &element);
    if (PyErr_Occurred()) {
        Py_XDECREF(element);
        return nullptr;
    }
    if (status == 0) {
        if (element == nullptr)
            PyErr_SetString(PyExc_SystemError, "the enumerator gave no element and no error");
        return element;
    }
    Py_XDECREF(element);
    if (status == 1)
        PyErr_SetNone(PyExc_StopIteration);
    else
        PyErr_Format(PyExc_SystemError, "the enumerator failed (status %d) without an error", static_cast<int>(status));
    return nullptr;
}

PYE_UNTYPED_KIND(iter, PyUntypedIterKind, PyHost_ph_Iter)

int32_t PyUntypedIterKind::adapted(PyObject* object) {
    iternextfunc next = Py_TYPE(object)->tp_iternext;
    return next != nullptr && next != &_PyObject_NextNotImplemented ? VARG_PY_OBJECT : -1;
}

int wrpPye_conv_py_to_clr_iter(PyObject* object, void* out) { return fn_untyped_conv<PyUntypedIterKind>(object, out); }

#define PYE_ITER_SLOTS(X, stem)             \
    X(type.tp_iter, &wrpPye_bltp_iter_iter) \
    X(type.tp_iternext, &wrpPye_bltp_iter_iternext)

PYE_KIND_TYPE(iter, PyUntypedIterKind, fn_untyped_type_object, wrpPye_tyds_IterWrapper,
              "orvane.tabrix._lynkfab._interop._IterWrapper", PYE_NO_ROWS, PYE_ITER_SLOTS)
