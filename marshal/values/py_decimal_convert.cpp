/*
 * Converts Python decimals, ints and floats to the four words of a CLR decimal, and builds a
 * decimal.Decimal from such words. The general entry tests the object's type and hands it to one
 * converter; a Decimal is first turned into its tuple, so both decimal forms share one path. On
 * that path PyDecimalTupleParts::read must succeed before the digits are used; they are then cut
 * to the CLR limits and passed to a DecimalArgOutBuilder in groups. Both decimal types are
 * imported through one shared module reference.
 */
#include "py_decimal_convert.h"

#include <algorithm>

#include "decimal_arg_in_builder.h"
#include "decimal_arg_out_builder.h"
#include "py_intern_id.h"
#include "py_siblings.h"

namespace {

// The largest CLR decimal, 79228162514264337593543950335, has 29 digits, so a 29-digit value can
// still overflow.
const int k_max_digits = 29;
const int64_t k_max_scale = 28;
const int k_group_digits = 9;

int raise_too_large_for_decimal() {
    PyErr_SetString(PyExc_OverflowError, "value too large for .Net decimal");
    return 0;
}

}  // namespace

// 1 when `object` is an instance of the type, 0 when not, -1 with the error (import or check).
int fn_is_instance_of_imported(PyObject* object, PyObject* (*import)()) {
    PyObject* type = import();
    if (type == nullptr)
        return -1;
    // An error is -1, which is also nonzero, so callers must test for a negative result before
    // testing for a match.
    const int result = PyShObject_IsInstance(object, type);
    Py_DECREF(type);
    return result;
}

namespace {
PyShModuleRef g_decimal_module = {{"decimal", nullptr}, nullptr};
}  // namespace

PyObject* fn_import_py_decimal_tuple_type() {
    return PyShImport_ImportTypeFrom(g_decimal_module, PyWrpIdTypeName_DecimalTuple);
}

PyObject* fn_import_py_decimal_type() {
    return PyShImport_ImportTypeFrom(g_decimal_module, PyWrpIdTypeName_Decimal);
}

PyShModuleRef& fn_py_decimal_module() { return g_decimal_module; }

bool is_non_convertable_py_decimal(PyObject* exponent, const char* clr_name) {
    if (PyLong_Check(exponent))
        return false;
    // Decimal.as_tuple() gives a string exponent for special values: 'F' for an infinity, 'n' for
    // a quiet NaN, 'N' for a signaling one.
    if (PyUnicode_Check(exponent)) {
        if (PyUnicode_CompareWithASCIIString(exponent, "F") == 0)
            PyErr_Format(PyExc_OverflowError, "value too large for .Net '%s'", clr_name);
        else if (PyUnicode_CompareWithASCIIString(exponent, "n") == 0 ||
                 PyUnicode_CompareWithASCIIString(exponent, "N") == 0)
            PyErr_SetString(PyExc_OverflowError, "value is not a number");
        else
            PyErr_Format(PyExc_TypeError, "can't build '%s' from exponent value '%U'", clr_name, exponent);
        return true;
    }
    PyErr_Format(PyExc_TypeError, "unknown exponent type '%s'", Py_TYPE(exponent)->tp_name);
    return true;
}

bool PyDecimalTupleParts::read(PyObject* decimal_tuple, const char* clr_name) {
    PyObject* exponent = PyObject_GetAttr(decimal_tuple, PyWrpIdDecimal_Exponent);
    if (exponent == nullptr)
        return false;
    if (is_non_convertable_py_decimal(exponent, clr_name)) {
        Py_DECREF(exponent);
        return false;
    }
    int overflow = 0;
    const long long exponent_value = PyLong_AsLongLongAndOverflow(exponent, &overflow);
    Py_DECREF(exponent);
    if (overflow != 0) {
        PyErr_Format(PyExc_OverflowError, "exponent out of range for .Net '%s'", clr_name);
        return false;
    }
    // -1 is also an ordinary exponent, as in 1.5, so only a pending exception makes it an error.
    if (exponent_value == -1 && PyErr_Occurred())
        return false;
    m_exponent = exponent_value;

    PyObject* sign = PyObject_GetAttr(decimal_tuple, PyWrpIdDecimal_Sign);
    if (sign == nullptr)
        return false;
    // A sign that is not an int, or that overflows a long, becomes -1 and fails the test below.
    const long sign_value = PyLong_Check(sign) ? PyLong_AsLongAndOverflow(sign, &overflow) : -1;
    Py_DECREF(sign);
    if (sign_value != 0 && sign_value != 1) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError, "sign must be an integer with the value 0 or 1");
        return false;
    }
    m_sign = static_cast<int>(sign_value);

    PyObject* digits = PyObject_GetAttr(decimal_tuple, PyWrpIdDecimal_Digits);
    if (digits == nullptr)
        return false;
    // Other types leave m_digits null and are refused below, though PySequence_Fast itself would
    // take any iterable.
    if (PyTuple_Check(digits) || PyList_Check(digits)) {
        m_digits = PySequence_Fast(digits, "");  // the same object, a new reference
    }
    Py_DECREF(digits);
    if (m_digits == nullptr) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError, "coefficient must be a tuple of digits");
        return false;
    }
    m_size = PySequence_Fast_GET_SIZE(m_digits);
    PyObject** items = PySequence_Fast_ITEMS(m_digits);
    for (Py_ssize_t i = 0; i < m_size; ++i) {
        const long digit = PyLong_Check(items[i]) ? PyLong_AsLongAndOverflow(items[i], &overflow) : -1;
        if (digit < 0 || digit > 9) {
            PyErr_Clear();
            PyErr_SetString(PyExc_ValueError, "coefficient must be a tuple of digits");
            return false;
        }
    }
    return true;
}

uint64_t get_mantissa_group(PyObject* digits, const int64_t& from, const int64_t& to) {
    // Digits 1, 2, 3 give 123. Conversion errors are not checked here, so the digits must have
    // passed PyDecimalTupleParts::read; up to 19 of them fit in 64 bits.
    PyObject** items = PySequence_Fast_ITEMS(digits);
    uint64_t group = 0;
    for (int64_t i = from; i < to; ++i)
        group = group * 10 + static_cast<uint64_t>(PyLong_AsLong(items[i]));
    return group;
}

int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* object, void* target) {
    DecimalArgOutBuilder builder(static_cast<uint32_t*>(target));
    PyDecimalTupleParts parts;
    if (!parts.read(object, "Decimal"))
        return 0;
    const int64_t size = parts.size();
    int64_t exponent = parts.exponent();
    // 25 digits with exponent 5 would make 30 integer digits: 5 > 29 - 25. A single digit is
    // exempt because a zero has one digit whatever its exponent.
    if (size > 1 && exponent > k_max_digits - size)  // more than 29 integer digits
        return raise_too_large_for_decimal();

    int64_t kept = size;
    bool rounds = false;
    if (exponent < -k_max_scale) {
        // Digits 1, 2, 3 with exponent -30 give cut 2 and kept 1, leaving 1 at exponent -28. When
        // size equals cut no digit is kept, but the first cut one is still read for rounding.
        const int64_t cut = -k_max_scale - exponent;
        if (size < cut)
            return 1;  // every digit lies beyond the first cut place: zero
        kept = size - cut;
        exponent = -k_max_scale;
        rounds = true;
    }
    // Forty digits with exponent -30 arrive here as 38 at -28 and leave as 29 at -19. The
    // integer-digit test above keeps the new exponent at 0 or below.
    if (kept > k_max_digits) {
        exponent += kept - k_max_digits;
        kept = k_max_digits;
        rounds = true;
    }
    // The extra digit exists because each cut above drops at least one. The builder gets its
    // one-based place, kept + 1, or -1 when nothing was cut.
    const int64_t read = kept + (rounds ? 1 : 0);
    builder.begin_accept_decimal(parts.sign(), exponent, rounds ? static_cast<int>(kept + 1) : -1);
    // Thirty digits go as groups of 9, 9, 9 and 3, most significant first; each is passed with its
    // length because the last can be short.
    for (int64_t from = 0; from < read; from += k_group_digits) {
        const int64_t to = std::min<int64_t>(from + k_group_digits, read);
        builder.accept_decimal_mantissa(get_mantissa_group(parts.digits(), from, to), static_cast<int>(to - from));
    }
    if (!builder.end_accept_decimal())
        return raise_too_large_for_decimal();
    return 1;
}

int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* object, void* target) {
    PyObject* decimal_tuple = PyObject_CallMethodObjArgs(object, PyWrpIdDecimal_AsTuple, nullptr);
    if (decimal_tuple == nullptr)
        return 0;
    const int result = fn_conv_py_decimal_tuple_to_clr_decimal(decimal_tuple, target);
    Py_DECREF(decimal_tuple);
    return result;
}

int fn_conv_py_long_to_clr_decimal(PyObject* object, void* target) {
    DecimalArgOutBuilder builder(static_cast<uint32_t*>(target));
    const long long value = PyLong_AsLongLong(object);
    if (!(value == -1 && PyErr_Occurred())) {
        // Negating value + 1 avoids signed overflow for -2^63: -(-2^63 + 1) is 2^63 - 1, and the
        // unsigned + 1 restores 2^63.
        const uint64_t magnitude =
            value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
        return builder.accept_long(magnitude, value < 0 ? 1 : 0) ? 1 : 0;
    }
    // The unsigned read takes 2^63 to 2^64 - 1; an int above that or below -2^63 fails both reads.
    PyErr_Clear();
    const unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(object);
    if (unsigned_value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        return raise_too_large_for_decimal();
    }
    return builder.accept_long(unsigned_value, 0) ? 1 : 0;
}

int fn_conv_py_float_to_clr_decimal(PyObject* object, void* target) {
    DecimalArgOutBuilder builder(static_cast<uint32_t*>(target));
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred())
        return 0;
    switch (builder.accept_double(value)) {
    case DecimalArgOutBuilder::k_double_ok:
        return 1;
    // A float NaN is a TypeError, whereas a Decimal NaN raises OverflowError in
    // is_non_convertable_py_decimal.
    case DecimalArgOutBuilder::k_double_nan:
        PyErr_SetString(PyExc_TypeError, "can't build Decimal from NaN");
        return 0;
    default:
        return raise_too_large_for_decimal();
    }
}

int fn_conv_py_decimal_to_clr_decimal(PyObject* object, void* target) {
    // The decimal types are tested first, so a failed import of either also fails an int or a
    // float.
    int is_instance = fn_is_instance_of_imported(object, fn_import_py_decimal_tuple_type);
    if (is_instance < 0)
        return 0;
    if (is_instance != 0)
        return fn_conv_py_decimal_tuple_to_clr_decimal(object, target);
    is_instance = fn_is_instance_of_imported(object, fn_import_py_decimal_type);
    if (is_instance < 0)
        return 0;
    if (is_instance != 0)
        return fn_conv_py_decimal_obj_to_clr_decimal(object, target);
    // bool is a subclass of int; without the exclusion True would convert as 1 instead of ending
    // in the TypeError below.
    if (PyLong_Check(object) && !PyBool_Check(object))
        return fn_conv_py_long_to_clr_decimal(object, target);
    if (PyFloat_Check(object))
        return fn_conv_py_float_to_clr_decimal(object, target);
    PyErr_Format(PyExc_TypeError, "can't build Decimal from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

PyObject* fn_conv_clr_decimal_to_py_decimal(const uint32_t* words) {
    const DecimalArgInBuilder parts(words);
    PyObject* digits = PyTuple_New(parts.mantissa_length());
    if (digits == nullptr)
        return nullptr;
    for (int32_t i = 0; i < parts.mantissa_length(); ++i) {
        PyObject* digit = PyLong_FromLong(parts.mantissa_cbegin()[i]);
        if (digit == nullptr) {
            Py_DECREF(digits);
            return nullptr;
        }
        // The tuple takes over the digit's reference, so on a later failure releasing the tuple is
        // enough.
        PyTuple_SET_ITEM(digits, i, digit);
    }
    // Digits 1, 2, 5 with parts.exponent() 2 become (0, (1, 2, 5), -2), which is 1.25. The new
    // tuple holds its own reference to the digits.
    PyObject* decimal_tuple = Py_BuildValue("(iOi)", parts.sign(), digits, -parts.exponent());
    Py_DECREF(digits);
    if (decimal_tuple == nullptr)
        return nullptr;
    PyObject* decimal_type = fn_import_py_decimal_type();
    if (decimal_type == nullptr) {
        Py_DECREF(decimal_tuple);
        return nullptr;
    }
    // This call passes the tuple as one argument; PyObject_CallFunction with "O" would unpack it
    // into three.
    PyObject* result = PyObject_CallFunctionObjArgs(decimal_type, decimal_tuple, nullptr);
    Py_DECREF(decimal_type);
    Py_DECREF(decimal_tuple);
    return result;
}

int32_t fn_read_py_decimal(PyObject* object, uint32_t* words) {
    return fn_conv_py_decimal_to_clr_decimal(object, words);
}

int32_t fn_read_py_decimal_tuple(PyObject* object, uint32_t* words) {
    return fn_conv_py_decimal_tuple_to_clr_decimal(object, words);
}

PyObject* fn_write_py_decimal(const uint32_t* words) {
    return fn_conv_clr_decimal_to_py_decimal(words);
}
