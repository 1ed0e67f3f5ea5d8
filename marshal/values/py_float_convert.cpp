#include "py_float_convert.h"

namespace {
template <typename T>
const char* float_type_name();
template <>
const char* float_type_name<float>() { return "Single"; }
template <>
const char* float_type_name<double>() { return "Double"; }
}  // namespace

template <typename T>
int fn_conv_py_float_to_clr_float(PyObject* object, void* target) {
    if (PyFloat_Check(object)) {                                               // a float or a subclass: its own value, as PyFloat_AsDouble reads it
        *static_cast<T*>(target) = static_cast<T>(PyFloat_AS_DOUBLE(object));  // Single rounds to nearest, no range check
        return 1;
    }
    if (PyLong_Check(object) && !PyBool_Check(object)) {
        const long long value = PyLong_AsLongLong(object);
        if (!(value == -1 && PyErr_Occurred())) {
            *static_cast<T*>(target) = static_cast<T>(value);
            return 1;
        }
        if (!PyErr_ExceptionMatches(PyExc_OverflowError))
            return 0;
        PyErr_Clear();
        // Beyond the 64-bit ranges the int converts as a float does: only a value past the
        // floating range fails.
        const double wide = PyLong_AsDouble(object);
        if (wide == -1.0 && PyErr_Occurred())
            return 0;
        *static_cast<T*>(target) = static_cast<T>(wide);
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build '%s' from '%s'", float_type_name<T>(), Py_TYPE(object)->tp_name);
    return 0;
}

template int fn_conv_py_float_to_clr_float<float>(PyObject*, void*);
template int fn_conv_py_float_to_clr_float<double>(PyObject*, void*);

int32_t fn_read_py_double(PyObject* object, double* out) {
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred())
        return 0;
    *out = value;
    return 1;
}

PyObject* fn_write_py_double(double value) {
    return PyFloat_FromDouble(value);
}
