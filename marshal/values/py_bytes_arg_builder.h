#pragma once
// The byte-array argument converter, which fills a PyBytesArgBuilder (py_records.h).

#include <Python.h>

#include "py_records.h"

// "O&" converter of byte[] parameters into a PyBytesArgBuilder: None (length -1) or any object with
// the buffer protocol, not copied; 1, or 0 with TypeError or BufferError.
int fn_conv_py_bytes_to_clr_bytes(PyObject* object, void* builder);
