#pragma once
// The Python operands of `+`, `extend` and slice assignment of every collection-like wrapper, untyped
// and typed: how one is taken, and the new list of a concatenation.

#include <Python.h>

#include "py_kind_protocols.h"

// How `+`, `extend` and slice assignment of the collection-like wrappers take a Python operand: its
// items as a tuple or list (exactly those types), as a sequence with a length, through an iterator,
// or not at all.
enum class PyOperandShape { kFast,
                            kSized,
                            kIterable,
                            kNone };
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
