#include "py_collection_callbacks.h"

#include "py_collector_hold.h"
#include "py_intern_id.h"
#include "py_kind_protocols.h"

namespace {

// An Int32 length, or -1 with the error pending.
int32_t int32_length(Py_ssize_t length) {
    if (length < 0)
        return -1;
    int32_t result = 0;
    if (!fn_count_arg_to_int32(length, &result))
        return -1;
    return result;
}

// The slot array of a new list; an empty list has none, and gets an address that is never written.
PyObject** slots_of(PyObject* list) {
    static PyObject* no_slots[1] = {nullptr};
    PyObject** slots = reinterpret_cast<PyListObject*>(list)->ob_item;
    return slots != nullptr ? slots : no_slots;
}

PyObject** create_fast_list(Py_ssize_t count, PyObject** out_list) {
    PyObject* list = PyList_New(count);
    *out_list = list;
    if (list == nullptr)
        return nullptr;
    fn_collector_hold_note_list(count);
    return slots_of(list);
}

}  // namespace

extern "C" {

int32_t fn_clbk_ucol_list_length(PyObject* list) { return int32_length(PyList_Size(list)); }
int64_t fn_clbk_ucol_list_longlength(PyObject* list) { return PyList_Size(list); }
int32_t fn_clbk_ucol_sequence_length(PyObject* sequence) { return int32_length(PySequence_Size(sequence)); }
int64_t fn_clbk_ucol_sequence_longlength(PyObject* sequence) { return PySequence_Size(sequence); }
int32_t fn_clbk_ucol_object_length(PyObject* object) { return int32_length(PyObject_Size(object)); }

int32_t fn_clbk_ucol_remove_at(PyObject* object, int32_t index) {
    PyObject* position = PyLong_FromLong(index);
    if (position == nullptr)
        return -1;
    PyObject* popped = PyObject_CallMethodObjArgs(object, PyWrpIdList_Pop, position, nullptr);
    Py_DECREF(position);
    if (popped == nullptr)
        return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
    Py_DECREF(popped);
    return 0;
}

int32_t fn_clbk_ucol_clear(PyObject* object) {
    PyObject* result = PyObject_CallMethodObjArgs(object, PyWrpIdList_Clear, nullptr);
    if (result == nullptr)
        return -1;
    Py_DECREF(result);
    return 0;
}

PyObject* fn_clbk_ucol_get_enumerator(PyObject* object) {
    PyObject* iterator = PyObject_GetIter(object);
    if (iterator == nullptr && PyErr_Occurred())
        return nullptr;
    if (iterator != nullptr) {
        iternextfunc next = Py_TYPE(iterator)->tp_iternext;
        if (next != nullptr && next != &_PyObject_NextNotImplemented)
            return iterator;
        Py_DECREF(iterator);
    }
    PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(object)->tp_name);
    return nullptr;
}

PyObject** fn_clbk_ucol_create_fast_list(int32_t count, PyObject** out_list) {
    return create_fast_list(count, out_list);
}

PyObject** fn_clbk_ucol_create_fast_longlist(int64_t count, PyObject** out_list) {
    if (count > PY_SSIZE_T_MAX) {
        *out_list = nullptr;
        PyErr_NoMemory();
        return nullptr;
    }
    return create_fast_list(static_cast<Py_ssize_t>(count), out_list);
}

int32_t fn_clbk_ucol_get_unicode_bytes(PyObject* text, PyObject** keep, int32_t* length, const char16_t** data) {
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(text)->tp_name);
        return 0;
    }
    if (PyUnicode_READY(text) < 0) {
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    PyObject* encoded = PyUnicode_AsUTF16String(text);
    if (encoded == nullptr) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        return 0;
    }
    if (!PyBytes_Check(encoded)) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'",
                     Py_TYPE(encoded)->tp_name);
        Py_DECREF(encoded);
        return 0;
    }
    int32_t units = 0;
    if (!fn_count_arg_to_int32((PyBytes_GET_SIZE(encoded) - 2) / 2, &units)) {
        Py_DECREF(encoded);
        return 0;
    }
    *length = units;
    *keep = encoded;
    *data = reinterpret_cast<const char16_t*>(PyBytes_AS_STRING(encoded) + 2);
    return 1;
}

}  // extern "C"
