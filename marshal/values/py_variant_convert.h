#pragma once
// Untyped (variant) values: the VariantArg of a value whose CLR type is the root object type.

#include <Python.h>

#include "py_records.h"

// Untyped codes of VariantArg, in the contract with the interop assembly.
enum VariantCode : int32_t {
    VAR_NONE = 0,
    VAR_CLR_OBJECT = 1,
    VAR_CLR_STRUCT = 2,
    VAR_STR = 3,
    VAR_BYTES = 4,
    VAR_BOOL = 5,
    VAR_INT = 6,
    VAR_FLOAT = 7,
    VAR_DECIMAL = 8,
    VAR_DECIMAL_TUPLE = 9,
    VAR_DATETIME = 10,
    VAR_DATE = 11,
    VAR_TIME = 12,
    VAR_TIMEDELTA = 13,
    VAR_UUID = 14,
    VAR_LIST = 15,
    VAR_TUPLE = 16,
};

// Fills `out` with the code of the value and its payload (the object itself, borrowed, or the CLR
// handle of a wrapper); 1, or 0 with TypeError "unknown variant type" or an import error.
int fn_conv_py_variant_to_clr_variant(PyObject* value, void* out);
// Stores the wrapper's CLR handle without testing the object's type; 1.
int fn_py_unknown_to_clr_unknown(PyObject* wrapper, void** out);
