#pragma once
// The sequence protocol of the array and array-list kinds over their own hosts: length, indexing,
// slicing, item and slice assignment, membership, searching, sorting, `+`, `*` and copy; the array
// list adds the mutating list methods. Reading operations build new Python lists at their final size
// with one unchecked read per element. Subscripts beyond the Int32 range raise IndexError; index
// arguments and repetition counts beyond it OverflowError; nothing reaches the CLR side cut to its
// low 32 bits.
//
// `Kind::Host` provides SqLength, SqContains, SqGetItem, SqGetItemNoCheck, SqSetItem,
// SqSetItemNoChek, MpSetItems, Reverse, Sort, IndexBy and CountOf; ArrListSeq also needs Add, Remove,
// Clear, Insert, RemoveAt, Pop, SqInplaceConcat, SqInplaceRepeat, MpRemoveItems and EnsureCapacity.

#include <Python.h>

#include <cstdint>
#include <limits>

#include "py_icol_conv.h"
#include "py_index_limits.h"
#include "py_var_convert.h"

namespace pye_array {

constexpr const char kIndexOutOfRange[] = "list index out of range";
constexpr const char kNotIterableOrSequence[] = "argument must be iterable or sequence";
constexpr const char kNotIterable[] = "argument must be iterable";
constexpr const char kExtendedSlice[] = "must assign iterable to extended slice";
constexpr const char kNoRemoving[] = "elements removing not supported";

inline bool in_int32(Py_ssize_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

inline void raise_unexpected_status(int32_t status) {
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "unexpected status %d from the CLR array", static_cast<int>(status));
}

// An element the CLR side handed out, or NULL: with its error, or SystemError for none.
inline PyObject* element_or_fail(PyObject* element) {
    if (PyErr_Occurred()) {
        Py_XDECREF(element);
        return nullptr;
    }
    if (element == nullptr)
        PyErr_SetString(PyExc_SystemError, "the CLR array gave no element and no error");
    return element;
}

inline PyObject* list_or_fail(PyObject* list) {
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

inline PyObject* none_or_fail() {
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

inline void raise_size_mismatch(Py_ssize_t given, Py_ssize_t expected) {
    PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                 expected);
}

inline void raise_bad_key(PyObject* key) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
}

// The record of a CLR object given as a source; false for any other object.
inline bool clr_source(PyObject* object, VariantArg* record) {
    int code = 0;
    if (!fn_is_this_module_clr_instance(object, &code) && !fn_is_instance_has_host_markattr(object, &code))
        return false;
    record->m_code = code;
    record->m_payload = fn_clr_handle_of(object);
    return true;
}

struct SliceBounds {
    Py_ssize_t start = 0, stop = 0, step = 1, count = 0;
};

// The step of a bulk call: a step beyond the Int32 range only goes with a count of 0 or 1.
inline int32_t clr_step(const SliceBounds& bounds) {
    if (bounds.count <= 1)
        return bounds.step > 0 ? 1 : -1;
    return static_cast<int32_t>(bounds.step);
}

template <class Kind>
struct ArraySeq {
    static const typename Kind::Host& host() { return Kind::Host::get_instance(); }
    static void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

    // "SqLength": false with the error set (also for a negative count without one).
    static bool take_length(PyObject* self, Py_ssize_t* out) {
        const int32_t length = host().SqLength(handle_of(self));
        if (PyErr_Occurred())
            return false;
        if (length < 0) {
            PyErr_Format(PyExc_SystemError, "the CLR array gave the count %d", static_cast<int>(length));
            return false;
        }
        *out = length;
        return true;
    }

    static Py_ssize_t sq_length(PyObject* self) {
        Py_ssize_t length = 0;
        return take_length(self, &length) ? length : -1;
    }

    static PyObject* length(PyObject* self, void*) {
        Py_ssize_t length = 0;
        return take_length(self, &length) ? PyLong_FromSsize_t(length) : nullptr;
    }

    static bool normalize_index(PyObject* self, PyObject* key, int32_t* out) {
        Py_ssize_t length = 0;
        if (!take_length(self, &length))
            return false;
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred())
            return false;
        if (index < 0)
            index += length;
        if (!in_int32(index)) {
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
            return false;
        }
        *out = static_cast<int32_t>(index);
        return true;
    }

    static bool slice_bounds(PyObject* self, PyObject* slice, SliceBounds* out) {
        Py_ssize_t length = 0;
        if (PySlice_Unpack(slice, &out->start, &out->stop, &out->step) < 0 || !take_length(self, &length))
            return false;
        out->count = PySlice_AdjustIndices(length, &out->start, &out->stop, out->step);
        return true;
    }

    // Elements 0 to length - 1 at slots k + j * length for j below `copies` (read and released at
    // once for 0 copies). False with the error set.
    static bool fill_from_array(PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
        for (Py_ssize_t k = 0; k < length; ++k) {
            PyObject* element = element_or_fail(host().SqGetItemNoCheck(handle_of(self), static_cast<int32_t>(k)));
            if (element == nullptr)
                return false;
            for (Py_ssize_t j = 0; j < copies; ++j) {
                Py_INCREF(element);
                PyList_SET_ITEM(list, k + j * length, element);
            }
            Py_DECREF(element);
        }
        return true;
    }

    static PyObject* item_read(PyObject* self, int32_t index) {
        PyObject* element = nullptr;
        const int32_t status = host().SqGetItem(handle_of(self), index, &element);
        if (status == 0 || PyErr_Occurred())
            return element_or_fail(element);
        Py_XDECREF(element);
        if (status == 2)
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        else
            raise_unexpected_status(status);
        return nullptr;
    }

    static int item_store(PyObject* self, int32_t index, PyObject* value) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return -1;
        const int32_t status = host().SqSetItem(handle_of(self), index, &record);
        if (PyErr_Occurred())
            return -1;
        if (status == 0)
            return 0;
        if (status == 2)
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        else
            raise_unexpected_status(status);
        return -1;
    }

    static PyObject* slice_read(PyObject* self, PyObject* slice) {
        SliceBounds bounds;
        if (!slice_bounds(self, slice, &bounds))
            return nullptr;
        if (bounds.count <= 0)
            return PyList_New(0);
        PyObject* list = PyList_New(bounds.count);
        if (list == nullptr)
            return nullptr;
        for (Py_ssize_t k = 0; k < bounds.count; ++k) {
            const auto index = static_cast<int32_t>(bounds.start + k * bounds.step);
            PyObject* element = element_or_fail(host().SqGetItemNoCheck(handle_of(self), index));
            if (element == nullptr)
                break;
            PyList_SET_ITEM(list, k, element);
        }
        return list_or_fail(list);
    }

    static bool set_unchecked(PyObject* self, Py_ssize_t index, PyObject* item) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(item, &record) != 1)
            return false;
        host().SqSetItemNoChek(handle_of(self), static_cast<int32_t>(index), &record);
        return !PyErr_Occurred();
    }

    // a[i:j:k] = value: the sizes must match for every step; the length never changes.
    static int slice_assign(PyObject* self, const SliceBounds& bounds, PyObject* value) {
        const Py_ssize_t n = bounds.count > 0 ? bounds.count : 0;
        switch (fn_operand_shape(value)) {
        case PyOperandShape::kFast: {
            PyObject* items = PySequence_Fast(value, kExtendedSlice);
            if (items == nullptr)
                return -1;
            const Py_ssize_t size = PySequence_Fast_GET_SIZE(items);
            bool done = size == n;
            if (!done)
                raise_size_mismatch(size, n);
            for (Py_ssize_t k = 0; done && k < n; ++k)
                done = set_unchecked(self, bounds.start + k * bounds.step, PySequence_Fast_GET_ITEM(items, k));
            Py_DECREF(items);
            return done ? 0 : -1;
        }
        case PyOperandShape::kSized: {
            const Py_ssize_t size = PySequence_Size(value);
            if (size < 0)
                return -1;
            if (size != n) {
                raise_size_mismatch(size, n);
                return -1;
            }
            VariantArg record = {};
            const bool from_clr = clr_source(value, &record);
            if (from_clr) {
                const int32_t status = host().MpSetItems(handle_of(self), &record, static_cast<int32_t>(bounds.start),
                                                         static_cast<int32_t>(n), clr_step(bounds));
                if (PyErr_Occurred())
                    return -1;
                if (status == 1)
                    return 0;
            }
            // Element by element; a CLR source (perhaps this very array) is read in full first, so an
            // overlapping assignment (a[::-1] = a) sees the old values.
            PyObject* taken = nullptr;
            if (from_clr) {
                taken = PyList_New(n);
                if (taken == nullptr)
                    return -1;
                for (Py_ssize_t k = 0; k < n; ++k) {
                    PyObject* item = PySequence_GetItem(value, k);
                    if (item == nullptr) {
                        Py_DECREF(taken);
                        return -1;
                    }
                    PyList_SET_ITEM(taken, k, item);
                }
            }
            bool done = true;
            for (Py_ssize_t k = 0; done && k < n; ++k) {
                PyObject* item = nullptr;
                if (taken != nullptr) {
                    item = PyList_GET_ITEM(taken, k);
                    Py_INCREF(item);
                } else {
                    item = PySequence_GetItem(value, k);
                }
                if (item == nullptr)
                    break;
                done = set_unchecked(self, bounds.start + k * bounds.step, item);
                Py_DECREF(item);
            }
            Py_XDECREF(taken);
            return PyErr_Occurred() ? -1 : 0;
        }
        case PyOperandShape::kIterable:
        case PyOperandShape::kNone:
            break;
        }
        PyErr_SetString(PyExc_TypeError, kExtendedSlice);
        return -1;
    }

    static PyObject* mp_subscript(PyObject* self, PyObject* key) {
        if (PySlice_Check(key))
            return slice_read(self, key);
        if (PyIndex_Check(key)) {
            int32_t index = 0;
            if (!normalize_index(self, key, &index))
                return nullptr;
            return item_read(self, index);
        }
        raise_bad_key(key);
        return nullptr;
    }

    static PyObject* sq_item(PyObject* self, Py_ssize_t index) {
        if (!in_int32(index)) {
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
            return nullptr;
        }
        return item_read(self, static_cast<int32_t>(index));
    }

    // The array's item assignment: deletion is refused.
    static int sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
        if (!in_int32(index)) {
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
            return -1;
        }
        if (value == nullptr) {
            PyErr_SetString(PyExc_ValueError, kNoRemoving);
            return -1;
        }
        return item_store(self, static_cast<int32_t>(index), value);
    }

    static int mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
        if (PySlice_Check(key)) {
            SliceBounds bounds;
            if (!slice_bounds(self, key, &bounds))
                return -1;
            if (value == nullptr) {
                PyErr_SetString(PyExc_ValueError, kNoRemoving);
                return -1;
            }
            return slice_assign(self, bounds, value);
        }
        if (PyIndex_Check(key)) {
            int32_t index = 0;
            if (!normalize_index(self, key, &index))
                return -1;
            if (value == nullptr) {
                PyErr_SetString(PyExc_ValueError, kNoRemoving);
                return -1;
            }
            return item_store(self, index, value);
        }
        raise_bad_key(key);
        return -1;
    }

    static int sq_contains(PyObject* self, PyObject* value) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return -1;
        const int32_t found = host().SqContains(handle_of(self), &record);
        if (PyErr_Occurred())
            return -1;
        return found != 0 ? 1 : 0;
    }

    static PyObject* sq_concat(PyObject* self, PyObject* other) {
        Py_ssize_t length = 0;
        if (!take_length(self, &length))
            return nullptr;
        return fn_concat_to_new_list(other, length,
                                     [&](PyObject* list, Py_ssize_t n) { return fill_from_array(self, list, n, 1); });
    }

    static PyObject* sq_repeat(PyObject* self, Py_ssize_t count) {
        const Py_ssize_t copies = count < 0 ? 0 : count;
        Py_ssize_t length = 0, size = 0;
        if (!take_length(self, &length) || !fn_repeat_size(length, copies, &size))
            return nullptr;
        PyObject* list = PyList_New(size);
        if (list == nullptr)
            return nullptr;
        fill_from_array(self, list, length, copies);
        return list_or_fail(list);
    }

    static PyObject* index_by(PyObject* self, PyObject* args) {
        VariantArg record = {};
        Py_ssize_t start = 0, stop = 0;
        if (!PyArg_ParseTuple(args, "O&|nn", &fn_conv_py_variant_to_clr_variant, &record, &start, &stop))
            return nullptr;
        int32_t clr_start = 0, clr_stop = 0;
        if (!fn_index_arg_to_int32(start, &clr_start) || !fn_index_arg_to_int32(stop, &clr_stop))
            return nullptr;
        const Py_ssize_t given = PyTuple_GET_SIZE(args);
        const int32_t index =
            host().IndexBy(handle_of(self), given >= 2 ? 1 : 0, clr_start, given == 3 ? 1 : 0, clr_stop, &record);
        if (PyErr_Occurred())
            return nullptr;
        if (index < 0) {
            PyErr_SetString(PyExc_ValueError, "value is not in list");
            return nullptr;
        }
        return PyLong_FromLong(index);
    }

    static PyObject* count(PyObject* self, PyObject* value) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return nullptr;
        const int32_t found = host().CountOf(handle_of(self), &record);
        if (PyErr_Occurred())
            return nullptr;
        return PyLong_FromLong(found);
    }

    static PyObject* contains(PyObject* self, PyObject* value) {
        const int found = sq_contains(self, value);
        if (found < 0)
            return nullptr;
        return PyBool_FromLong(found);
    }

    static PyObject* sort(PyObject* self, PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key", "reverse", nullptr};
        PyObject* key = Py_None;
        int reverse = 0;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reverse))
            return nullptr;
        if (key != Py_None) {
            PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
            return nullptr;
        }
        host().Sort(handle_of(self), reverse != 0 ? 1 : 0);
        return none_or_fail();
    }

    static PyObject* reverse(PyObject* self, PyObject*) {
        host().Reverse(handle_of(self));
        return none_or_fail();
    }

    static PyObject* copy(PyObject* self, PyObject*) { return sq_repeat(self, 1); }
};

// The mutating list methods of the array list, over the same host.
template <class Kind>
struct ArrListSeq : ArraySeq<Kind> {
    using Base = ArraySeq<Kind>;
    using Base::handle_of;
    using Base::host;

    static int item_delete(PyObject* self, int32_t index) {
        const int32_t status = host().RemoveAt(handle_of(self), index);
        if (PyErr_Occurred())
            return -1;
        if (status == 0)
            return 0;
        if (status == 2)
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        else
            raise_unexpected_status(status);
        return -1;
    }

    // Removes from the highest index down; a contiguous run goes as its lowest index with step -1.
    static int slice_delete(PyObject* self, const SliceBounds& given) {
        SliceBounds bounds = given;
        const Py_ssize_t n = bounds.count > 0 ? bounds.count : 0;
        Py_ssize_t start = bounds.start;
        Py_ssize_t step = bounds.step;
        if (step > 0) {
            start = start + (n - 1) * step;
            step = -step;
        }
        if (step == -1)
            start = start - n + 1;
        if (start < 0)
            start = 0;
        bounds.step = step;
        host().MpRemoveItems(handle_of(self), static_cast<int32_t>(start), static_cast<int32_t>(n), clr_step(bounds));
        return PyErr_Occurred() ? -1 : 0;
    }

    static int sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
        if (!in_int32(index)) {
            PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
            return -1;
        }
        if (value == nullptr)
            return item_delete(self, static_cast<int32_t>(index));
        return Base::item_store(self, static_cast<int32_t>(index), value);
    }

    static int mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
        if (PySlice_Check(key)) {
            SliceBounds bounds;
            if (!Base::slice_bounds(self, key, &bounds))
                return -1;
            return value != nullptr ? Base::slice_assign(self, bounds, value) : slice_delete(self, bounds);
        }
        if (PyIndex_Check(key)) {
            int32_t index = 0;
            if (!Base::normalize_index(self, key, &index))
                return -1;
            return value != nullptr ? Base::item_store(self, index, value) : item_delete(self, index);
        }
        raise_bad_key(key);
        return -1;
    }

    static bool append_value(PyObject* self, PyObject* value) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return false;
        host().Add(handle_of(self), &record);
        return !PyErr_Occurred();
    }

    // Room for `count` new items, asked once before the first is added.
    static bool ensure_capacity(PyObject* self, Py_ssize_t count) {
        int32_t clr_count = 0;
        if (!fn_count_arg_to_int32(count, &clr_count))
            return false;
        host().EnsureCapacity(handle_of(self), clr_count);
        return !PyErr_Occurred();
    }

    static PyObject* append(PyObject* self, PyObject* value) {
        if (!append_value(self, value))
            return nullptr;
        Py_RETURN_NONE;
    }

    static PyObject* insert(PyObject* self, PyObject* args) {
        Py_ssize_t index = 0;
        VariantArg record = {};
        if (!PyArg_ParseTuple(args, "nO&", &index, &fn_conv_py_variant_to_clr_variant, &record))
            return nullptr;
        int32_t clr_index = 0;
        if (!fn_index_arg_to_int32(index, &clr_index))
            return nullptr;
        host().Insert(handle_of(self), clr_index, &record);
        return none_or_fail();
    }

    static PyObject* extend(PyObject* self, PyObject* other) {
        VariantArg record = {};
        if (clr_source(other, &record)) {
            const int32_t status = host().SqInplaceConcat(handle_of(self), &record);
            if (PyErr_Occurred())
                return nullptr;
            if (status == 1)
                Py_RETURN_NONE;
        }
        switch (fn_operand_shape(other)) {
        case PyOperandShape::kFast: {
            PyObject* items = PySequence_Fast(other, kNotIterable);
            if (items == nullptr)
                return nullptr;
            // The items are held by `items`, also when `other` is this very list.
            bool done = ensure_capacity(self, PySequence_Fast_GET_SIZE(items));
            for (Py_ssize_t k = 0; done && k < PySequence_Fast_GET_SIZE(items); ++k)
                done = append_value(self, PySequence_Fast_GET_ITEM(items, k));
            Py_DECREF(items);
            return done ? none_or_fail() : nullptr;
        }
        case PyOperandShape::kSized: {
            const Py_ssize_t size = PySequence_Size(other);
            if (size < 0)
                return PyErr_Occurred() ? nullptr : none_or_fail();
            if (!ensure_capacity(self, size))
                return nullptr;
            for (Py_ssize_t k = 0; k < size; ++k) {
                PyObject* item = PySequence_GetItem(other, k);
                if (item == nullptr)
                    return nullptr;
                const bool done = append_value(self, item);
                Py_DECREF(item);
                if (!done)
                    return nullptr;
            }
            return none_or_fail();
        }
        case PyOperandShape::kIterable: {
            PyObject* iterator = PyObject_GetIter(other);
            if (iterator == nullptr) {
                if (!PyErr_Occurred())
                    PyErr_SetString(PyExc_ValueError, kNotIterable);
                return nullptr;
            }
            while (PyObject* item = PyIter_Next(iterator)) {
                const bool done = append_value(self, item);
                Py_DECREF(item);
                if (!done)
                    break;
            }
            Py_DECREF(iterator);
            return none_or_fail();
        }
        case PyOperandShape::kNone:
            break;
        }
        PyErr_SetString(PyExc_ValueError, kNotIterableOrSequence);
        return nullptr;
    }

    static PyObject* sq_inplace_concat(PyObject* self, PyObject* other) {
        PyObject* result = extend(self, other);
        if (result == nullptr)
            return nullptr;
        Py_DECREF(result);
        Py_INCREF(self);
        return self;
    }

    static PyObject* sq_inplace_repeat(PyObject* self, Py_ssize_t count) {
        int32_t clr_count = 0;
        if (!fn_count_arg_to_int32(count, &clr_count))
            return nullptr;
        if (clr_count > 1) {
            // The repeated list must still be countable by an Int32.
            Py_ssize_t length = 0;
            if (!Base::take_length(self, &length))
                return nullptr;
            if (length > std::numeric_limits<int32_t>::max() / clr_count)
                return PyErr_NoMemory();
        }
        host().SqInplaceRepeat(handle_of(self), clr_count);
        if (PyErr_Occurred())
            return nullptr;
        Py_INCREF(self);
        return self;
    }

    static PyObject* remove(PyObject* self, PyObject* value) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return nullptr;
        const int32_t removed = host().Remove(handle_of(self), &record);
        if (PyErr_Occurred())
            return nullptr;
        if (removed == 0) {
            PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
            return nullptr;
        }
        Py_RETURN_NONE;
    }

    static PyObject* pop(PyObject* self, PyObject* args) {
        const Py_ssize_t given = PyTuple_GET_SIZE(args);
        if (fn_check_args_count_out_of_range(given, "pop", 0, 1))
            return nullptr;
        Py_ssize_t index = 0;
        if (given == 1 && !fn_conv_py_optional_to_ssize_t(args, &index))
            return nullptr;
        int32_t clr_index = 0;
        if (!fn_index_arg_to_int32(index, &clr_index))
            return nullptr;
        PyObject* element = nullptr;
        const int32_t status = host().Pop(handle_of(self), static_cast<int32_t>(given), clr_index, &element);
        if (status == 0 || PyErr_Occurred())
            return element_or_fail(element);
        Py_XDECREF(element);
        if (status == 1)
            PyErr_SetString(PyExc_IndexError, "pop from empty list");
        else if (status == 2)
            PyErr_SetString(PyExc_IndexError, "pop index out of range");
        else
            raise_unexpected_status(status);
        return nullptr;
    }

    static PyObject* clear(PyObject* self, PyObject*) {
        host().Clear(handle_of(self));
        return none_or_fail();
    }
};

}  // namespace pye_array
