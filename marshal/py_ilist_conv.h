#pragma once
// _IListWrapper: a CLR IList as a Python mutable sequence of fixed slice lengths; the untyped
// sequence protocol, also used by the collection-base wrappers and the API collection classes over
// an untyped list. Reading operations build new Python lists; all list state stays on the CLR side.

#include <Python.h>

#include "py_ilist_host.h"

extern PyTypeObject wrpPye_tyds_IListWrapper;

struct PyUntypedIListKind {
    using Host = PyHost_ph_IList;
    static PyTypeObject* type() { return &wrpPye_tyds_IListWrapper; }
    // Own host, then the collection and enumerable hosts.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build List value from '%s'";
};

// Slots.
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t count);
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index);
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t count);
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key);
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value);

// Methods.
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused);

PYE_UNTYPED_CAST_HOOK_DECLS(ilist)

// "O&" converter of IList parameters: a Python list (or subclass) is passed with code 2, another
// sized sequence (a tuple, a str) with code 3, for the CLR side to read through the callbacks.
int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out);

extern "C" {
// Olist slot 8: a new _IListWrapper owning the CLR list handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_ilist(void* handle);
}
