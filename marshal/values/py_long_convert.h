#pragma once
// Integer parameters of the eight CLR widths: an int (not bool), a float (truncated toward zero), a
// decimal.DecimalTuple or a decimal.Decimal (truncated toward zero with an exact range check).

#include <Python.h>

#if !defined(Py_LIMITED_API) && PY_VERSION_HEX < 0x030B0000
#include <longintrepr.h>  // the digits of an int (included by Python.h from 3.11 on)
#endif

#include <cstdint>

// An exact int of at most one digit (under 2**30, or 2**15 with short digits), read from its digit
// as the interpreter's own fast paths do: true with its value. False for any other object, which
// the full conversion takes (always, where the limited API hides the digits).
inline bool fn_read_py_small_int(PyObject* object, int32_t& value) {
#if !defined(Py_LIMITED_API) && PY_VERSION_HEX < 0x030C0000
    if (PyLong_CheckExact(object)) {
        const Py_ssize_t size = Py_SIZE(object);
        if (size >= -1 && size <= 1) {
            const int32_t digit =
                size == 0 ? 0 : static_cast<int32_t>(reinterpret_cast<PyLongObject*>(object)->ob_digit[0]);
            value = size < 0 ? -digit : digit;
            return true;
        }
    }
#endif
    return false;
}

// "O&" converters: 1, or 0 with an exception set (the target may then hold a partial value).
int fn_conv_py_long_to_clr_int8(PyObject* object, void* target);
int fn_conv_py_ulong_to_clr_uint8(PyObject* object, void* target);
int fn_conv_py_long_to_clr_int16(PyObject* object, void* target);
int fn_conv_py_ulong_to_clr_uint16(PyObject* object, void* target);
int fn_conv_py_long_to_clr_int32(PyObject* object, void* target);
int fn_conv_py_ulong_to_clr_uint32(PyObject* object, void* target);
int fn_conv_py_long_to_clr_int64(PyObject* object, void* target);
int fn_conv_py_ulong_to_clr_uint64(PyObject* object, void* target);

// A decimal tuple truncated toward zero into T, with OverflowError "value too large for '%s'" or
// "value too small for '%s'" outside T's range.
template <typename T>
int fn_conv_py_decimal_tuple_to_clr_int(PyObject* decimal_tuple, T* target);

extern "C" {
// Read slot: the int as a 64-bit value and its width class: 1 Int32 (sign-extended), 2 Int64,
// 3 UInt64; 0 with TypeError "can't build integer value from '%s'".
int32_t fn_read_py_vers_long(PyObject* object, uint64_t* out);

// Write slots.
PyObject* fn_write_py_long(int32_t value);
PyObject* fn_write_py_ulong(uint32_t value);
PyObject* fn_write_py_longlong(int64_t value);
PyObject* fn_write_py_ulonglong(uint64_t value);
}
