#pragma once
// _IColWrapper: a CLR ICollection as a read-only sized iterable. Its length functions serve every
// untyped list-like wrapper.

#include <Python.h>

#include "py_icol_host.h"

extern PyTypeObject wrpPye_tyds_IColWrapper;

struct PyUntypedIColKind {
    using Host = PyHost_ph_ICol;
    static PyTypeObject* type() { return &wrpPye_tyds_IColWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build List value from '%s'";
};

// "SqLength": the slot (-1 with the error) and the `length` getter.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyClrObject* self);
PyObject* wrpPye_bltp_icol_length(PyClrObject* self, void* closure);
// The length for an operation that builds on it: false with the error set (also for a negative count
// the CLR side gave without one).
bool fn_icol_take_length(PyObject* self, Py_ssize_t* out);

PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t count);
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value);

PYE_UNTYPED_CAST_HOOK_DECLS(icol)

// "O&" converter of ICollection parameters; a Python object with a length that is iterable is passed
// with code 2.
int wrpPye_conv_py_to_clr_icollection(PyObject* object, void* out);

// How `+`, `extend` and slice assignment of the collection-like wrappers take a Python operand: its
// items as a tuple or list (exactly those types), as a sequence with a length, through an iterator,
// or not at all.
enum class PyOperandShape { kFast, kSized, kIterable, kNone };
PyOperandShape fn_operand_shape(PyObject* other);

// `list`, or NULL after releasing it when an error is pending.
PyObject* fn_list_or_fail(PyObject* list);

// `wrapper + other` as a new list: slots 0 .. length-1 written by fill(list, length) (false with the
// error set), then the operand's items as fn_operand_shape takes them. A tuple or list operand is
// copied first, so a callback that changes it during fill cannot pull items from under the copy.
// NULL with the error set; ValueError for an operand that is neither iterable nor a sequence.
template <typename Fill>
PyObject* fn_concat_to_new_list(PyObject* other, Py_ssize_t length, Fill fill) {
    Py_ssize_t size = 0;
    switch (fn_operand_shape(other)) {
    case PyOperandShape::kFast: {
        PyObject* items = PyTuple_CheckExact(other) ? (Py_INCREF(other), other) : PyList_AsTuple(other);
        if (items == nullptr)
            return nullptr;
        const Py_ssize_t count = PyTuple_GET_SIZE(items);
        PyObject* list = fn_concat_size(length, count, &size) ? PyList_New(size) : nullptr;
        if (list != nullptr && fill(list, length)) {
            for (Py_ssize_t k = 0; k < count; ++k) {
                PyObject* item = PyTuple_GET_ITEM(items, k);
                Py_INCREF(item);
                PyList_SET_ITEM(list, length + k, item);
            }
        }
        Py_DECREF(items);
        return list != nullptr ? fn_list_or_fail(list) : nullptr;
    }
    case PyOperandShape::kSized: {
        const Py_ssize_t count = PySequence_Size(other);
        if (count < 0)
            return nullptr;
        PyObject* list = fn_concat_size(length, count, &size) ? PyList_New(size) : nullptr;
        if (list == nullptr)
            return nullptr;
        if (fill(list, length)) {
            for (Py_ssize_t k = 0; k < count; ++k) {
                PyObject* item = PySequence_GetItem(other, k);
                if (item == nullptr)
                    break;
                PyList_SET_ITEM(list, length + k, item);
            }
        }
        return fn_list_or_fail(list);
    }
    case PyOperandShape::kIterable: {
        PyObject* list = PyList_New(length);
        if (list == nullptr)
            return nullptr;
        if (!fill(list, length))
            return fn_list_or_fail(list);
        PyObject* iterator = PyObject_GetIter(other);
        if (iterator == nullptr) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_ValueError, "argument must be iterable");
            return fn_list_or_fail(list);
        }
        while (PyObject* item = PyIter_Next(iterator)) {
            const int appended = PyList_Append(list, item);
            Py_DECREF(item);
            if (appended < 0)
                break;
        }
        Py_DECREF(iterator);
        return fn_list_or_fail(list);
    }
    case PyOperandShape::kNone:
        break;
    }
    PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
    return nullptr;
}
