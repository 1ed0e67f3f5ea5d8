#pragma once
// Nullable parameters.

#include <Python.h>

#include "py_records.h"

// "O&" converter filling a PyNullableArg whose m_converter and m_target the caller set: None leaves
// m_has_value at 0; any other object goes through m_converter and sets m_has_value to 1 on success.
int fn_conv_py_nullable_to_clr_nullable(PyObject* object, void* target);
