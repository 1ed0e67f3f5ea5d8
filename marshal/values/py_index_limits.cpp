#include "py_index_limits.h"

void raise_int_too_big(PyObject* error_type, const char* subject, const char* clr_name) {
    PyErr_Format(error_type, "%s too big to convert to '%s'", subject, clr_name);
}

void raise_int_too_small(PyObject* error_type, const char* subject, const char* clr_name) {
    PyErr_Format(error_type, "%s too small to convert to '%s'", subject, clr_name);
}

int fn_conv_py_obj_to_ssize_t(PyObject* object, Py_ssize_t* out) {
    if (!PyIndex_Check(object)) {
        PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%.200s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    Py_ssize_t value = PyNumber_AsSsize_t(object, PyExc_OverflowError);
    if (value == -1 && PyErr_Occurred())
        return 0;
    *out = value;
    return 1;
}

bool fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out) {
    PyObject* item = PyTuple_GET_ITEM(args, 0);
    if (item == Py_None)
        return true;
    return fn_conv_py_obj_to_ssize_t(item, out) != 0;
}

bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, Py_ssize_t min, Py_ssize_t max) {
    if (min <= count && count <= max)
        return false;
    const char* how;
    Py_ssize_t bound;
    if (min == max) {
        how = "exactly";
        bound = min;
    } else if (count < min) {
        how = "at least";
        bound = min;
    } else {
        how = "at most";
        bound = max;
    }
    PyErr_Format(PyExc_TypeError, "%.150s%s takes %s %d argument%s (%zd given)", name != nullptr ? name : "function",
                 name != nullptr ? "()" : "", how, static_cast<int>(bound), bound == 1 ? "" : "s", count);
    return true;
}
