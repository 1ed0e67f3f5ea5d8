/*
 * Converts between a Python str and a single UTF-16 code unit. Reading encodes the string and
 * accepts it by its byte count; writing decodes the unit's two bytes.
 */
#include "py_char_convert.h"

int fn_conv_py_string_to_clr_char(PyObject* object, void* target) {
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    if (PyUnicode_READY(object) != 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    PyObject* encoded = PyUnicode_AsUTF16String(object);  // byte-order mark, then the units
    if (encoded == nullptr) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        return 0;
    }
    int result = 0;
    if (!PyBytes_Check(encoded)) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'",
                     Py_TYPE(encoded)->tp_name);
    } else if (PyBytes_GET_SIZE(encoded) != 4) {
        // An empty string encodes to 2 bytes, and a character above U+FFFF to 6.
        PyErr_SetString(PyExc_TypeError, "string must contain one UTF-16 code unit");
    } else {
        // 'A' arrives as FF FE 41 00: the mark is skipped and the low byte comes first, giving
        // 0x0041.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(encoded));
        *static_cast<uint16_t*>(target) = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
        result = 1;
    }
    Py_DECREF(encoded);
    return result;
}

PyObject* fn_conv_clr_char_to_py_string(uint16_t unit) {
    const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    // The fixed order keeps the unit 0xFEFF as a character; with 0 it would be consumed as a
    // byte-order mark.
    int byte_order = -1;  // little-endian
    return PyUnicode_DecodeUTF16(bytes, 2, "", &byte_order);
}

PyObject* fn_write_py_char(uint16_t unit) {
    return fn_conv_clr_char_to_py_string(unit);
}
