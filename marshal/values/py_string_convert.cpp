#include "py_string_convert.h"

#include <limits>
#include <new>

#include "py_intern_id.h"

int fn_conv_py_string_to_clr_string(PyObject* object, PyStringArg* out) {
    if (object == Py_None) {
        out->m_length = -1;
        return 1;
    }
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build String from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return fn_conv_py_string_to_clr_string_value(object, out);
}

int fn_conv_py_string_to_clr_string_value(PyObject* text, PyStringArg* out) {
    if (PyUnicode_READY(text) < 0) {
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    const int kind = PyUnicode_KIND(text);
    if (kind != PyUnicode_1BYTE_KIND && kind != PyUnicode_2BYTE_KIND && kind != PyUnicode_4BYTE_KIND) {
        PyErr_Format(PyExc_TypeError, "unknown unicode encoding '%i'", kind);
        return 0;
    }
    // The record's length is 32-bit: a longer string is refused rather than passed cut short.
    if (fn_describe_py_string(text, out))
        return 1;
    PyErr_Format(PyExc_OverflowError, "string of %zd characters is too long to convert to 'String'",
                 PyUnicode_GET_LENGTH(text));
    return 0;
}

namespace {

PyObject* decode_utf16(const char16_t* data, int32_t length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        PyErr_SetString(PyExc_SystemError, "invalid UTF-16 buffer from the CLR side");
        return nullptr;
    }
    if (length == 0)
        return PyUnicode_New(0, 0);
    // ASCII (most texts) is copied into a str of one byte a character in one pass, without the
    // decoder, a block of units at a time; at the first block with any other unit that str goes and
    // the text is decoded.
    PyObject* text = PyUnicode_New(length, 127);
    if (text == nullptr)
        return nullptr;
    Py_UCS1* out = PyUnicode_1BYTE_DATA(text);
    constexpr Py_ssize_t kBlock = 32;
    char16_t seen = 0;
    for (Py_ssize_t at = 0; at < length && seen < 0x80; at += kBlock) {
        const Py_ssize_t end = length - at < kBlock ? length : at + kBlock;
        for (Py_ssize_t i = at; i < end; ++i) {
            seen |= data[i];
            out[i] = static_cast<Py_UCS1>(data[i]);
        }
    }
    if (seen < 0x80)
        return text;
    Py_DECREF(text);
    // Byte order fixed in advance: a leading U+FEFF stays in the text.
    int byte_order = -1;
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(data), static_cast<Py_ssize_t>(length) * 2, "strict",
                                 &byte_order);
}

}  // namespace

extern "C" {

int fn_read_py_string(PyObject* text, PyStringArg* out) { return fn_conv_py_string_to_clr_string(text, out); }

PyObject* fn_conv_clr_string_to_py_string(const char16_t* data, int32_t length) { return decode_utf16(data, length); }

PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* data, int32_t length) {
    PyObject* text = decode_utf16(data, length);
    if (text == nullptr && PyErr_Occurred())
        PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
    return text;
}

std::u16string* fn_create_u16_buffer(const char16_t* data, int32_t length) {
    try {
        if (data == nullptr || length <= 0)
            return new std::u16string();
        return new std::u16string(data, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // extern "C"
