/*
 * Turns a byte[] argument into a builder's length and view: None becomes length -1 with the view
 * untouched, and other objects go through the buffer protocol.
 */
#include "py_bytes_arg_builder.h"

#include "py_buffer_convert.h"

int fn_conv_py_bytes_to_clr_bytes(PyObject* object, void* target) {
    PyBytesArgBuilder* builder = static_cast<PyBytesArgBuilder*>(target);
    if (object == Py_None) {
        builder->get_info()->m_length = -1;
        return 1;
    }
    if (!PyObject_CheckBuffer(object)) {
        PyErr_Format(PyExc_TypeError, "can't build byte[] from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return fn_read_py_buffer_view(object, builder->get_view(), builder->get_info());
}
