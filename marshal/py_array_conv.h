#pragma once
// _ArrayWrapper: an untyped CLR array (System.Array) as a fixed-length mutable Python sequence, and
// the base of every typed array type. It never adds or removes elements.

#include <Python.h>

#include <string>

#include "py_array_host.h"
#include "py_lynkfab_shared.h"

struct PyUntypedArrayKind {
    using Host = PyHost_ph_Array;
    static PyTypeObject* type() { return &wrpPye_tyds_ArrayWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build Array value from '%s'";
};

// Slots.
Py_ssize_t wrpPye_bltp_array_sq_length(PyObject* self);
PyObject* wrpPye_bltp_array_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_array_sq_repeat(PyObject* self, Py_ssize_t count);
PyObject* wrpPye_bltp_array_sq_item(PyObject* self, Py_ssize_t index);
int wrpPye_bltp_array_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);
int wrpPye_bltp_array_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_array_mp_subscript(PyObject* self, PyObject* key);
int wrpPye_bltp_array_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value);

// Methods and the `length` getter.
PyObject* wrpPye_bltp_array_index(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_array_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_array_sort(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_bltp_array_reverse(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_array_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_array_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_array_length(PyObject* self, void* closure);

PYE_UNTYPED_CAST_HOOK_DECLS(array)

// "O&" converter of untyped Array parameters.
int wrpPye_conv_py_to_clr_array(PyObject* object, void* out);

extern "C" {
// Olist slot 10: a new _ArrayWrapper owning the CLR array handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_array(void* handle);
}
