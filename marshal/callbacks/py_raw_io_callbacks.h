#pragma once
// Rawio table: a Python file object (io.RawIOBase, io.BufferedIOBase, orvane.streamora.BufferStream)
// used as a CLR stream. The file is borrowed. The transfer callbacks lend the CLR bytes to the file's
// "write" and "readinto" through a _ShlBufferView that is revoked when the method returns, and
// refuse a count the method returns outside 0 ... the requested count (OSError).

#include <Python.h>

#include <cstdint>

extern "C" {
// write(view of count bytes): the count written (None: 0), or -1 with the error pending.
int32_t fn_clbk_rawio_write(PyObject* file, const void* data, int32_t count);
// The low 8 bits of `value` as one byte, as fn_clbk_rawio_write.
int32_t fn_clbk_rawio_write_byte(PyObject* file, int32_t value);
// readinto(view of count bytes): the count read (0 at the end; None: 0), or -1 with the error pending.
int32_t fn_clbk_rawio_read(PyObject* file, void* buffer, int32_t count);
// One byte: 0 to 255, -1 at the end, -2 with the error pending (OSError when readinto gives None).
int32_t fn_clbk_rawio_readbyte(PyObject* file);
// seek(offset, origin): the new position, or -1.
int64_t fn_clbk_rawio_seek(PyObject* file, int64_t offset, int32_t origin);
// flush(): 0, or -1.
int32_t fn_clbk_rawio_flush(PyObject* file);
// close(); its exception is reported as unraisable; a pending exception is kept as it was.
void fn_clbk_rawio_close(PyObject* file);
// 1 yes, 0 no or closed, -1 with the error pending.
int32_t fn_clbk_rawio_readable(PyObject* file);
int32_t fn_clbk_rawio_writable(PyObject* file);
int32_t fn_clbk_rawio_seekable(PyObject* file);
// tell(): the position, or -1.
int64_t fn_clbk_rawio_tell(PyObject* file);
// The length by seeking to the end and back: -1 error, -2 not seekable, -3 closed (no error for those).
int64_t fn_clbk_rawio_length(PyObject* file);
}
