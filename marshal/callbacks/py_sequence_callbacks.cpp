#include "py_sequence_callbacks.h"

#include "py_kind_protocols.h"
#include "py_variant_convert.h"

namespace {

// The last item of code 1 or 2 that only this callback held: its wrapper owns the handle the CLR
// side is reading, so it lives until the next item is read.
PyObject* g_parked_item = nullptr;

void park(PyObject* item) {
    PyObject* previous = g_parked_item;
    g_parked_item = item;
    Py_XDECREF(previous);
}

// Item i of the sequence, or null with the error pending (IndexError "item is null" when the
// sequence gave none without one).
PyObject* item_at(PyObject* sequence, Py_ssize_t i) {
    PyObject* element = PySequence_GetItem(sequence, i);
    if (element == nullptr && !PyErr_Occurred())
        PyErr_SetString(PyExc_IndexError, "item is null");
    return element;
}

}  // namespace

extern "C" {

int32_t fn_clbk_oseq_get_item(PyObject* sequence, int32_t index, VariantArg* out) {
    park(nullptr);
    PyObject* item = PySequence_GetItem(sequence, index);
    if (item == nullptr)
        return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
    if (fn_conv_py_variant_to_clr_variant(item, out) != 1) {
        Py_DECREF(item);
        return -1;
    }
    if (out->m_code == 1 || out->m_code == 2) {
        if (Py_REFCNT(item) > 1)
            Py_DECREF(item);
        else
            park(item);
    }
    return 0;
}

int32_t fn_clbk_oseq_contains(PyObject* sequence, PyObject* item) {
    int32_t result = 0;
    for (Py_ssize_t i = 0;; ++i) {
        const Py_ssize_t length = PySequence_Size(sequence);
        if (length < 0) {
            result = -1;
            break;
        }
        if (i >= length)
            break;
        PyObject* element = item_at(sequence, i);
        if (element == nullptr) {
            result = -1;
            break;
        }
        const int equal = PyObject_RichCompareBool(element, item, Py_EQ);
        Py_DECREF(element);
        if (equal != 0) {
            result = equal > 0 ? 1 : -1;
            break;
        }
    }
    Py_DECREF(item);
    return result;
}

int32_t fn_clbk_oseq_index_of(PyObject* sequence, PyObject* item) {
    const Py_ssize_t length = PySequence_Size(sequence);
    int32_t result = -1;
    if (length < 0)
        result = -2;
    for (Py_ssize_t i = 0; i < length; ++i) {
        PyObject* element = item_at(sequence, i);
        if (element == nullptr) {
            result = -2;
            break;
        }
        const int equal = PyObject_RichCompareBool(element, item, Py_EQ);
        Py_DECREF(element);
        if (equal < 0) {
            result = -2;
            break;
        }
        if (equal > 0) {
            result = is_clong_value_out_of_clr_range<IndexSubjTrait, Py_ssize_t, int32_t>(i, PyExc_IndexError)
                         ? -2
                         : static_cast<int32_t>(i);
            break;
        }
    }
    Py_DECREF(item);
    return result;
}

}  // extern "C"
