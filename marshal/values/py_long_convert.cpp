#include "py_long_convert.h"

#include <cmath>
#include <limits>

#include "py_decimal_convert.h"
#include "py_index_limits.h"
#include "py_intern_id.h"

namespace {

// How each width takes an int and a float.
enum class IntSource { k_signed,
                       k_unsigned };
enum class FloatVia { k_int32,
                      k_uint32,
                      k_int64,
                      k_uint64 };

template <IntSource Source, bool LongLong, FloatVia Via, int64_t MinInt, uint64_t MaxInt>
struct WidthOf {
    static constexpr IntSource source = Source;
    static constexpr bool long_long = LongLong;
    static constexpr FloatVia via = Via;
    static constexpr int64_t min_int = MinInt;
    static constexpr uint64_t max_int = MaxInt;
};

template <typename T>
struct IntWidth;
// An int is taken as a 64-bit value (CPython's OverflowError beyond it) and checked against
// [min_int, max_int], the width's own range. A float goes through its width's intermediate
// integer (below); Int32 and UInt32 refuse one outside their range as they refuse an int.
// clang-format off
template <> struct IntWidth<int8_t> : WidthOf<IntSource::k_signed, false, FloatVia::k_int32, INT8_MIN, INT8_MAX> {};
template <> struct IntWidth<uint8_t> : WidthOf<IntSource::k_unsigned, false, FloatVia::k_int32, 0, UINT8_MAX> {};
template <> struct IntWidth<int16_t> : WidthOf<IntSource::k_signed, false, FloatVia::k_int32, INT16_MIN, INT16_MAX> {};
template <> struct IntWidth<uint16_t> : WidthOf<IntSource::k_unsigned, false, FloatVia::k_int32, 0, UINT16_MAX> {};
template <> struct IntWidth<int32_t> : WidthOf<IntSource::k_signed, false, FloatVia::k_int32, INT32_MIN, INT32_MAX> {};
template <> struct IntWidth<uint32_t> : WidthOf<IntSource::k_unsigned, false, FloatVia::k_uint32, 0, UINT32_MAX> {};
template <> struct IntWidth<int64_t> : WidthOf<IntSource::k_signed, true, FloatVia::k_int64, INT64_MIN, INT64_MAX> {};
template <> struct IntWidth<uint64_t> : WidthOf<IntSource::k_unsigned, true, FloatVia::k_uint64, 0, UINT64_MAX> {};
// clang-format on

template <typename T>
const char* name_of() {
    return clr_int_type_name<T>::name();
}

template <typename T>
int too_big() {
    raise_int_too_big(PyExc_OverflowError, ValueSubjTrait::subject(), name_of<T>());
    return 0;
}

template <typename T>
int too_small() {
    raise_int_too_small(PyExc_OverflowError, ValueSubjTrait::subject(), name_of<T>());
    return 0;
}

template <typename T>
int from_int(PyObject* object, T* target) {
    using W = IntWidth<T>;
    if (W::source == IntSource::k_signed) {
        // The C API conversion of the width: its own OverflowError beyond 64 bits.
        const long long value = W::long_long ? PyLong_AsLongLong(object) : PyLong_AsLong(object);
        if (value == -1 && PyErr_Occurred())
            return 0;
        if (value < W::min_int)
            return too_small<T>();
        if (value > 0 && static_cast<uint64_t>(value) > W::max_int)
            return too_big<T>();
        *target = static_cast<T>(value);
    } else {
        const unsigned long long value =
            W::long_long ? PyLong_AsUnsignedLongLong(object) : PyLong_AsUnsignedLong(object);
        if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred())
            return 0;
        if (value > W::max_int)
            return too_big<T>();
        *target = static_cast<T>(value);
    }
    return 1;
}

// Truncates toward zero through the width's intermediate integer; NaN, infinities and values beyond
// the intermediate's range are refused.
template <typename T>
int from_float(PyObject* object, T* target) {
    const double value = PyFloat_AS_DOUBLE(object);
    if (std::isnan(value)) {
        PyErr_SetString(PyExc_ValueError, "cannot convert float NaN to integer");
        return 0;
    }
    switch (IntWidth<T>::via) {
    case FloatVia::k_int32:
        if (!(value > -2147483649.0))
            return too_small<T>();
        if (!(value < 2147483648.0))
            return too_big<T>();
        *target = static_cast<T>(static_cast<int32_t>(value));
        break;
    case FloatVia::k_uint32:
        if (!(value > -1.0))
            return too_small<T>();
        if (!(value < 4294967296.0))
            return too_big<T>();
        *target = static_cast<T>(static_cast<uint32_t>(value));
        break;
    case FloatVia::k_int64:
        if (!(value >= -9223372036854775808.0))
            return too_small<T>();
        if (!(value < 9223372036854775808.0))
            return too_big<T>();
        *target = static_cast<T>(static_cast<int64_t>(value));
        break;
    case FloatVia::k_uint64:
        if (!(value > -1.0))
            return too_small<T>();
        if (!(value < 18446744073709551616.0))
            return too_big<T>();
        *target = static_cast<T>(static_cast<uint64_t>(value));
        break;
    }
    return 1;
}

template <typename T>
int fn_conv_py_long_to_clr_int(PyObject* object, void* target_) {
    T* target = static_cast<T*>(target_);
    // A small int within the width's range is what from_int() makes of it; any other takes its road
    // (and its errors).
    int32_t small;
    if (fn_read_py_small_int(object, small) && small >= IntWidth<T>::min_int &&
        (small < 0 || static_cast<uint64_t>(small) <= IntWidth<T>::max_int)) {
        *target = static_cast<T>(small);
        return 1;
    }
    if (PyLong_Check(object) && !PyBool_Check(object))
        return from_int(object, target);
    if (PyFloat_Check(object))
        return from_float(object, target);
    if (!PyBool_Check(object)) {
        int is_instance = fn_is_instance_of_imported(object, fn_import_py_decimal_tuple_type);
        if (is_instance < 0)
            return 0;
        if (is_instance != 0)
            return fn_conv_py_decimal_tuple_to_clr_int(object, target);
        is_instance = fn_is_instance_of_imported(object, fn_import_py_decimal_type);
        if (is_instance < 0)
            return 0;
        if (is_instance != 0) {
            PyObject* decimal_tuple = PyObject_CallMethodObjArgs(object, PyWrpIdDecimal_AsTuple, nullptr);
            if (decimal_tuple == nullptr)
                return 0;
            const int result = fn_conv_py_decimal_tuple_to_clr_int(decimal_tuple, target);
            Py_DECREF(decimal_tuple);
            return result;
        }
    }
    PyErr_Format(PyExc_TypeError, "can't build '%s' from '%s'", name_of<T>(), Py_TYPE(object)->tp_name);
    return 0;
}

template <typename T>
int decimal_too_large() {
    PyErr_Format(PyExc_OverflowError, "value too large for '%s'", name_of<T>());
    return 0;
}

template <typename T>
int decimal_too_small() {
    PyErr_Format(PyExc_OverflowError, "value too small for '%s'", name_of<T>());
    return 0;
}

}  // namespace

template <typename T>
int fn_conv_py_decimal_tuple_to_clr_int(PyObject* decimal_tuple, T* target) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    PyDecimalTupleParts parts;
    if (!parts.read(decimal_tuple, name_of<T>()))
        return 0;
    const int64_t exponent = parts.exponent();
    const bool negative = parts.sign() == 1;
    if (!std::numeric_limits<T>::is_signed && negative)
        return decimal_too_small<T>();  // -0 and -0.5 too

    T result = 0;
    const int64_t size = parts.size();
    if (exponent <= -size) {  // every digit is a fraction digit
        *target = 0;
        return 1;
    }
    const int64_t integer_digits = exponent < 0 ? size + exponent : size;
    PyObject** digits = PySequence_Fast_ITEMS(parts.digits());
    for (int64_t i = 0; i < integer_digits; ++i) {
        const int digit = static_cast<int>(PyLong_AsLong(digits[i]));
        if (!negative) {
            if (result > max / 10 || (result == max / 10 && digit > static_cast<int>(max % 10)))
                return decimal_too_large<T>();
            result = static_cast<T>(result * 10 + digit);
        } else {
            if (result < min / 10 || (result == min / 10 && -digit < static_cast<int>(min % 10)))
                return decimal_too_small<T>();
            result = static_cast<T>(result * 10 - digit);
        }
    }
    if (exponent > 0 && result != 0) {
        for (int64_t i = 0; i < exponent; ++i) {
            if (result > max / 10)
                return decimal_too_large<T>();
            if (result < min / 10)
                return decimal_too_small<T>();
            result = static_cast<T>(result * 10);
        }
    }
    *target = result;
    return 1;
}

template int fn_conv_py_decimal_tuple_to_clr_int<int8_t>(PyObject*, int8_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<uint8_t>(PyObject*, uint8_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<int16_t>(PyObject*, int16_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<uint16_t>(PyObject*, uint16_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<int32_t>(PyObject*, int32_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<uint32_t>(PyObject*, uint32_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<int64_t>(PyObject*, int64_t*);
template int fn_conv_py_decimal_tuple_to_clr_int<uint64_t>(PyObject*, uint64_t*);

int fn_conv_py_long_to_clr_int8(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<int8_t>(object, target);
}
int fn_conv_py_ulong_to_clr_uint8(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<uint8_t>(object, target);
}
int fn_conv_py_long_to_clr_int16(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<int16_t>(object, target);
}
int fn_conv_py_ulong_to_clr_uint16(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<uint16_t>(object, target);
}
int fn_conv_py_long_to_clr_int32(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<int32_t>(object, target);
}
int fn_conv_py_ulong_to_clr_uint32(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<uint32_t>(object, target);
}
int fn_conv_py_long_to_clr_int64(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<int64_t>(object, target);
}
int fn_conv_py_ulong_to_clr_uint64(PyObject* object, void* target) {
    return fn_conv_py_long_to_clr_int<uint64_t>(object, target);
}

int32_t fn_read_py_vers_long(PyObject* object, uint64_t* out) {
    const long long value = PyLong_AsLongLong(object);
    if (!(value == -1 && PyErr_Occurred())) {
        *out = static_cast<uint64_t>(value);
        return value >= INT32_MIN && value <= INT32_MAX ? 1 : 2;
    }
    PyErr_Clear();
    const unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(object);
    if (!(unsigned_value == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        *out = unsigned_value;
        return 3;
    }
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "can't build integer value from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

PyObject* fn_write_py_long(int32_t value) {
    return PyLong_FromLong(value);
}

PyObject* fn_write_py_ulong(uint32_t value) {
    return PyLong_FromUnsignedLong(value);
}

PyObject* fn_write_py_longlong(int64_t value) {
    return PyLong_FromLongLong(value);
}

PyObject* fn_write_py_ulonglong(uint64_t value) {
    return PyLong_FromUnsignedLongLong(value);
}
