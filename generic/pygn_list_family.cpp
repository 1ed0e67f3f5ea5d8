// The operations of the typed collection and typed list families, shared by every element tag: each
// takes the tag's Family (hosts and element converters). The host is fetched again for every CLR
// call; elements cross as bare CLR handles made and taken by the element converters.
//
// Everything that crosses to the CLR side as an Int32 is checked first: an integer subscript beyond
// the range raises IndexError, a position, start, stop or count OverflowError, and a repetition
// whose result could not be counted MemoryError; nothing is cut to its low 32 bits. Python sources
// that are read while the CLR side runs (and may run Python code) are held by references of our own.

#include "pygn_list_family.h"

#include <limits>

#include "py_aol_protocols.h"
#include "py_icol_conv.h"
#include "py_index_limits.h"
#include "py_markattrs.h"
#include "py_type_protocol.h"

namespace gnlist {

const char* const ListHostBase::kMethods[kSlotCount] = {
    "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt", "Pop", "SqInplaceConcat",
    "SqInplaceRepeat", "MpSetItems", "MpRemoveItems", "Reverse", "Sort", "IndexBy", "CountOf",
};

const char* const ColHostBase::kMethods[kSlotCount] = {
    "SqLength", "Add", "Remove", "Clear", "SqInplaceConcat", "SqInplaceRepeat", "SqContains", "CountOf",
};

namespace {

const char kIndexOutOfRange[] = "list index out of range";
const char kNotIterableOrSequence[] = "argument must be iterable or sequence";
const char kNotIterable[] = "argument must be iterable";
const char kExtendedSlice[] = "must assign iterable to extended slice";
const char kBadKey[] = "list indices must be integers or slices, not %.200s";

void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

bool in_int32(Py_ssize_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

PyObject* none_or_fail() {
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

// `list`, or NULL after releasing it when an error is pending.
PyObject* list_or_fail(PyObject* list) {
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

// The length for an operation that builds on it: false with the error; a negative count the CLR
// side gave without one counts as 0.
bool take_length(const Family& f, PyObject* self, Py_ssize_t* out) {
    const Py_ssize_t length = col_sq_length(f, self);
    if (length < 0 && PyErr_Occurred())
        return false;
    *out = length < 0 ? 0 : length;
    return true;
}

// The element at `index`, unchecked (the index lies below the length read first): a new reference,
// or NULL with the error of the read or of the conversion.
PyObject* read_unchecked(const Family& f, PyObject* self, Py_ssize_t index) {
    void* element = f.list().sq_item_nocheck(handle_of(self), static_cast<int32_t>(index));
    if (PyErr_Occurred())
        return nullptr;  // the handle carries no meaning after a failure
    return f.to_py(element);
}

// Stores elements 0 .. length - 1 at slots k + j * length of `list` for j below `copies`.
bool fill_from_list(const Family& f, PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
    for (Py_ssize_t k = 0; k < length; ++k) {
        PyObject* element = read_unchecked(f, self, k);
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

// The items of an exact list or tuple as a tuple of our own: a list may be changed by Python code
// that runs while its items are used (a callback of the CLR side), a tuple of ours cannot.
PyObject* own_items(PyObject* source) {
    if (PyTuple_CheckExact(source)) {
        Py_INCREF(source);
        return source;
    }
    return PyList_AsTuple(source);
}

// The record of a CLR object given as a source; false for any other object.
bool clr_source(PyObject* object, VariantArg* record) {
    *record = VariantArg{};
    int code = 0;
    if (!fn_is_this_module_clr_instance(object, &code) && !fn_is_instance_has_host_markattr(object, &code))
        return false;
    record->m_code = code;
    record->m_payload = fn_clr_handle_of(object);
    return true;
}

// The slice of a key for the list: start, step and slice length; false with the error.
struct SliceBounds {
    Py_ssize_t start = 0, stop = 0, step = 1, count = 0;
};

bool slice_bounds(const Family& f, PyObject* self, PyObject* slice, SliceBounds* out) {
    Py_ssize_t length = 0;
    if (!take_length(f, self, &length) || PySlice_Unpack(slice, &out->start, &out->stop, &out->step) < 0)
        return false;
    out->count = PySlice_AdjustIndices(length, &out->start, &out->stop, out->step);
    if (out->count < 0)
        out->count = 0;
    return true;
}

// The step of a bulk call: a slice of 0 or 1 element is the same for any step, so a step beyond the
// Int32 range (which selects at most one element) crosses as +1 or -1.
int32_t clr_step(Py_ssize_t step, Py_ssize_t count) {
    if (count <= 1 || !in_int32(step))
        return step > 0 ? 1 : -1;
    return static_cast<int32_t>(step);
}

// A status of Pop, SqGetItem, SqSetItem or RemoveAt other than 0 and the ones the caller names:
// the CLR side's error, or SystemError when it set none.
void raise_unexpected_status(int32_t status) {
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "unexpected status %d from the CLR list", static_cast<int>(status));
}

PyObject* item_read(const Family& f, PyObject* self, int32_t index) {
    void* element = nullptr;
    const int32_t status = f.list().sq_item(handle_of(self), index, &element);
    if (status == 0)
        return f.to_py(element);
    if (status == 2)
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
    else
        raise_unexpected_status(status);
    return nullptr;
}

int item_write(const Family& f, PyObject* self, int32_t index, PyObject* value) {
    int32_t status;
    if (value == nullptr) {
        status = f.list().remove_at(handle_of(self), index);
    } else {
        void* element = nullptr;
        if (f.to_clr(value, &element) == 0)
            return -1;
        status = f.list().sq_ssitem(handle_of(self), index, element);
    }
    if (status == 0)
        return 0;
    if (status == 2)
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
    else
        raise_unexpected_status(status);
    return -1;
}

// An integer key made positive by the length: IndexError beyond Py_ssize_t and beyond the Int32
// range, which the CLR side never sees cut to its low bits.
bool key_index(Py_ssize_t length, PyObject* key, int32_t* out) {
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

PyObject* slice_read(const Family& f, PyObject* self, PyObject* slice) {
    SliceBounds bounds;
    if (!slice_bounds(f, self, slice, &bounds))
        return nullptr;
    PyObject* list = PyList_New(bounds.count);
    if (list == nullptr || bounds.count == 0)
        return list;
    for (Py_ssize_t k = 0; k < bounds.count; ++k) {
        PyObject* element = read_unchecked(f, self, bounds.start + k * bounds.step);
        if (element == nullptr)
            break;
        PyList_SET_ITEM(list, k, element);
    }
    return list_or_fail(list);
}

void raise_size_mismatch(Py_ssize_t given, Py_ssize_t expected) {
    PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                 expected);
}

// Converts `item` and stores it at `index` unchecked; false with the error.
bool store_unchecked(const Family& f, PyObject* self, Py_ssize_t index, PyObject* item) {
    void* element = nullptr;
    if (f.to_clr(item, &element) == 0)
        return false;
    f.list().sq_ssitem_nocheck(handle_of(self), static_cast<int32_t>(index), element);
    return !PyErr_Occurred();
}

int slice_assign(const Family& f, PyObject* self, PyObject* slice, PyObject* value) {
    SliceBounds bounds;
    if (!slice_bounds(f, self, slice, &bounds))
        return -1;
    const Py_ssize_t n = bounds.count;
    switch (fn_operand_shape(value)) {
    case PyOperandShape::kFast: {
        PyObject* items = own_items(value);
        if (items == nullptr)
            return -1;
        const Py_ssize_t size = PyTuple_GET_SIZE(items);
        bool done = size == n;
        if (!done)
            raise_size_mismatch(size, n);
        for (Py_ssize_t k = 0; done && k < n; ++k)
            done = store_unchecked(f, self, bounds.start + k * bounds.step, PyTuple_GET_ITEM(items, k));
        Py_DECREF(items);
        return done ? 0 : -1;
    }
    case PyOperandShape::kSized: {
        Py_ssize_t size = PySequence_Size(value);
        if (size < 0) {
            if (PyErr_Occurred())
                return -1;
            size = 0;  // a length slot that answered a negative count without an error: no items
        }
        if (size != n) {
            raise_size_mismatch(size, n);
            return -1;
        }
        VariantArg record;
        const bool from_clr = clr_source(value, &record);
        if (from_clr) {
            const int32_t status =
                f.list().mp_subscript(handle_of(self), &record, static_cast<int32_t>(bounds.start),
                                      static_cast<int32_t>(n), clr_step(bounds.step, n));
            if (PyErr_Occurred())
                return -1;
            if (status == 1 || n == 0)
                return 0;
            // A CLR source the CLR side did not take may be this very list: every item is read before
            // the first is stored, so an overlapping assignment (x[::-1] = x) sees the old elements.
            PyObject* taken = PyTuple_New(n);
            if (taken == nullptr)
                return -1;
            bool done = true;
            for (Py_ssize_t k = 0; done && k < n; ++k) {
                PyObject* item = PySequence_GetItem(value, k);
                done = item != nullptr;
                if (done)
                    PyTuple_SET_ITEM(taken, k, item);
            }
            for (Py_ssize_t k = 0; done && k < n; ++k)
                done = store_unchecked(f, self, bounds.start + k * bounds.step, PyTuple_GET_ITEM(taken, k));
            Py_DECREF(taken);
            return done ? 0 : -1;
        }
        for (Py_ssize_t k = 0; k < n; ++k) {
            PyObject* item = PySequence_GetItem(value, k);
            if (item == nullptr)
                return -1;
            const bool done = store_unchecked(f, self, bounds.start + k * bounds.step, item);
            Py_DECREF(item);
            if (!done)
                return -1;
        }
        return 0;
    }
    case PyOperandShape::kIterable:
    case PyOperandShape::kNone:
        break;
    }
    PyErr_SetString(PyExc_TypeError, kExtendedSlice);
    return -1;
}

int slice_delete(const Family& f, PyObject* self, PyObject* slice) {
    SliceBounds bounds;
    if (!slice_bounds(f, self, slice, &bounds))
        return -1;
    const Py_ssize_t n = bounds.count;
    Py_ssize_t start = bounds.start;
    Py_ssize_t step = bounds.step;
    // Always from the highest index down.
    if (step > 0) {
        start = start + (n - 1) * step;
        step = -step;
    }
    if (start < 0)
        start = 0;
    f.list().mp_remove(handle_of(self), static_cast<int32_t>(start), static_cast<int32_t>(n), clr_step(step, n));
    return PyErr_Occurred() ? -1 : 0;
}

// Appends one item through the collection's append; false with the error.
bool append_one(const Family& f, PyObject* self, PyObject* item) {
    PyObject* none = col_append(f, self, item);
    if (none == nullptr)
        return false;
    Py_DECREF(none);
    return true;
}

}  // namespace

// ---- typed collection ---------------------------------------------------------------------------

Py_ssize_t col_sq_length(const Family& f, PyObject* self) {
    const int32_t count = f.col().sq_length(handle_of(self));
    if (count < 0 && PyErr_Occurred())
        return -1;
    return count;
}

PyObject* col_length(const Family& f, PyObject* self) {
    const int32_t count = f.col().sq_length(handle_of(self));
    if (count < 0 && PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(count);
}

PyObject* col_append(const Family& f, PyObject* self, PyObject* value) {
    void* element = nullptr;
    if (f.to_clr(value, &element) == 0)
        return nullptr;
    f.col().add(handle_of(self), element);
    return none_or_fail();
}

PyObject* col_remove(const Family& f, PyObject* self, PyObject* value) {
    void* element = nullptr;
    if (f.to_clr(value, &element) == 0)
        return nullptr;
    const int32_t removed = f.col().remove(handle_of(self), element);
    if (PyErr_Occurred())
        return nullptr;
    if (removed == 0) {
        PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* col_clear(const Family& f, PyObject* self) {
    f.col().clear(handle_of(self));
    return none_or_fail();
}

int col_sq_contains(const Family& f, PyObject* self, PyObject* value) {
    void* element = nullptr;
    if (f.to_clr(value, &element) == 0)
        return -1;
    const int32_t found = f.col().sq_contains(handle_of(self), element);
    if (PyErr_Occurred())
        return -1;
    return found;
}

PyObject* col_contains(const Family& f, PyObject* self, PyObject* value) {
    void* element = nullptr;
    if (f.to_clr(value, &element) == 0)
        return nullptr;
    const int32_t found = f.col().sq_contains(handle_of(self), element);
    if (PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(found != 0);
}

// ---- typed list: items and slices -------------------------------------------------------------------

PyObject* list_sq_item(const Family& f, PyObject* self, Py_ssize_t index) {
    if (!in_int32(index)) {
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        return nullptr;
    }
    return item_read(f, self, static_cast<int32_t>(index));
}

int list_sq_ssitem(const Family& f, PyObject* self, Py_ssize_t index, PyObject* value) {
    if (!in_int32(index)) {
        // A value of the wrong type is reported first, as for an index the CLR side refuses.
        void* element = nullptr;
        if (value != nullptr && f.to_clr(value, &element) == 0)
            return -1;
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        return -1;
    }
    return item_write(f, self, static_cast<int32_t>(index), value);
}

PyObject* list_mp_subscript(const Family& f, PyObject* self, PyObject* key) {
    Py_ssize_t length = 0;
    if (PyIndex_Check(key)) {
        int32_t index = 0;
        if (!take_length(f, self, &length) || !key_index(length, key, &index))
            return nullptr;
        return item_read(f, self, index);
    }
    if (PySlice_Check(key))
        return slice_read(f, self, key);
    if (!take_length(f, self, &length))
        return nullptr;
    PyErr_Format(PyExc_TypeError, kBadKey, Py_TYPE(key)->tp_name);
    return nullptr;
}

int list_mp_ssubscript(const Family& f, PyObject* self, PyObject* key, PyObject* value) {
    Py_ssize_t length = 0;
    if (PyIndex_Check(key)) {
        if (!take_length(f, self, &length))
            return -1;
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred())
            return -1;
        if (index < 0)
            index += length;
        return list_sq_ssitem(f, self, index, value);
    }
    if (PySlice_Check(key))
        return value != nullptr ? slice_assign(f, self, key, value) : slice_delete(f, self, key);
    if (!take_length(f, self, &length))
        return -1;
    PyErr_Format(PyExc_TypeError, kBadKey, Py_TYPE(key)->tp_name);
    return -1;
}

// ---- typed list: new lists ------------------------------------------------------------------------

PyObject* list_sq_concat(const Family& f, PyObject* self, PyObject* other) {
    Py_ssize_t length = 0;
    if (!take_length(f, self, &length))
        return nullptr;
    return fn_concat_to_new_list(other, length,
                                 [&](PyObject* list, Py_ssize_t n) { return fill_from_list(f, self, list, n, 1); });
}

PyObject* list_sq_repeat(const Family& f, PyObject* self, Py_ssize_t count) {
    Py_ssize_t length = 0, size = 0;
    if (!take_length(f, self, &length))
        return nullptr;
    if (count <= 0)
        return PyList_New(0);
    if (!fn_repeat_size(length, count, &size))
        return nullptr;
    PyObject* list = PyList_New(size);
    if (list == nullptr)
        return nullptr;
    fill_from_list(f, self, list, length, count);
    return list_or_fail(list);
}

PyObject* list_sq_inplace_repeat(const Family& f, PyObject* self, Py_ssize_t count) {
    int32_t clr_count = 0;
    if (!fn_count_arg_to_int32(count, &clr_count))
        return nullptr;
    if (clr_count > 1) {
        // The repeated list must still be countable by an Int32.
        Py_ssize_t length = 0;
        if (!take_length(f, self, &length))
            return nullptr;
        if (length > std::numeric_limits<int32_t>::max() / clr_count)
            return PyErr_NoMemory();
    }
    f.list().sq_inplace_repeat(handle_of(self), clr_count);
    if (PyErr_Occurred())
        return nullptr;
    Py_INCREF(self);
    return self;
}

// ---- typed list: growing --------------------------------------------------------------------------

PyObject* list_extend(const Family& f, PyObject* self, PyObject* source) {
    VariantArg record;
    if (clr_source(source, &record)) {
        const int32_t status = f.list().sq_inplace_concat(handle_of(self), &record);
        if (PyErr_Occurred())
            return nullptr;
        if (status == 1)
            Py_RETURN_NONE;
    }
    switch (fn_operand_shape(source)) {
    case PyOperandShape::kFast: {
        PyObject* items = own_items(source);
        if (items == nullptr)
            return nullptr;
        bool done = true;
        for (Py_ssize_t k = 0; done && k < PyTuple_GET_SIZE(items); ++k)
            done = append_one(f, self, PyTuple_GET_ITEM(items, k));
        Py_DECREF(items);
        return done ? none_or_fail() : nullptr;
    }
    case PyOperandShape::kSized: {
        const Py_ssize_t size = PySequence_Size(source);
        if (size < 0)
            return none_or_fail();
        for (Py_ssize_t k = 0; k < size; ++k) {
            PyObject* item = PySequence_GetItem(source, k);
            if (item == nullptr)
                return nullptr;
            const bool done = append_one(f, self, item);
            Py_DECREF(item);
            if (!done)
                return nullptr;
        }
        Py_RETURN_NONE;
    }
    case PyOperandShape::kIterable: {
        PyObject* iterator = PyObject_GetIter(source);
        if (iterator == nullptr) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_ValueError, kNotIterable);
            return nullptr;
        }
        while (PyObject* item = PyIter_Next(iterator)) {
            const bool done = append_one(f, self, item);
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

PyObject* list_sq_inplace_concat(const Family& f, PyObject* self, PyObject* other) {
    PyObject* result = list_extend(f, self, other);
    if (result == nullptr)
        return nullptr;
    Py_DECREF(result);
    Py_INCREF(self);
    return self;
}

// ---- typed list: methods ------------------------------------------------------------------------

PyObject* list_insert(const Family& f, PyObject* self, PyObject* args) {
    Py_ssize_t position = 0;
    void* element = nullptr;
    if (!PyArg_ParseTuple(args, "nO&", &position, f.to_clr, &element))
        return nullptr;
    int32_t clr_position = 0;
    if (!fn_index_arg_to_int32(position, &clr_position))
        return nullptr;
    f.list().insert(handle_of(self), clr_position, element);
    return none_or_fail();
}

PyObject* list_pop(const Family& f, PyObject* self, PyObject* args) {
    const Py_ssize_t given = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(given, "pop", 0, 1))
        return nullptr;
    Py_ssize_t position = 0;
    if (given == 1 && !fn_conv_py_optional_to_ssize_t(args, &position))
        return nullptr;
    int32_t clr_position = 0;
    if (!fn_index_arg_to_int32(position, &clr_position))
        return nullptr;
    void* element = nullptr;
    const int32_t status = f.list().pop(handle_of(self), static_cast<int32_t>(given), clr_position, &element);
    if (status == 0)
        return f.to_py(element);
    if (status == 1)
        PyErr_SetString(PyExc_IndexError, "pop from empty list");
    else if (status == 2)
        PyErr_SetString(PyExc_IndexError, "pop index out of range");
    else
        raise_unexpected_status(status);
    return nullptr;
}

PyObject* list_index(const Family& f, PyObject* self, PyObject* args) {
    void* element = nullptr;
    Py_ssize_t start = 0, stop = 0;
    if (!PyArg_ParseTuple(args, "O&|nn", f.to_clr, &element, &start, &stop))
        return nullptr;
    int32_t clr_start = 0, clr_stop = 0;
    if (!fn_index_arg_to_int32(start, &clr_start) || !fn_index_arg_to_int32(stop, &clr_stop))
        return nullptr;
    const Py_ssize_t given = PyTuple_GET_SIZE(args);
    const int32_t index =
        f.list().index_by(handle_of(self), given > 1 ? 1 : 0, clr_start, given > 2 ? 1 : 0, clr_stop, element);
    if (PyErr_Occurred())
        return nullptr;
    if (index < 0) {
        PyErr_SetString(PyExc_ValueError, "value is not in list");
        return nullptr;
    }
    return PyLong_FromLong(index);
}

PyObject* list_count(const Family& f, PyObject* self, PyObject* value) {
    void* element = nullptr;
    if (f.to_clr(value, &element) == 0)
        return nullptr;
    const int32_t count = f.list().count_of(handle_of(self), element);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(count);
}

PyObject* list_sort(const Family& f, PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"key", "reverse", nullptr};
    PyObject* key = nullptr;
    int reverse = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reverse))
        return nullptr;
    if (key != nullptr && key != Py_None) {
        PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
        return nullptr;
    }
    f.list().sort(handle_of(self), reverse != 0 ? 1 : 0);
    return none_or_fail();
}

PyObject* list_reverse(const Family& f, PyObject* self) {
    f.list().reverse(handle_of(self));
    return none_or_fail();
}

}  // namespace gnlist
