#pragma once
// Single and Double parameters and double values in both directions.

#include <Python.h>

#include <cstdint>

// "O&" converters of Single (T = float) and Double (T = double) parameters: a float (or subclass)
// or an int that is not bool; 1, or 0 with an exception set.
template <typename T>
int fn_conv_py_float_to_clr_float(PyObject* object, void* target);

extern "C" {
// Read slot: PyFloat_AsDouble; 1, or 0 with the exception.
int32_t fn_read_py_double(PyObject* object, double* out);
// Write slot.
PyObject* fn_write_py_double(double value);
}
