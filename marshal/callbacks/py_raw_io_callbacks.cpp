#include "py_raw_io_callbacks.h"

#include <cstring>

#include "py_bool_convert.h"
#include "py_exception_chaining.h"
#include "py_intern_id.h"
#include "py_long_convert.h"
#include "py_shlbuffer_view.h"

namespace {

constexpr char kClosedCheckFailed[] = "An error occurred while checking if the stream is closed";
constexpr char kLengthFailed[] = "While calculating the length of the stream, an error occurred.";

// The count a "write" or "readinto" answered, checked against what was asked: -1 with the error
// pending for a failed conversion or a count outside 0 ... requested.
int32_t checked_count(PyObject* result, int32_t requested, const char* method) {
    int32_t count = 0;
    if (fn_conv_py_long_to_clr_int32(result, &count) == 0)
        return -1;
    if (count < 0 || count > requested) {
        PyObject* shown = PyNumber_Index(result);
        PyErr_Format(PyExc_OSError, "raw %s() returned invalid length %S (should have been between 0 and %d)",
                     method, shown != nullptr ? shown : result, static_cast<int>(requested));
        Py_XDECREF(shown);
        return -1;
    }
    return count;
}

// Calls `method` of `file` with a view of `count` bytes that the view owns: read-only and filled from
// `data` for "write", writable for "readinto" (its first bytes copied to `data` after the call). The
// view is revoked when the method returns, whatever it did with it. The method's result (a new
// reference), or NULL with the error pending.
PyObject* call_with_view(PyObject* file, PyObject* method, void* data, int32_t count, bool for_write,
                         PyObject** view_out) {
    PyObject* view = fn_create_owned_shlbuffer_view(count, for_write ? 1 : 0);
    if (view == nullptr)
        return nullptr;
    auto* shl = reinterpret_cast<PyShlBufferView*>(view);
    if (for_write && count > 0)
        std::memcpy(shl->buf, data, static_cast<size_t>(count));
    PyObject* result = PyObject_CallMethodObjArgs(file, method, view, nullptr);
    fn_revoke_shlbuffer_view(view);
    *view_out = view;
    return result;
}

int32_t transfer_write(PyObject* file, const void* data, int32_t count) {
    if (count < 0) {
        PyErr_Format(PyExc_ValueError, "negative byte count %d", static_cast<int>(count));
        return -1;
    }
    PyObject* view = nullptr;
    PyObject* result = call_with_view(file, PyWrpIdRawIo_Write, const_cast<void*>(data), count, true, &view);
    Py_XDECREF(view);
    if (result == nullptr)
        return -1;
    const int32_t written = result == Py_None ? 0 : checked_count(result, count, "write");
    Py_DECREF(result);
    return written;
}

// The file's "closed" attribute, exactly a bool: 1 closed, 0 open, -1 with the chained TypeError.
int closed_state(PyObject* file) {
    PyObject* closed = PyObject_GetAttr(file, PyWrpIdRawIo_Closed);
    uint8_t flag = 0;
    const bool read = closed != nullptr && fn_conv_py_bool_to_clr_bool(closed, &flag) != 0;
    Py_XDECREF(closed);
    if (!read) {
        PyShlErr_ChainFormat(PyExc_TypeError, kClosedCheckFailed);
        return -1;
    }
    return flag != 0 ? 1 : 0;
}

int32_t ask(PyObject* file, PyObject* method) {
    const int closed = closed_state(file);
    if (closed != 0)
        return closed < 0 ? -1 : 0;
    PyObject* result = PyObject_CallMethodObjArgs(file, method, nullptr);
    if (result == nullptr)
        return -1;
    uint8_t answer = 0;
    const int converted = fn_conv_py_bool_to_clr_bool(result, &answer);
    Py_DECREF(result);
    if (converted == 0)
        return -1;
    return answer != 0 ? 1 : 0;
}

// A result converted with the Int64 conversion; -1 with the error pending on failure.
int64_t as_int64(PyObject* result) {
    if (result == nullptr)
        return -1;
    int64_t value = 0;
    const int converted = fn_conv_py_long_to_clr_int64(result, &value);
    Py_DECREF(result);
    return converted != 0 ? value : -1;
}

PyObject* call_seek(PyObject* file, int64_t offset, int32_t origin) {
    PyObject* where = PyLong_FromLongLong(offset);
    PyObject* whence = where != nullptr ? PyLong_FromLong(origin) : nullptr;
    PyObject* result = whence != nullptr ? PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, where, whence, nullptr)
                                         : nullptr;
    Py_XDECREF(where);
    Py_XDECREF(whence);
    return result;
}

}  // namespace

extern "C" {

int32_t fn_clbk_rawio_write(PyObject* file, const void* data, int32_t count) {
    return transfer_write(file, data, count);
}

int32_t fn_clbk_rawio_write_byte(PyObject* file, int32_t value) {
    const auto byte = static_cast<unsigned char>(value & 0xFF);
    return transfer_write(file, &byte, 1);
}

int32_t fn_clbk_rawio_read(PyObject* file, void* buffer, int32_t count) {
    if (count < 0) {
        PyErr_Format(PyExc_ValueError, "negative byte count %d", static_cast<int>(count));
        return -1;
    }
    PyObject* view = nullptr;
    PyObject* result = call_with_view(file, PyWrpIdRawIo_ReadInto, buffer, count, false, &view);
    int32_t got = -1;
    if (result != nullptr) {
        got = result == Py_None ? 0 : checked_count(result, count, "readinto");
        Py_DECREF(result);
    }
    if (got > 0)
        std::memcpy(buffer, reinterpret_cast<PyShlBufferView*>(view)->buf, static_cast<size_t>(got));
    Py_XDECREF(view);
    return got;
}

int32_t fn_clbk_rawio_readbyte(PyObject* file) {
    unsigned char byte = 0;
    PyObject* view = nullptr;
    PyObject* result = call_with_view(file, PyWrpIdRawIo_ReadInto, &byte, 1, false, &view);
    int32_t answer = -2;
    if (result == Py_None) {
        PyErr_SetString(PyExc_OSError, "no bytes are available for reading");
    } else if (result != nullptr) {
        const int32_t got = checked_count(result, 1, "readinto");
        if (got == 0)
            answer = -1;
        else if (got == 1)
            answer = *static_cast<unsigned char*>(reinterpret_cast<PyShlBufferView*>(view)->buf);
    }
    Py_XDECREF(result);
    Py_XDECREF(view);
    return answer;
}

int64_t fn_clbk_rawio_seek(PyObject* file, int64_t offset, int32_t origin) {
    return as_int64(call_seek(file, offset, origin));
}

int32_t fn_clbk_rawio_flush(PyObject* file) {
    PyObject* result = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Flush, nullptr);
    if (result == nullptr)
        return -1;
    Py_DECREF(result);
    return 0;
}

void fn_clbk_rawio_close(PyObject* file) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* result = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Close, nullptr);
    if (result == nullptr)
        PyErr_WriteUnraisable(file);
    Py_XDECREF(result);
    PyErr_Restore(type, value, traceback);
}

int32_t fn_clbk_rawio_readable(PyObject* file) { return ask(file, PyWrpIdRawIo_Readable); }
int32_t fn_clbk_rawio_writable(PyObject* file) { return ask(file, PyWrpIdRawIo_Writable); }
int32_t fn_clbk_rawio_seekable(PyObject* file) { return ask(file, PyWrpIdRawIo_Seekable); }

int64_t fn_clbk_rawio_tell(PyObject* file) {
    return as_int64(PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Tell, nullptr));
}

int64_t fn_clbk_rawio_length(PyObject* file) {
    const int closed = closed_state(file);
    if (closed != 0)
        return closed < 0 ? -1 : -3;
    PyObject* seekable = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seekable, nullptr);
    uint8_t can_seek = 0;
    const bool asked = seekable != nullptr && fn_conv_py_bool_to_clr_bool(seekable, &can_seek) != 0;
    Py_XDECREF(seekable);
    if (!asked) {
        PyShlErr_ChainFormat(PyExc_TypeError, kLengthFailed);
        return -1;
    }
    if (can_seek == 0)
        return -2;
    int64_t length = -1;
    PyObject* current = call_seek(file, 0, 1);
    if (current != nullptr) {
        PyObject* end = call_seek(file, 0, 2);
        if (end != nullptr) {
            PyObject* back = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, current, nullptr);
            if (back != nullptr) {
                Py_DECREF(back);
                Py_INCREF(end);
                length = as_int64(end);
            }
            Py_DECREF(end);
        }
        Py_DECREF(current);
    }
    if (PyErr_Occurred()) {
        PyShlErr_ChainFormat(PyExc_TypeError, kLengthFailed);
        return -1;
    }
    return length;
}

}  // extern "C"
