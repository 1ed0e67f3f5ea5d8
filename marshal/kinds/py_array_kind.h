#pragma once
// _ArrayWrapper: an untyped CLR array (System.Array) as a fixed-length mutable Python sequence, and
// the base of every typed array type. It never adds or removes elements.

#include <Python.h>

#include <string>

#include "py_array_host.h"
#include "py_lynkfab_shared.h"
#include "py_sequence_exports.h"

struct PyUntypedArrayKind {
    using Host = PyHost_ph_Array;
    static PyTypeObject* type() { return &wrpPye_tyds_ArrayWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build Array value from '%s'";
};

// Slots, methods and the `length` getter.
PYSEQ_COMMON(PYSEQ_DECLARE, array)
PYSEQ_SIZED(PYSEQ_DECLARE, array)

PYE_UNTYPED_CAST_HOOK_DECLS(array)

// "O&" converter of untyped Array parameters.
int wrpPye_conv_py_to_clr_array(PyObject* object, void* out);

extern "C" {
// Olist slot 10: a new _ArrayWrapper owning the CLR array handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_array(void* handle);
}
