#pragma once
// Handles of wrapper objects, recognised by the host mark of their type's own dictionary. The
// converters set no exception: the calling converter raises its own TypeError.

#include <Python.h>

#include "py_records.h"

// A wrapper of a CLR reference object: its handle.
bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* object, void** handle);
// Any CLR wrapper: its handle with code 0 (reference) or 1 (value); the record is untouched otherwise.
bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* object, VariantArg* out);
// The same, and None as a null handle (the code is left as the caller set it).
bool fn_conv_py_obj_to_clr_gen_handle(PyObject* object, VariantArg* out);
