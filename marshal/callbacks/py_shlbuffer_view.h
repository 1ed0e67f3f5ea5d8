#pragma once
// _ShlBufferView of the _interop module: a Python buffer over a block of memory, through which the
// raw I/O callbacks lend a CLR byte block to a file object's "readinto" and "write" for the length of
// one call. A view can be revoked: from then on every buffer request raises, so a view that the file
// object kept past the call cannot reach the block.

#include <Python.h>

#include <cstdint>

struct PyShlBufferView {
    // clang-format off
    PyObject_HEAD
    void* buf;
    // clang-format on
    int64_t len;
    int32_t readonly;
    // Own additions: set once the lending call returned; the block, when the view owns it (freed
    // with the view, after every buffer taken from it was released).
    int32_t revoked;
    void* owned;
};

extern PyTypeObject wrpPye_tyds_ShlBufferView;

// A new view over `data` (not owned, not copied), or NULL with the allocation error pending.
PyObject* fn_create_shlbuffer_view(void* data, long length, int readonly);

// A new view over a block of `length` bytes that the view owns (zeroed), or NULL with the error
// pending (MemoryError for a block that cannot be allocated).
PyObject* fn_create_owned_shlbuffer_view(int64_t length, int readonly);

// Revokes the view: every later buffer request raises ValueError. Buffers already taken stay valid
// memory (the view lives as long as they do).
void fn_revoke_shlbuffer_view(PyObject* view);

// bf_getbuffer: a one-dimensional contiguous buffer of unsigned bytes holding a reference to the view.
int wrpPye_tybm_bf_getbuffer(PyObject* view, Py_buffer* request, int flags);
