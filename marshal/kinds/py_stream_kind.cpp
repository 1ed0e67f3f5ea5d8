/*
 * Gives a CLR stream the methods of a Python binary file by turning them into host calls on the
 * object's handle. Reads go through read_chunk and writes through write_all, which cut transfers
 * to an Int32 count; read_all and read_line build bytes objects on top of read_chunk. A host call
 * reports failure as a pending Python error, so its result counts for nothing until PyErr_Occurred
 * has been checked. close() and __exit__ set m_closed, the flag check_open tests. The converter
 * near the end also accepts Python binary file objects where a CLR stream is expected.
 */
#include "py_stream_kind.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "object_host.h"
#include "py_disposable_kind.h"
#include "py_exception_chaining.h"
#include "py_index_limits.h"
#include "py_intern_id.h"
#include "py_siblings.h"

int32_t wrpPye_tstc_stream_chunk_limit = std::numeric_limits<int32_t>::max();

namespace {

// Serves both as the "no limit" value of read_line and as the ceiling at which buffer growth
// saturates.
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
constexpr char kBufferTooLarge[] = "unbounded read returned more bytes than a Python bytes buffer can hold";

const PyHost_ph_Stream& host() { return PyHost_ph_Stream::get_instance(); }
PyShStreamObject* as_stream(PyObject* self) { return reinterpret_cast<PyShStreamObject*>(self); }
void* handle_of(PyObject* self) { return as_stream(self)->m_handle; }

// The floor of 1 keeps the loops moving: with a chunk of 0, write_all would never advance and a
// read would look like the end of the stream.
Py_ssize_t chunk_limit() { return std::max<int32_t>(wrpPye_tstc_stream_chunk_limit, 1); }

// The closed check of every operation: false with ValueError when the object is closed.
bool check_open(PyObject* self) {
    // The flag belongs to this Python object, so a CLR stream closed by other means still passes
    // here.
    if (as_stream(self)->m_closed == 0)
        return true;
    PyErr_SetString(PyExc_ValueError, "I/O operation on closed stream");
    return false;
}

// Line reading gives back what it read past the newline, so it needs a seekable stream.
bool check_seekable(PyObject* self) {
    const bool seekable = host().CanSeek(handle_of(self));
    // The error is tested before the answer, because the bool means nothing when CanSeek threw.
    if (PyErr_Occurred()) {
        PyShlErr_ChainFormat(PyExc_TypeError,
                             "the operation supported only for seekable inner streams. an "
                             "exception was thrown during 'CanSeek' check");
        return false;
    }
    if (!seekable) {
        PyErr_SetString(PyExc_TypeError,
                        "the operation supported only for seekable inner streams. the inner stream is not seekable");
        return false;
    }
    return true;
}

// The optional size argument of read, readline, readlines and truncate: absent or None leave *out.
bool optional_size(PyObject* args, const char* name, Py_ssize_t* out, bool* given = nullptr) {
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(count, name, 0, 1))
        return false;
    // Lets truncate tell an explicit 0 from no size, since *out is 0 in both cases.
    if (given != nullptr)
        *given = count == 1 && PyTuple_GET_ITEM(args, 0) != Py_None;
    return count == 0 || fn_conv_py_optional_to_ssize_t(args, out);
}

// The growth of a full buffer holding `total` bytes: 4096 up to 8192, then tripling up to 65536,
// then an eighth but at least 65536; the new size saturates at the largest count.
int64_t grown_size(int64_t total) {
    // Starting from 1024 the sizes run 1024, 5120, 9216, 27648, 82944, 148480. The eighth takes
    // over from the 65536 minimum once total passes 524288.
    int64_t growth;
    if (total <= 8192)
        growth = 4096;
    else if (total <= 65536)
        growth = 2 * total;
    else
        growth = std::max<int64_t>(total / 8, 65536);
    // Compares by subtraction, because total + growth could overflow before it was tested.
    return total > kUnbounded - growth ? kUnbounded : total + growth;
}

char* storage(PyObject* bytes) { return PyBytes_AS_STRING(bytes); }

// One Read into `at` of at most `count` bytes (cut to the chunk limit): the count read, or -1 with
// the error pending.
int64_t read_chunk(PyObject* self, char* at, int64_t count) {
    const auto chunk = static_cast<int32_t>(std::min<int64_t>(count, chunk_limit()));
    const int32_t got = host().Read(handle_of(self), at, chunk);
    if (PyErr_Occurred())
        return -1;
    // Callers add the count to their position and use it to cut the buffer, so a count outside 0
    // to chunk would break their arithmetic. A return of 0 is valid and means the end of the
    // stream, or that 0 bytes were asked for.
    if (got < 0 || got > chunk) {
        PyErr_Format(PyExc_OSError, "the CLR stream read %d bytes when asked for %d", static_cast<int>(got),
                     static_cast<int>(chunk));
        return -1;
    }
    return got;
}

// Cuts `bytes` to `size` (a resize only when it is larger); NULL with the error on failure.
PyObject* cut(PyObject* bytes, int64_t size) {
    // When _PyBytes_Resize fails it releases the object itself, so there is nothing left to
    // decref. Callers hand over their reference and use the returned one.
    if (PyBytes_GET_SIZE(bytes) != size && _PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(size)) < 0)
        return nullptr;
    return bytes;
}

// Reads to the end (n < 0) or exactly n bytes, or up to the end.
PyObject* read_all(PyObject* self, int64_t n) {
    // Called with a negative n or one above the chunk limit, so a bounded n is at least 2 here. A
    // bounded read gets its whole buffer at once and never grows it.
    const bool to_end = n < 0;
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, to_end ? 1024 : static_cast<Py_ssize_t>(n));
    if (bytes == nullptr)
        return nullptr;
    int64_t total = 0;
    for (;;) {
        const int64_t size = PyBytes_GET_SIZE(bytes);
        // The address is taken afresh on each pass because a resize may move the bytes object.
        const int64_t got = read_chunk(self, storage(bytes) + total, (to_end ? size : n) - total);
        if (got < 0) {
            Py_DECREF(bytes);
            return nullptr;
        }
        // A Read of 0 bytes is what ends the stream; a short one just leads to another. A stream
        // of exactly 1024 bytes fills the first buffer, which grows to 5120 so that a second Read
        // can return 0, and the result is then cut back to 1024.
        if (got == 0)
            break;
        total += got;
        if (!to_end && total == n)
            break;
        if (total < size)
            continue;
        // Full: only reading to the end grows the buffer.
        if (total == kUnbounded) {
            Py_DECREF(bytes);
            PyErr_SetString(PyExc_OverflowError, kBufferTooLarge);
            return nullptr;
        }
        // Resizing in place is allowed because no other code holds this bytes object yet. On
        // failure it has already been released.
        if (_PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(grown_size(total))) < 0)
            return nullptr;
    }
    return cut(bytes, total);
}

// Reads one line of at most `limit` bytes (no limit for a negative one); bytes read past the newline
// are given back with a relative Seek.
PyObject* read_line(PyObject* self, int64_t limit) {
    // The buffer never grows past the limit, so a Read cannot ask for bytes beyond it. With a
    // limit of 3000 it starts at 1024 and then grows to 3000, not 5120. A limit of 0 makes one
    // Read of 0 bytes and returns empty bytes.
    const bool bounded = limit >= 0 && limit != kUnbounded;
    const int64_t cap = bounded ? limit : kUnbounded;
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(bounded ? std::min<int64_t>(limit, 1024) : 1024));
    if (bytes == nullptr)
        return nullptr;
    int64_t pos = 0;
    for (;;) {
        const int64_t size = PyBytes_GET_SIZE(bytes);
        const int64_t got = read_chunk(self, storage(bytes) + pos, size - pos);
        if (got < 0) {
            Py_DECREF(bytes);
            return nullptr;
        }
        // At the end of the stream the last line is returned without a newline, or as empty bytes
        // when nothing was left.
        if (got == 0)
            return cut(bytes, pos);
        const int64_t end = pos + got;
        // Searches just the new bytes, as the earlier ones are known to hold no newline.
        const char* found = static_cast<const char*>(std::memchr(storage(bytes) + pos, '\n', static_cast<size_t>(got)));
        if (found != nullptr) {
            const int64_t line = (found - storage(bytes)) + 1;
            if (line < end) {
                // Origin 1 is the current position, and the offset is negative. If one Read gave
                // 10 bytes with the newline at index 3, line is 4 and end is 10, so the stream
                // moves back by 6 and the next read starts right after the newline.
                host().Seek(handle_of(self), line - end, 1);
                if (PyErr_Occurred()) {
                    Py_DECREF(bytes);
                    return nullptr;
                }
            }
            return cut(bytes, line);
        }
        pos = end;
        if (bounded && end == limit)
            return cut(bytes, limit);
        if (end == size) {
            if (end == kUnbounded) {
                Py_DECREF(bytes);
                PyErr_SetString(PyExc_OverflowError, kBufferTooLarge);
                return nullptr;
            }
            // Capping the growth at the limit makes a full buffer coincide with the end == limit
            // test above.
            if (_PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(std::min(grown_size(end), cap))) < 0)
                return nullptr;
        }
    }
}

// Writes the whole buffer in chunks; an empty buffer makes one Write of 0 bytes.
bool write_all(PyObject* self, const char* data, Py_ssize_t length) {
    Py_ssize_t done = 0;
    // With a chunk limit of 4, 10 bytes go out as 4, 4 and 2. If a later Write fails, the chunks
    // before it have already been handed to the stream.
    do {
        const auto chunk = static_cast<int32_t>(std::min<Py_ssize_t>(length - done, chunk_limit()));
        host().Write(handle_of(self), data + done, chunk);
        if (PyErr_Occurred())
            return false;
        done += chunk;
    } while (done < length);
    return true;
}

PyObject* none_or_fail() {
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* bool_or_fail(bool value) {
    if (PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(value ? 1 : 0);
}

PyObject* int_or_fail(int64_t value) {
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLongLong(value);
}

// Shows None as "None" in messages, where its type name would read "NoneType".
const char* type_name_of(PyObject* object) { return object == Py_None ? "None" : Py_TYPE(object)->tp_name; }

// ---- methods ---------------------------------------------------------------------------------

PyObject* stream_close(PyObject* self, PyObject*) {
    // Closing again does nothing, so Close is not repeated through this method.
    if (as_stream(self)->m_closed != 0)
        Py_RETURN_NONE;
    host().Close(handle_of(self));
    // Set before the error is looked at, so the object counts as closed even when Close threw.
    as_stream(self)->m_closed = 1;
    return none_or_fail();
}

// flush, readable, seekable, writable and tell: the host's query of the open stream, its answer as
// None, a bool or an int (or the pending error).
template <auto query>
PyObject* stream_query(PyObject* self, PyObject*) {
    // The query is a template argument, so each method table entry gets its own function.
    if (!check_open(self))
        return nullptr;
    using Answer = decltype((host().*query)(nullptr));
    // decltype does not evaluate the call, so the null handle is never used; it only yields the
    // return type that picks the conversion.
    if constexpr (std::is_void_v<Answer>) {
        (host().*query)(handle_of(self));
        return none_or_fail();
    } else if constexpr (std::is_same_v<Answer, bool>) {
        return bool_or_fail((host().*query)(handle_of(self)));
    } else {
        // The host call runs as the argument, before int_or_fail tests for its error.
        return int_or_fail((host().*query)(handle_of(self)));
    }
}

PyObject* stream_seek(PyObject* self, PyObject* args) {
    Py_ssize_t offset = 0;
    int whence = 0;
    if (!PyArg_ParseTuple(args, "n|i:seek", &offset, &whence))
        return nullptr;
    // Arguments are checked before the closed flag, so a bad whence on a closed stream reports the
    // whence. The values 0, 1 and 2 match the CLR's SeekOrigin Begin, Current and End and are
    // passed on unchanged.
    if (whence < 0 || whence > 2) {
        PyErr_Format(PyExc_ValueError, "invalid whence (%i, should be 0, 1 or 2)", whence);
        return nullptr;
    }
    // A negative offset makes sense relative to the current position or the end, but not to the
    // start.
    if (whence == 0 && offset < 0) {
        PyErr_Format(PyExc_ValueError, "negative seek value %zd", offset);
        return nullptr;
    }
    if (!check_open(self))
        return nullptr;
    return int_or_fail(host().Seek(handle_of(self), offset, whence));
}

PyObject* stream_truncate(PyObject* self, PyObject* args) {
    Py_ssize_t size = 0;
    bool given = false;
    if (!optional_size(args, "truncate", &size, &given))
        return nullptr;
    if (!check_open(self))
        return nullptr;
    // truncate() and truncate(None) pass no_size 1 with size 0, while truncate(0) passes no_size 0
    // with size 0.
    return int_or_fail(host().SetLength(handle_of(self), given ? 0 : 1, given ? size : 0));
}

PyObject* stream_write(PyObject* self, PyObject* data) {
    if (!check_open(self))
        return nullptr;
    Py_buffer view;
    if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) < 0) {
        // Whatever error the buffer request raised is replaced by one TypeError that names the
        // argument's type.
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "write argument must be bytes-like object, not '%s'", type_name_of(data));
        return nullptr;
    }
    if (!PyBuffer_IsContiguous(&view, 'C')) {
        PyBuffer_Release(&view);
        PyErr_Format(PyExc_TypeError, "write argument must be contiguous buffer, not '%s'", type_name_of(data));
        return nullptr;
    }
    const bool done = write_all(self, static_cast<const char*>(view.buf), view.len);
    const Py_ssize_t length = view.len;
    PyBuffer_Release(&view);
    // The result is the full length or an error; a partial count is never returned.
    return done ? PyLong_FromSsize_t(length) : nullptr;
}

PyObject* stream_writelines(PyObject* self, PyObject* lines) {
    if (!check_open(self))
        return nullptr;
    PyObject* iterator = PyObject_GetIter(lines);
    if (iterator == nullptr)
        return nullptr;
    // Lines are written as they come, with no newline added. If a later item is not bytes-like,
    // the lines before it have already been written.
    while (PyObject* line = PyIter_Next(iterator)) {
        PyObject* written = stream_write(self, line);
        Py_DECREF(line);
        if (written == nullptr) {
            Py_DECREF(iterator);
            return nullptr;
        }
        Py_DECREF(written);
    }
    Py_DECREF(iterator);
    // PyIter_Next returns NULL both at the end and on an error, so the pending error decides which
    // it was.
    return none_or_fail();
}

PyObject* stream_readinto(PyObject* self, PyObject* target) {
    if (!check_open(self))
        return nullptr;
    Py_buffer view;
    if (PyObject_GetBuffer(target, &view, PyBUF_WRITABLE) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "readinto argument must be read-write bytes-like object, not '%s'",
                     type_name_of(target));
        return nullptr;
    }
    if (!PyBuffer_IsContiguous(&view, 'C')) {
        PyBuffer_Release(&view);
        PyErr_Format(PyExc_TypeError, "readinto argument must be read-write contiguous buffer, not '%s'",
                     type_name_of(target));
        return nullptr;
    }
    char* data = static_cast<char*>(view.buf);
    Py_ssize_t total = 0;
    for (;;) {
        const Py_ssize_t chunk = std::min<Py_ssize_t>(view.len - total, chunk_limit());
        const int64_t got = read_chunk(self, data + total, chunk);
        if (got < 0) {
            PyBuffer_Release(&view);
            return nullptr;
        }
        total += got;
        // Unlike read_all, a short Read ends the loop here. For a target of 10 bytes and a chunk
        // limit of 4 the requests are 4, 4 and 2; if the second returns 3, the result is 7. An
        // empty target makes one Read of 0 bytes.
        if (got < chunk || total >= view.len)
            break;
    }
    PyBuffer_Release(&view);
    return PyLong_FromSsize_t(total);
}

PyObject* stream_read(PyObject* self, PyObject* args) {
    Py_ssize_t size = -1;
    if (!optional_size(args, "read", &size) || !check_open(self))
        return nullptr;
    // A size within the chunk limit takes a single Read and may return fewer bytes than asked for.
    // Negative and larger sizes loop in read_all until n bytes or the end.
    if (size < 0 || size > chunk_limit())
        return read_all(self, size);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, size);
    if (bytes == nullptr)
        return nullptr;
    const int64_t got = read_chunk(self, storage(bytes), size);
    if (got < 0) {
        Py_DECREF(bytes);
        return nullptr;
    }
    return cut(bytes, got);
}

PyObject* stream_readall(PyObject* self, PyObject*) {
    if (!check_open(self))
        return nullptr;
    return read_all(self, -1);
}

PyObject* stream_readline(PyObject* self, PyObject* args) {
    Py_ssize_t size = -1;
    if (!optional_size(args, "readline", &size) || !check_open(self) || !check_seekable(self))
        return nullptr;
    return read_line(self, size);
}

PyObject* stream_readlines(PyObject* self, PyObject* args) {
    Py_ssize_t hint = -1;
    if (!optional_size(args, "readlines", &hint) || !check_open(self) || !check_seekable(self))
        return nullptr;
    PyObject* list = PyList_New(0);
    if (list == nullptr)
        return nullptr;
    // Without a positive hint, list.extend iterates over this object and so collects lines through
    // stream_iter and stream_iternext.
    if (hint <= 0) {
        PyObject* result = PyObject_CallMethodObjArgs(list, PyWrpIdList_Extend, self, nullptr);
        if (result == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        Py_DECREF(result);
        return list;
    }
    PyObject* iterator = PyObject_GetIter(self);
    if (iterator == nullptr) {
        Py_DECREF(list);
        return nullptr;
    }
    Py_ssize_t total = 0;
    while (PyObject* line = PyIter_Next(iterator)) {
        const int appended = PyList_Append(list, line);
        const Py_ssize_t n = PyBytes_Check(line) ? PyBytes_GET_SIZE(line) : PyObject_Size(line);
        Py_DECREF(line);
        if (appended < 0 || n < 0)
            break;
        // Written as a subtraction so that total + n cannot overflow. The line that reaches the
        // hint is kept: with a hint of 10 and lines of 4 bytes, the third one stops the loop.
        if (n >= hint - total)
            break;
        total += n;
    }
    Py_DECREF(iterator);
    // Catches a failed append, a failed size query and an error from the iterator alike; the
    // partial list is then dropped.
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

PyObject* stream_fileno(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_ValueError, "fileno method is not supported");
    return nullptr;
}

PyObject* stream_isatty(PyObject* self, PyObject*) {
    if (!check_open(self))
        return nullptr;
    Py_RETURN_FALSE;
}

PyObject* stream_exit(PyObject* self, PyObject* args) {
    PyObject* result = wrpPye_bltp_idisposable_exit(self, args);
    // The flag is set whatever the shared exit returned, so a failed exit also leaves the object
    // closed.
    as_stream(self)->m_closed = 1;
    return result;
}

PyObject* stream_iter(PyObject* self) {
    if (!check_open(self) || !check_seekable(self))
        return nullptr;
    // The stream is its own iterator, so iteration shares its position with read and seek.
    Py_INCREF(self);
    return self;
}

PyObject* stream_iternext(PyObject* self) {
    PyObject* line = read_line(self, -1);
    // A blank line still holds its newline, so empty bytes mean the end. NULL without an exception
    // is how tp_iternext ends an iteration.
    if (line != nullptr && PyBytes_GET_SIZE(line) == 0) {
        Py_DECREF(line);
        return nullptr;
    }
    return line;
}

PyObject* stream_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->m_closed != 0); }

PyObject* stream_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = fn_classlike_tp_new<PyUntypedStreamKind>(type, args, kwargs);
    if (object != nullptr)
        as_stream(object)->m_closed = 0;
    return object;
}

}  // namespace

PYE_CLASSLIKE_KIND_STATE(stream, PyUntypedStreamKind, PyHost_ph_Stream)

int wrpPye_conv_py_to_clr_stream(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_classlike_conv_clr_steps<PyUntypedStreamKind>(object, record);
    // A negative result means that the common steps left the object undecided; 0 and above are
    // final answers for the "O&" protocol, where 0 is failure with an error pending.
    if (known >= 0)
        return known;
    struct Candidate {
        const char* module;
        PyObject* name;
    };
    const Candidate candidates[] = {
        {"io", PyWrpIdTypeName_RawIOBase},
        {"io", PyWrpIdTypeName_BufferedIOBase},
        {"orvane.streamora", PyWrpIdTypeName_BufferStream},
    };
    // A failed import ends the conversion, even if a later candidate would have matched. Text
    // files derive from io.TextIOBase, so they match neither io class here.
    for (const Candidate& candidate : candidates) {
        PyObject* type = PyShImport_ImportType(candidate.module, candidate.name);
        if (type == nullptr)
            return 0;
        const int is_instance = PyObject_IsInstance(object, type);
        Py_DECREF(type);
        // The instance check can run Python code, so it may fail with an exception of its own.
        if (is_instance < 0)
            return 0;
        if (is_instance == 1)
            return fn_untyped_conv_adapt(object, record, VARG_PY_OBJECT);
    }
    PyErr_Format(PyExc_TypeError, PyUntypedStreamKind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}

// ---- the type ----------------------------------------------------------------------------------

namespace {

// The null setter makes closed read-only.
PyGetSetDef g_getset[] = {
    {const_cast<char*>("closed"), &stream_closed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// clang-format off
#define PYE_STREAM_METHODS(X, stem)                         \
    X("close", stream_close, METH_NOARGS)                   \
    X("flush", stream_query<&PyHost_ph_Stream::Flush>, METH_NOARGS)                   \
    X("readable", stream_query<&PyHost_ph_Stream::CanRead>, METH_NOARGS)             \
    X("seekable", stream_query<&PyHost_ph_Stream::CanSeek>, METH_NOARGS)             \
    X("writable", stream_query<&PyHost_ph_Stream::CanWrite>, METH_NOARGS)             \
    X("tell", stream_query<&PyHost_ph_Stream::Position>, METH_NOARGS)                     \
    X("seek", stream_seek, METH_VARARGS)                    \
    X("truncate", stream_truncate, METH_VARARGS)            \
    X("write", stream_write, METH_O)                        \
    X("writelines", stream_writelines, METH_O)              \
    X("readline", stream_readline, METH_VARARGS)            \
    X("readlines", stream_readlines, METH_VARARGS)          \
    X("readinto", stream_readinto, METH_O)                  \
    X("read", stream_read, METH_VARARGS)                    \
    X("readall", stream_readall, METH_NOARGS)               \
    X("fileno", stream_fileno, METH_NOARGS)                 \
    X("isatty", stream_isatty, METH_NOARGS)                 \
    X("__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS) \
    X("__exit__", stream_exit, METH_VARARGS)
// tp_basicsize must cover the whole struct, or m_closed would lie beyond the allocated object.
#define PYE_STREAM_SLOTS(X, stem)                           \
    X(type.tp_basicsize, sizeof(PyShStreamObject))          \
    X(type.tp_new, &stream_new)                             \
    X(type.tp_iter, &stream_iter)                           \
    X(type.tp_iternext, &stream_iternext)                   \
    X(type.tp_getset, g_getset)
// clang-format on

PYE_KIND_TYPE(stream, PyUntypedStreamKind, fn_classlike_type_object, wrpPye_tyds_StreamWrapper,
              "orvane.tabrix._lynkfab._interop._StreamWrapper", PYE_STREAM_METHODS, PYE_STREAM_SLOTS)
