#pragma once
// The Python object of every wrapper type: the object header followed by one CLR handle, owned by
// the object (null until a constructor or conversion stores one). Wrapper types may append fields.

#include <Python.h>

struct PyClrObject {
    // clang-format off
    PyObject_HEAD
    void* m_handle;
    // clang-format on
};

inline void* fn_clr_handle_of(PyObject* object) { return reinterpret_cast<PyClrObject*>(object)->m_handle; }
