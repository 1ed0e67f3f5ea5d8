#include "py_enumerable_kind.h"

#include "py_enumerator_kind.h"
#include "py_types_map.h"

PyObject* wrpPye_bltp_iterable_iter(PyObject* self) {
    PyObjectOutArg record = {nullptr, 0};
    const int32_t status = PyHost_ph_Iterable::get_instance().GetEnumerator(fn_clr_handle_of(self), &record);
    if (PyErr_Occurred() || status < 0) {
        fn_release_unowned_handle(record.m_handle);
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_SystemError, "GetEnumerator failed (status %d) without an error", static_cast<int>(status));
        return nullptr;
    }
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(record, &wrpPye_tyds_IterWrapper);
}

PYE_UNTYPED_KIND(iterable, PyUntypedIterableKind, PyHost_ph_Iterable)

int32_t PyUntypedIterableKind::adapted(PyObject* object) { return PyShlObject_HasIter(object) ? VARG_PY_OBJECT : -1; }

int wrpPye_conv_py_to_clr_iterable(PyObject* object, void* out) { return fn_untyped_conv<PyUntypedIterableKind>(object, out); }

#define PYE_ITERABLE_SLOTS(X, stem) X(type.tp_iter, &wrpPye_bltp_iterable_iter)

PYE_KIND_TYPE(iterable, PyUntypedIterableKind, fn_untyped_type_object, wrpPye_tyds_IterableWrapper,
              "orvane.tabrix._lynkfab._interop._IterableWrapper", PYE_NO_ROWS, PYE_ITERABLE_SLOTS)
