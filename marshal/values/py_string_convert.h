#pragma once
// Strings across the boundary: a str handed to the CLR side without copying, and UTF-16 text from
// the CLR side turned into a str or into a heap UTF-16 string.

#include <Python.h>

#include <cstdint>
#include <string>

#include "py_records.h"

// The record of a ready str (or subclass) of at most 2**31-1 characters, described in place: true.
// False, nothing written, for a str that is not ready or is longer (the converters below say why).
// Always false where the limited API hides the str's layout.
inline bool fn_describe_py_string(PyObject* text, PyStringArg* out) {
#if !defined(Py_LIMITED_API) && PY_VERSION_HEX < 0x030C0000
    if (!PyUnicode_IS_READY(text) || PyUnicode_GET_LENGTH(text) > INT32_MAX)
        return false;
    out->m_kind = static_cast<int32_t>(PyUnicode_KIND(text));
    out->m_data = PyUnicode_DATA(text);
    out->m_length = static_cast<int32_t>(PyUnicode_GET_LENGTH(text));
    return true;
#else
    (void)text;
    (void)out;
    return false;
#endif
}

// "O&" converter of a String parameter: None gives length -1; a str (or subclass) is described in
// place; anything else raises TypeError. 1 on success, 0 with the error set.
int fn_conv_py_string_to_clr_string(PyObject* object, PyStringArg* out);
// The same for an object known to be a str (or subclass).
int fn_conv_py_string_to_clr_string_value(PyObject* text, PyStringArg* out);

extern "C" {
// Read callback: the CLR side reads a str it was given as a variant.
int fn_read_py_string(PyObject* text, PyStringArg* out);
// Python string builder: a new str from `length` UTF-16 code units, or null with the error set.
PyObject* fn_conv_clr_string_to_py_string(const char16_t* data, int32_t length);
// The same for contexts that cannot raise: a decoding error is written as unraisable.
PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* data, int32_t length);
// UTF-16 builder: a heap string that the module-side caller of the CLR method deletes; null only
// when memory is exhausted.
std::u16string* fn_create_u16_buffer(const char16_t* data, int32_t length);
}
