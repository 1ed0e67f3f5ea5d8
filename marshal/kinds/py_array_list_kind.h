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

// Slots, methods, the `length` getter, cast hooks, the "O&" converter of ArrayList parameters and
// the writer of olist slot 9.
PYSEQ_KIND_DECLS(arrlist, PYSEQ_GROWING)
