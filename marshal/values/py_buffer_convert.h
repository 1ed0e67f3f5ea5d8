#pragma once
// Byte buffers for the CLR side: the buffer views it keeps in its own memory, the buffer read of a
// bytes-like object, and byte-array results.

#include <Python.h>

#include <cstdint>

#include "py_records.h"

extern "C" {
// Buffer slots.
int32_t fn_get_sizeof_py_byffer();
void fn_create_py_byffer(Py_buffer* view);
// A simple, C-contiguous view of at most 2147483647 bytes into `view`, described by `out`; 1, or 0
// with BufferError. Once the view is taken `out->m_held` is 1 and the owner must release it.
int32_t fn_read_py_buffer_view(PyObject* object, Py_buffer* view, PyBytesArg* out);
void fn_release_py_buffer(Py_buffer* view);

// The bytes builder callback: a new bytearray holding a copy of the bytes.
PyObject* fn_conv_clr_bytes_to_py_bytes(const char* data, int32_t length);
}
