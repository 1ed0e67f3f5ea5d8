#pragma once
// _StreamWrapper: a CLR stream as a Python binary file object (read, readinto, readline, readlines,
// write, writelines, seek, tell, truncate, flush, close, iteration by lines, context manager); and
// the converter of stream parameters, which also passes Python file objects for the CLR side to read
// and write through the raw I/O callbacks.

#include <Python.h>

#include <cstdint>
#include <string>

#include "py_stream_host.h"

// The object: the wrapper layout and the closed flag, this object's own record (set by close() and
// __exit__, never cleared).
struct PyShStreamObject {
    // clang-format off
    PyObject_HEAD
    void* m_handle;
    // clang-format on
    int32_t m_closed;
};

extern PyTypeObject wrpPye_tyds_StreamWrapper;

struct PyUntypedStreamKind {
    using Host = PyHost_ph_Stream;
    static PyTypeObject* type() { return &wrpPye_tyds_StreamWrapper; }
    // Own host only.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build Stream from '%s'";
};

bool wrpPye_is_not_valid_stream(std::string& message);

// Test control: the largest count one Read or Write is given (2147483647 unless a test lowers it to
// show the chunking of large transfers without gigabyte buffers; values below 1 count as 1).
extern "C" __attribute__((visibility("default"))) int32_t wrpPye_tstc_stream_chunk_limit;

PYE_UNTYPED_CAST_HOOK_DECLS(stream)

// "O&" converter of stream parameters: None, a _StreamWrapper, a CLR object that is a stream, or an
// io.RawIOBase, io.BufferedIOBase or orvane.streamora.BufferStream instance (code 2, borrowed).
int wrpPye_conv_py_to_clr_stream(PyObject* object, void* out);
