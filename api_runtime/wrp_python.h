#pragma once
// Python.h for the bindings. The generated sources are compiled once for every interpreter, against
// the limited API of the oldest one (their code uses only the stable ABI; the type objects and the
// slot records are laid out by the runtime, which is compiled per interpreter). The limited API
// before 3.11 lacks the buffer record that the argument records embed; its layout is stable since
// 3.0, and PyBuffer_Release is exported by every interpreter.

#include <Python.h>

#if defined(Py_LIMITED_API) && Py_LIMITED_API + 0 < 0x030B0000
typedef struct bufferinfo {
    void* buf;
    PyObject* obj;
    Py_ssize_t len;
    Py_ssize_t itemsize;
    int readonly;
    int ndim;
    char* format;
    Py_ssize_t* shape;
    Py_ssize_t* strides;
    Py_ssize_t* suboffsets;
    void* internal;
} Py_buffer;
extern "C" PyAPI_FUNC(void) PyBuffer_Release(Py_buffer* view);
#endif
