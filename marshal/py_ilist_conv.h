#pragma once
// _IListWrapper: a CLR IList as a Python mutable sequence of fixed slice lengths; the untyped
// sequence protocol, also used by the collection-base wrappers and the API collection classes over
// an untyped list. Reading operations build new Python lists; all list state stays on the CLR side.

#include <Python.h>

#include "py_ilist_host.h"
#include "py_seq_exports.h"

extern PyTypeObject wrpPye_tyds_IListWrapper;

struct PyUntypedIListKind {
    using Host = PyHost_ph_IList;
    static PyTypeObject* type() { return &wrpPye_tyds_IListWrapper; }
    // Own host, then the collection and enumerable hosts.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build List value from '%s'";
};

// Slots and methods.
PYSEQ_COMMON(PYSEQ_DECLARE, ilist)
PYSEQ_GROWING(PYSEQ_DECLARE, ilist)
PYSEQ_INDEX_BY(PYSEQ_DECLARE, ilist)

PYE_UNTYPED_CAST_HOOK_DECLS(ilist)

// "O&" converter of IList parameters: a Python list (or subclass) is passed with code 2, another
// sized sequence (a tuple, a str) with code 3, for the CLR side to read through the callbacks.
int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out);

extern "C" {
// Olist slot 8: a new _IListWrapper owning the CLR list handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_ilist(void* handle);
}
