#include "py_list_callbacks.h"

#include "py_intern_id.h"
#include "py_kind_protocols.h"
#include "py_variant_convert.h"

extern "C" {

int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* out) {
    PyObject* item = PyList_GetItem(list, index);  // borrowed; IndexError outside 0 <= index < length
    if (item == nullptr)
        return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
    return fn_conv_py_variant_to_clr_variant(item, out) == 1 ? 0 : -1;
}

int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* item) {
    // PyList_SetItem takes the item's reference on success and releases it on failure.
    if (PyList_SetItem(list, index, item) == 0)
        return 0;
    return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
}

int32_t fn_clbk_olist_add(PyObject* list, PyObject* item) {
    const int appended = PyList_Append(list, item);
    Py_DECREF(item);
    if (appended < 0)
        return -1;
    int32_t length = 0;
    if (!fn_count_arg_to_int32(PyList_GET_SIZE(list), &length))
        return -1;
    return length;
}

int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* item) {
    const int inserted = PyList_Insert(list, index, item);
    Py_DECREF(item);
    if (inserted == 0)
        return 0;
    return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
}

int32_t fn_clbk_olist_remove(PyObject* list, PyObject* item) {
    PyObject* result = PyObject_CallMethodObjArgs(list, PyWrpIdList_Remove, item, nullptr);
    Py_DECREF(item);
    if (result == nullptr)
        return -1;
    Py_DECREF(result);
    return 0;
}

int32_t fn_clbk_olist_contains(PyObject* list, PyObject* item) {
    PyObject* result = PyObject_CallMethodObjArgs(list, PyWrpIdList_Index, item, nullptr);
    Py_DECREF(item);
    if (result != nullptr) {
        Py_DECREF(result);
        return 1;
    }
    if (PyErr_ExceptionMatches(PyExc_ValueError)) {
        PyErr_Clear();
        return 0;
    }
    return -1;
}

int32_t fn_clbk_olist_index_of(PyObject* list, PyObject* item) {
    PyObject* result = PyObject_CallMethodObjArgs(list, PyWrpIdList_Index, item, nullptr);
    Py_DECREF(item);
    if (result == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            return -1;
        }
        return -2;
    }
    const Py_ssize_t index = PyNumber_AsSsize_t(result, PyExc_IndexError);
    Py_DECREF(result);
    if (index == -1 && PyErr_Occurred())
        return -2;
    if (is_clong_value_out_of_clr_range<IndexSubjTrait, Py_ssize_t, int32_t>(index, PyExc_IndexError))
        return -2;
    return static_cast<int32_t>(index);
}

void fn_clbk_olist_set_fast_item(PyObject** slots, int32_t index, PyObject* item) { slots[index] = item; }

}  // extern "C"
