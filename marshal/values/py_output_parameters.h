#pragma once
// Ref and out parameters passed from Python as a list: empty, or holding the input value at index 0.

#include <Python.h>

#include "py_records.h"

// "O&" converter filling a PyParamByRef whose m_converter and m_target the caller set (the target
// holds the parameter's default): an exact list; an empty list or None at index 0 keeps the default,
// another item goes through m_converter. 1, or 0 with an exception set.
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* object, void* target);

// Stores an out-value (a new reference) in its list: replaces item 0 of a non-empty list, appends to
// an empty one. 0 when the reference passed to the list; -1 with the error, the reference then stays
// with the caller.
int fn_push_parbyref_outvalue(PyObject* list, PyObject* value);
