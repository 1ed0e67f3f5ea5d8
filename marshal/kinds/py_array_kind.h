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

// Slots, methods, the `length` getter, cast hooks, the "O&" converter of untyped Array parameters
// and the writer of olist slot 10.
PYSEQ_KIND_DECLS(array, PYSEQ_NO_ROWS)
