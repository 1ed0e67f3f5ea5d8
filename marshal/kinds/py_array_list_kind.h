#pragma once
// _ArrListWrapper: a CLR ArrayList as a Python list: the array's read side, searching, sorting and
// cast hooks, with the mutating list methods, item and slice deletion and the in-place `+=` and `*=`.

#include <Python.h>

#include <string>

#include "py_array_list_host.h"
#include "py_sequence_exports.h"

extern PyTypeObject wrpPye_tyds_ArrListWrapper;

struct PyUntypedArrListKind {
    using Host = PyHost_ph_ArrList;
    static PyTypeObject* type() { return &wrpPye_tyds_ArrListWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build ArrayList value from '%s'";
};

bool wrpPye_is_not_valid_arrlist(std::string& message);

// Slots, methods and the `length` getter.
PYSEQ_COMMON(PYSEQ_DECLARE, arrlist)
PYSEQ_GROWING(PYSEQ_DECLARE, arrlist)
PYSEQ_SIZED(PYSEQ_DECLARE, arrlist)

PYE_UNTYPED_CAST_HOOK_DECLS(arrlist)

// "O&" converter of ArrayList parameters.
int wrpPye_conv_py_to_clr_arrlist(PyObject* object, void* out);

extern "C" {
// Olist slot 9: a new _ArrListWrapper owning the handle (None for a null handle).
PyObject* fn_clbk_olist_write_clr_arrlist(void* handle);
}
