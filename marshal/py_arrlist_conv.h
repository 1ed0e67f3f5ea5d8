#pragma once
// _ArrListWrapper: a CLR ArrayList as a Python list: the array's read side, searching, sorting and
// cast hooks, with the mutating list methods, item and slice deletion and the in-place `+=` and `*=`.

#include <Python.h>

#include <string>

#include "py_arrlist_host.h"

extern PyTypeObject wrpPye_tyds_ArrListWrapper;

struct PyUntypedArrListKind {
    using Host = PyHost_ph_ArrList;
    static PyTypeObject* type() { return &wrpPye_tyds_ArrListWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build ArrayList value from '%s'";
};

bool wrpPye_is_not_valid_arrlist(std::string& message);

// Slots.
Py_ssize_t wrpPye_bltp_arrlist_sq_length(PyObject* self);
PyObject* wrpPye_bltp_arrlist_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_arrlist_sq_repeat(PyObject* self, Py_ssize_t count);
PyObject* wrpPye_bltp_arrlist_sq_item(PyObject* self, Py_ssize_t index);
int wrpPye_bltp_arrlist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);
int wrpPye_bltp_arrlist_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_sq_inplace_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_arrlist_sq_inplace_repeat(PyObject* self, Py_ssize_t count);
PyObject* wrpPye_bltp_arrlist_mp_subscript(PyObject* self, PyObject* key);
int wrpPye_bltp_arrlist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value);

// Methods and the `length` getter.
PyObject* wrpPye_bltp_arrlist_extend(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_arrlist_append(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_insert(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_arrlist_remove(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_pop(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_arrlist_clear(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_arrlist_index(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_arrlist_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_sort(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_bltp_arrlist_reverse(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_arrlist_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_arrlist_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_length(PyObject* self, void* closure);

PYE_UNTYPED_CAST_HOOK_DECLS(arrlist)

// "O&" converter of ArrayList parameters.
int wrpPye_conv_py_to_clr_arrlist(PyObject* object, void* out);

extern "C" {
// Olist slot 9: a new _ArrListWrapper owning the handle (None for a null handle).
PyObject* fn_clbk_olist_write_clr_arrlist(void* handle);
}
