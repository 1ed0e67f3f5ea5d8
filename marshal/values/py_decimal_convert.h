#pragma once
// Python decimal values (Decimal, DecimalTuple, and for the general entry also int and float) to the
// four words of a CLR decimal (lo, mid, hi, flags), and back.

#include <Python.h>

#include <cstdint>

#include "py_siblings.h"

// "O&"-style converters into uint32 words[4]: 1, or 0 with an exception set.
int fn_conv_py_decimal_to_clr_decimal(PyObject* object, void* words);        // any supported value
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* object, void* words);  // a DecimalTuple
int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* object, void* words);    // a Decimal
int fn_conv_py_long_to_clr_decimal(PyObject* object, void* words);           // an int
int fn_conv_py_float_to_clr_decimal(PyObject* object, void* words);          // a float (the double form)

// A new decimal.Decimal from the words, which are not changed; NULL with the exception.
PyObject* fn_conv_clr_decimal_to_py_decimal(const uint32_t* words);

// True, with the exception set, when a decimal tuple's exponent is not an int: an infinity, a NaN,
// another string or another type. `clr_name` names the target type in the messages.
bool is_non_convertable_py_decimal(PyObject* exponent, const char* clr_name);

// The parts of a decimal tuple, checked: sign 0 or 1, an int exponent within 64 bits, digits a tuple
// (or list) of ints 0 to 9. Holds its own reference to the digits.
class PyDecimalTupleParts {
public:
    PyDecimalTupleParts() = default;
    ~PyDecimalTupleParts() { Py_XDECREF(m_digits); }
    PyDecimalTupleParts(const PyDecimalTupleParts&) = delete;
    PyDecimalTupleParts& operator=(const PyDecimalTupleParts&) = delete;

    // False with the exception set (the errors of is_non_convertable_py_decimal, OverflowError for an
    // exponent beyond 64 bits, ValueError for a bad sign or bad digits).
    bool read(PyObject* decimal_tuple, const char* clr_name);

    int sign() const { return m_sign; }
    int64_t exponent() const { return m_exponent; }
    PyObject* digits() const { return m_digits; }
    Py_ssize_t size() const { return m_size; }

private:
    PyObject* m_digits = nullptr;
    Py_ssize_t m_size = 0;
    int64_t m_exponent = 0;
    int m_sign = 0;
};

// The number formed by the checked digits at indexes from to to - 1.
uint64_t get_mantissa_group(PyObject* digits, const int64_t& from, const int64_t& to);

// New references to decimal.DecimalTuple and decimal.Decimal, or NULL with ImportError.
PyObject* fn_import_py_decimal_tuple_type();
PyObject* fn_import_py_decimal_type();
// The module they are fetched from.
PyShModuleRef& fn_py_decimal_module();
// 1 when `object` is an instance of the type `import` returns, 0 when not, -1 with the error.
int fn_is_instance_of_imported(PyObject* object, PyObject* (*import)());

extern "C" {
// Read slots for the Decimal and DecimalTuple variant codes.
int32_t fn_read_py_decimal(PyObject* object, uint32_t* words);
int32_t fn_read_py_decimal_tuple(PyObject* object, uint32_t* words);
// Write slot.
PyObject* fn_write_py_decimal(const uint32_t* words);
}
