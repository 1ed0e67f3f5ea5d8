#include "py_buffer_convert.h"

#include <cstring>

int32_t fn_get_sizeof_py_byffer() {
    return static_cast<int32_t>(sizeof(Py_buffer));
}

void fn_create_py_byffer(Py_buffer* view) {
    std::memset(view, 0, sizeof(Py_buffer));
}

int32_t fn_read_py_buffer_view(PyObject* object, Py_buffer* view, PyBytesArg* out) {
    if (PyObject_GetBuffer(object, view, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_BufferError, "can't get internal buffer");
        return 0;
    }
    out->m_held = 1;
    if (!PyBuffer_IsContiguous(view, 'C')) {
        PyErr_SetString(PyExc_BufferError, "buffer is not contiguous");
        return 0;
    }
    if (view->len > INT32_MAX) {
        PyErr_SetString(PyExc_BufferError, "buffer is too long");
        return 0;
    }
    out->m_length = static_cast<int32_t>(view->len);
    out->m_data = view->buf;
    return 1;
}

void fn_release_py_buffer(Py_buffer* view) {
    PyBuffer_Release(view);
}

PyObject* fn_conv_clr_bytes_to_py_bytes(const char* data, int32_t length) {
    return PyByteArray_FromStringAndSize(length > 0 ? data : "", length);
}
