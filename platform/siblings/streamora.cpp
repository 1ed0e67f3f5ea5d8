// orvane.streamora: BufferStream, an in-memory binary stream.

#include <Python.h>

#include <cstring>
#include <new>
#include <string>

#include "sibling_common.h"

namespace {

const char kPackage[] = "orvane.streamora";

struct BufferStreamObject {
    // clang-format off
    PyObject_HEAD
    std::string* data;  // null once closed
    // clang-format on
    Py_ssize_t position;  // may lie past the end; a write there fills the gap with zeros
};

PyTypeObject g_buffer_stream_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

BufferStreamObject* as_stream(PyObject* self) { return reinterpret_cast<BufferStreamObject*>(self); }

Py_ssize_t length_of(BufferStreamObject* s) { return static_cast<Py_ssize_t>(s->data->size()); }

bool check_open(BufferStreamObject* s) {
    if (s->data != nullptr)
        return true;
    PyErr_SetString(PyExc_ValueError, "I/O operation on closed file.");
    return false;
}

// A size argument: None or a negative number means "no limit" (-1). 0, or -1 with an error set.
int read_size(PyObject* object, Py_ssize_t* out) {
    if (object == nullptr || object == Py_None) {
        *out = -1;
        return 0;
    }
    if (!PyIndex_Check(object)) {
        PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%s'", Py_TYPE(object)->tp_name);
        return -1;
    }
    Py_ssize_t value = PyNumber_AsSsize_t(object, PyExc_OverflowError);
    if (value == -1 && PyErr_Occurred())
        return -1;
    *out = value < 0 ? -1 : value;
    return 0;
}

Py_ssize_t available(BufferStreamObject* s) {
    Py_ssize_t rest = length_of(s) - s->position;
    return rest > 0 ? rest : 0;
}

PyObject* take(BufferStreamObject* s, Py_ssize_t count) {
    PyObject* result = PyBytes_FromStringAndSize(s->data->data() + (count > 0 ? s->position : 0), count);
    if (result != nullptr)
        s->position += count;
    return result;
}

// Bytes up to and including the next newline, at most `limit` (-1: no limit).
Py_ssize_t line_length(BufferStreamObject* s, Py_ssize_t limit) {
    Py_ssize_t count = available(s);
    if (limit >= 0 && limit < count)
        count = limit;
    if (count == 0)
        return 0;
    const char* start = s->data->data() + s->position;
    const void* newline = std::memchr(start, '\n', static_cast<size_t>(count));
    return newline != nullptr ? static_cast<const char*>(newline) - start + 1 : count;
}

PyObject* stream_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr)
        return nullptr;
    as_stream(self)->data = new (std::nothrow) std::string();
    as_stream(self)->position = 0;
    if (as_stream(self)->data == nullptr) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    return self;
}

int stream_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"initial_bytes", nullptr};
    PyObject* initial = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O:BufferStream", const_cast<char**>(keywords), &initial))
        return -1;
    BufferStreamObject* s = as_stream(self);
    if (!check_open(s))
        return -1;
    std::string content;
    if (initial != nullptr && initial != Py_None) {
        Py_buffer view;
        if (PyObject_GetBuffer(initial, &view, PyBUF_SIMPLE) < 0)
            return -1;
        try {
            content.assign(static_cast<const char*>(view.buf), static_cast<size_t>(view.len));
        } catch (const std::bad_alloc&) {
            PyBuffer_Release(&view);
            PyErr_NoMemory();
            return -1;
        }
        PyBuffer_Release(&view);
    }
    s->data->swap(content);
    s->position = 0;
    return 0;
}

void stream_dealloc(PyObject* self) {
    delete as_stream(self)->data;
    Py_TYPE(self)->tp_free(self);
}

PyObject* stream_read(PyObject* self, PyObject* args) {
    PyObject* size_arg = nullptr;
    Py_ssize_t size;
    BufferStreamObject* s = as_stream(self);
    if (!PyArg_ParseTuple(args, "|O:read", &size_arg) || read_size(size_arg, &size) < 0 || !check_open(s))
        return nullptr;
    Py_ssize_t count = available(s);
    if (size >= 0 && size < count)
        count = size;
    return take(s, count);
}

PyObject* stream_readinto(PyObject* self, PyObject* target) {
    BufferStreamObject* s = as_stream(self);
    if (!check_open(s))
        return nullptr;
    Py_buffer view;
    if (PyObject_GetBuffer(target, &view, PyBUF_WRITABLE) < 0) {
        if (PyErr_ExceptionMatches(PyExc_BufferError) || PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "readinto() argument must be read-write bytes-like object, not %s",
                         Py_TYPE(target)->tp_name);
        }
        return nullptr;
    }
    Py_ssize_t count = available(s);
    if (view.len < count)
        count = view.len;
    if (count > 0)
        std::memcpy(view.buf, s->data->data() + s->position, static_cast<size_t>(count));
    s->position += count;
    PyBuffer_Release(&view);
    return PyLong_FromSsize_t(count);
}

PyObject* stream_readline(PyObject* self, PyObject* args) {
    PyObject* size_arg = nullptr;
    Py_ssize_t size;
    BufferStreamObject* s = as_stream(self);
    if (!PyArg_ParseTuple(args, "|O:readline", &size_arg) || read_size(size_arg, &size) < 0 || !check_open(s))
        return nullptr;
    return take(s, line_length(s, size));
}

PyObject* stream_readlines(PyObject* self, PyObject* args) {
    PyObject* hint_arg = nullptr;
    Py_ssize_t hint;
    BufferStreamObject* s = as_stream(self);
    if (!PyArg_ParseTuple(args, "|O:readlines", &hint_arg) || read_size(hint_arg, &hint) < 0 || !check_open(s))
        return nullptr;
    PyObject* lines = PyList_New(0);
    if (lines == nullptr)
        return nullptr;
    Py_ssize_t total = 0;
    for (Py_ssize_t n; (n = line_length(s, -1)) > 0;) {
        PyObject* line = take(s, n);
        if (line == nullptr || PyList_Append(lines, line) < 0) {
            Py_XDECREF(line);
            Py_DECREF(lines);
            return nullptr;
        }
        Py_DECREF(line);
        total += n;
        if (hint > 0 && total >= hint)
            break;
    }
    return lines;
}

// Writes `count` bytes at the position, filling a gap past the end with zeros.
int write_bytes(BufferStreamObject* s, const char* bytes, Py_ssize_t count) {
    if (count == 0)
        return 0;
    if (s->position > PY_SSIZE_T_MAX - count) {
        PyErr_SetString(PyExc_OverflowError, "new position too large");
        return -1;
    }
    try {
        size_t end = static_cast<size_t>(s->position + count);
        if (s->data->size() < end)
            s->data->resize(end, '\0');
        std::memcpy(&(*s->data)[static_cast<size_t>(s->position)], bytes, static_cast<size_t>(count));
    } catch (const std::exception&) {
        PyErr_NoMemory();
        return -1;
    }
    s->position += count;
    return 0;
}

PyObject* stream_write(PyObject* self, PyObject* source) {
    BufferStreamObject* s = as_stream(self);
    if (!check_open(s))
        return nullptr;
    Py_buffer view;
    if (PyObject_GetBuffer(source, &view, PyBUF_SIMPLE) < 0)
        return nullptr;
    int status = write_bytes(s, static_cast<const char*>(view.buf), view.len);
    Py_ssize_t count = view.len;
    PyBuffer_Release(&view);
    return status < 0 ? nullptr : PyLong_FromSsize_t(count);
}

PyObject* stream_writelines(PyObject* self, PyObject* lines) {
    if (!check_open(as_stream(self)))
        return nullptr;
    PyObject* iterator = PyObject_GetIter(lines);
    if (iterator == nullptr)
        return nullptr;
    PyObject* line;
    while ((line = PyIter_Next(iterator)) != nullptr) {
        PyObject* written = stream_write(self, line);
        Py_DECREF(line);
        if (written == nullptr) {
            Py_DECREF(iterator);
            return nullptr;
        }
        Py_DECREF(written);
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* stream_seek(PyObject* self, PyObject* args) {
    Py_ssize_t offset;
    int whence = 0;
    BufferStreamObject* s = as_stream(self);
    if (!PyArg_ParseTuple(args, "n|i:seek", &offset, &whence) || !check_open(s))
        return nullptr;
    Py_ssize_t base;
    switch (whence) {
    case 0:
        if (offset < 0) {
            PyErr_Format(PyExc_ValueError, "negative seek value %zd", offset);
            return nullptr;
        }
        base = 0;
        break;
    case 1: base = s->position; break;
    case 2: base = length_of(s); break;
    default:
        PyErr_Format(PyExc_ValueError, "invalid whence (%d, should be 0, 1 or 2)", whence);
        return nullptr;
    }
    if (offset > 0 && base > PY_SSIZE_T_MAX - offset) {
        PyErr_SetString(PyExc_OverflowError, "new position too large");
        return nullptr;
    }
    Py_ssize_t position = base + offset;
    s->position = position < 0 ? 0 : position;
    return PyLong_FromSsize_t(s->position);
}

PyObject* stream_tell(PyObject* self, PyObject*) {
    BufferStreamObject* s = as_stream(self);
    return check_open(s) ? PyLong_FromSsize_t(s->position) : nullptr;
}

PyObject* stream_truncate(PyObject* self, PyObject* args) {
    PyObject* size_arg = Py_None;
    BufferStreamObject* s = as_stream(self);
    if (!PyArg_ParseTuple(args, "|O:truncate", &size_arg) || !check_open(s))
        return nullptr;
    Py_ssize_t size = s->position;
    if (size_arg != Py_None) {
        if (!PyIndex_Check(size_arg)) {
            PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%s'", Py_TYPE(size_arg)->tp_name);
            return nullptr;
        }
        size = PyNumber_AsSsize_t(size_arg, PyExc_OverflowError);
        if (size == -1 && PyErr_Occurred())
            return nullptr;
        if (size < 0) {
            PyErr_Format(PyExc_ValueError, "negative size value %zd", size);
            return nullptr;
        }
    }
    if (size < length_of(s))
        s->data->resize(static_cast<size_t>(size));
    return PyLong_FromSsize_t(size);
}

PyObject* stream_flush(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self)))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* stream_close(PyObject* self, PyObject*) {
    BufferStreamObject* s = as_stream(self);
    delete s->data;
    s->data = nullptr;
    Py_RETURN_NONE;
}

PyObject* stream_true_when_open(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self)))
        return nullptr;
    Py_RETURN_TRUE;
}

PyObject* stream_getvalue(PyObject* self, PyObject*) {
    BufferStreamObject* s = as_stream(self);
    if (!check_open(s))
        return nullptr;
    return PyBytes_FromStringAndSize(s->data->data(), length_of(s));
}

PyObject* stream_enter(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self)))
        return nullptr;
    Py_INCREF(self);
    return self;
}

PyObject* stream_exit(PyObject* self, PyObject*) { return stream_close(self, nullptr); }

PyObject* stream_iter(PyObject* self) { return stream_enter(self, nullptr); }

PyObject* stream_next(PyObject* self) {
    BufferStreamObject* s = as_stream(self);
    if (!check_open(s))
        return nullptr;
    Py_ssize_t n = line_length(s, -1);
    return n == 0 ? nullptr : take(s, n);
}

PyObject* stream_get_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->data == nullptr); }

PyMethodDef g_methods[] = {
    {"read", stream_read, METH_VARARGS, "read(size=-1) -> bytes: at most size bytes, all to the end when omitted."},
    {"readinto", stream_readinto, METH_O, "readinto(buffer) -> int: fills a writable buffer, returns the count."},
    {"readline", stream_readline, METH_VARARGS, "readline(size=-1) -> bytes: the next line, with its newline."},
    {"readlines", stream_readlines, METH_VARARGS, "readlines(hint=-1) -> list of the remaining lines."},
    {"write", stream_write, METH_O, "write(data) -> int: writes a bytes-like object at the position."},
    {"writelines", stream_writelines, METH_O, "writelines(lines): writes each bytes-like object in turn."},
    {"seek", stream_seek, METH_VARARGS,
     "seek(offset, whence=0) -> int: moves from the start (0), the position (1) or the end (2)."},
    {"tell", stream_tell, METH_NOARGS, "tell() -> int: the position."},
    {"truncate", stream_truncate, METH_VARARGS, "truncate(size=None) -> int: cuts at size (the position)."},
    {"flush", stream_flush, METH_NOARGS, "flush(): nothing to flush in memory."},
    {"close", stream_close, METH_NOARGS, "close(): releases the buffer; later operations raise ValueError."},
    {"readable", stream_true_when_open, METH_NOARGS, "readable() -> True."},
    {"writable", stream_true_when_open, METH_NOARGS, "writable() -> True."},
    {"seekable", stream_true_when_open, METH_NOARGS, "seekable() -> True."},
    {"getvalue", stream_getvalue, METH_NOARGS, "getvalue() -> bytes: the whole content."},
    {"__enter__", stream_enter, METH_NOARGS, nullptr},
    {"__exit__", stream_exit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef g_getset[] = {
    {const_cast<char*>("closed"), stream_get_closed, nullptr, const_cast<char*>("True once closed."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kPackage, "Streams of the orvane packages.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_streamora() {
    if (sibling::import_refused(kPackage))
        return nullptr;
    PyTypeObject& t = g_buffer_stream_type;
    t.tp_name = "orvane.streamora.BufferStream";
    t.tp_doc = "BufferStream(initial_bytes=b'')\n\nA binary stream over a growable in-memory buffer.";
    t.tp_basicsize = sizeof(BufferStreamObject);
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    t.tp_new = stream_new;
    t.tp_init = stream_init;
    t.tp_dealloc = stream_dealloc;
    t.tp_iter = stream_iter;
    t.tp_iternext = stream_next;
    t.tp_methods = g_methods;
    t.tp_getset = g_getset;
    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr)
        return nullptr;
    if (sibling::add_version_attributes(module, kPackage, "23.2.0.0", "22.6.0.0") < 0 ||
        sibling::add_type(module, &g_buffer_stream_type) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
