#include "py_shlbuffer_view.h"

#include <cstring>

namespace {

PyShlBufferView* as_view(PyObject* object) { return reinterpret_cast<PyShlBufferView*>(object); }

void view_dealloc(PyObject* self) {
    PyMem_Free(as_view(self)->owned);
    Py_TYPE(self)->tp_free(self);
}

PyBufferProcs g_buffer = {};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._lynkfab._interop._ShlBufferView";
    type.tp_basicsize = sizeof(PyShlBufferView);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = &view_dealloc;
    g_buffer.bf_getbuffer = &wrpPye_tybm_bf_getbuffer;
    type.tp_as_buffer = &g_buffer;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_ShlBufferView = make_type();

int wrpPye_tybm_bf_getbuffer(PyObject* view, Py_buffer* request, int flags) {
    PyShlBufferView* self = as_view(view);
    if (self->revoked != 0) {
        PyErr_SetString(PyExc_ValueError, "the buffer view was lent for one call only and is no longer usable");
        request->obj = nullptr;
        return -1;
    }
    return PyBuffer_FillInfo(request, view, self->buf, static_cast<Py_ssize_t>(self->len), self->readonly, flags);
}

PyObject* fn_create_shlbuffer_view(void* data, long length, int readonly) {
    if (!PyType_HasFeature(&wrpPye_tyds_ShlBufferView, Py_TPFLAGS_READY) && PyType_Ready(&wrpPye_tyds_ShlBufferView) < 0)
        return nullptr;
    PyObject* object = PyType_GenericAlloc(&wrpPye_tyds_ShlBufferView, 0);
    if (object == nullptr)
        return nullptr;
    PyShlBufferView* self = as_view(object);
    self->buf = data;
    self->len = length;
    self->readonly = readonly;
    self->revoked = 0;
    self->owned = nullptr;
    return object;
}

PyObject* fn_create_owned_shlbuffer_view(int64_t length, int readonly) {
    void* block = PyMem_Calloc(static_cast<size_t>(length > 0 ? length : 1), 1);
    if (block == nullptr)
        return PyErr_NoMemory();
    PyObject* object = fn_create_shlbuffer_view(block, static_cast<long>(length), readonly);
    if (object == nullptr) {
        PyMem_Free(block);
        return nullptr;
    }
    as_view(object)->owned = block;
    return object;
}

void fn_revoke_shlbuffer_view(PyObject* view) { as_view(view)->revoked = 1; }
