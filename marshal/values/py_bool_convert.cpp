#include "py_bool_convert.h"

int fn_conv_py_bool_to_clr_bool(PyObject* object, void* target) {
    if (!PyBool_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    *static_cast<uint8_t*>(target) = object == Py_True ? 1 : 0;
    return 1;
}

uint8_t fn_read_py_bool(PyObject* object) {
    return PyObject_IsTrue(object) != 0 ? 1 : 0;
}

PyObject* fn_write_py_bool(uint8_t value) {
    return PyBool_FromLong(value != 0);
}
