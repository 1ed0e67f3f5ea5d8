#pragma once
// Boolean values in both directions.

#include <Python.h>

#include <cstdint>

// "O&" converter of Boolean parameters: exactly bool (not int, not a subclass); the target is one byte.
int fn_conv_py_bool_to_clr_bool(PyObject* object, void* target);

extern "C" {
// Read slot: the truth value of a bool the CLR side was given as a variant.
uint8_t fn_read_py_bool(PyObject* object);
// Write slot: True when the byte is not 0.
PyObject* fn_write_py_bool(uint8_t value);
}
