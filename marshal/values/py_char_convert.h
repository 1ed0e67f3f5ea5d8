#pragma once
// Char values: one UTF-16 code unit.

#include <Python.h>

#include <cstdint>

// "O&" converter into a uint16: a str (or subclass) of exactly one UTF-16 code unit; 1, or 0 with
// TypeError (or the encoder's error for a lone surrogate).
int fn_conv_py_string_to_clr_char(PyObject* object, void* target);
// A one-character str decoded from the unit as little-endian UTF-16, or NULL with the decoder's error.
PyObject* fn_conv_clr_char_to_py_string(uint16_t unit);

extern "C" {
// Write slot.
PyObject* fn_write_py_char(uint16_t unit);
}
