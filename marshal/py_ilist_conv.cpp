#include "py_ilist_conv.h"

#include <limits>

#include "py_icol_conv.h"
#include "py_iterable_conv.h"
#include "py_var_convert.h"

const PyHostState& PyUntypedIListKind::state() {
    static const PyHostState state =
        fn_compute_kind_state<PyHost_ph_IList>({&wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable});
    return state;
}

namespace {

const char kIndexOutOfRange[] = "list index out of range";
const char kNotIterableOrSequence[] = "argument must be iterable or sequence";
const char kNotIterable[] = "argument must be iterable";
const char kExtendedSlice[] = "must assign iterable to extended slice";

const PyHost_ph_IList& host() { return PyHost_ph_IList::get_instance(); }
void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

// A status the CLR side gave without the error it implies.
void raise_unexpected_status(int32_t status) {
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "unexpected status %d from the CLR list", static_cast<int>(status));
}

// An element the CLR side handed out (status 0), or NULL: with its error, or SystemError for none.
PyObject* element_or_fail(PyObject* element) {
    if (PyErr_Occurred()) {
        Py_XDECREF(element);
        return nullptr;
    }
    if (element == nullptr)
        PyErr_SetString(PyExc_SystemError, "the CLR list gave no element and no error");
    return element;
}

bool in_int32(Py_ssize_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// An integer subscript made positive by the length; IndexError beyond the Int32 range, which the
// CLR side never sees cut to its low bits.
bool normalize_index(PyObject* self, PyObject* key, int32_t* out) {
    Py_ssize_t length = 0;
    if (!fn_icol_take_length(self, &length))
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

// The slice of a key for a list of `length`: start, step and slice length; false with the error.
struct SliceBounds {
    Py_ssize_t start = 0, stop = 0, step = 1, count = 0;
};

bool slice_bounds(PyObject* self, PyObject* slice, SliceBounds* out) {
    Py_ssize_t length = 0;
    if (!fn_icol_take_length(self, &length) || PySlice_Unpack(slice, &out->start, &out->stop, &out->step) < 0)
        return false;
    out->count = PySlice_AdjustIndices(length, &out->start, &out->stop, out->step);
    return true;
}

// The step of a bulk call: one element moves the same for any step, so a step beyond the Int32
// range only ever goes with a count of 0 or 1, and crosses as +1 or -1.
int32_t clr_step(const SliceBounds& bounds) {
    if (bounds.count <= 1)
        return bounds.step > 0 ? 1 : -1;
    return static_cast<int32_t>(bounds.step);
}

// Stores the list's elements 0 to length - 1, read by index, at slots k + j * length for j below
// `copies` (released at once for 0 copies). False with the error set.
bool fill_from_list(PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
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

PyObject* list_or_fail(PyObject* list) {
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

// The record of a CLR object given as a source (a wrapper of this module, or a marked object);
// false for any other object.
bool clr_source(PyObject* object, VariantArg* record) {
    int code = 0;
    if (!fn_is_this_module_clr_instance(object, &code) && !fn_is_instance_has_host_markattr(object, &code))
        return false;
    record->m_code = code;
    record->m_payload = fn_clr_handle_of(object);
    return true;
}

PyObject* item_read(PyObject* self, int32_t index) {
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

// x[i] = v, or del x[i] for a null value.
int item_write(PyObject* self, int32_t index, PyObject* value) {
    int32_t status;
    if (value != nullptr) {
        VariantArg record = {};
        if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
            return -1;
        status = host().SqSetItem(handle_of(self), index, &record);
    } else {
        status = host().RemoveAt(handle_of(self), index);
    }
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

PyObject* slice_read(PyObject* self, PyObject* slice) {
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

// Converts `item` and sets it at `index` unchecked; false with the error set.
bool set_unchecked(PyObject* self, Py_ssize_t index, PyObject* item) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(item, &record) != 1)
        return false;
    host().SqSetItemNoCheck(handle_of(self), static_cast<int32_t>(index), &record);
    return !PyErr_Occurred();
}

void raise_size_mismatch(Py_ssize_t given, Py_ssize_t expected) {
    PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                 expected);
}

int slice_assign(PyObject* self, PyObject* slice, PyObject* value) {
    SliceBounds bounds;
    if (!slice_bounds(self, slice, &bounds))
        return -1;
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
        // Element by element. A CLR source may be this very list: its items are all read before the
        // first one is written, so an overlapping assignment (x[::-1] = x) sees the old values.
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
            PyObject* item = taken != nullptr ? (Py_INCREF(PyList_GET_ITEM(taken, k)), PyList_GET_ITEM(taken, k))
                                              : PySequence_GetItem(value, k);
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

int slice_delete(PyObject* self, PyObject* slice) {
    SliceBounds bounds;
    if (!slice_bounds(self, slice, &bounds))
        return -1;
    const Py_ssize_t n = bounds.count > 0 ? bounds.count : 0;
    Py_ssize_t start = bounds.start;
    Py_ssize_t step = bounds.step;
    // Always from the highest index down.
    if (step > 0) {
        start = start + (n - 1) * step;
        step = -step;
    }
    if (start < 0)
        start = 0;
    bounds.step = step;
    host().MpRemoveItems(handle_of(self), static_cast<int32_t>(start), static_cast<int32_t>(n), clr_step(bounds));
    return PyErr_Occurred() ? -1 : 0;
}

// Converts `value` and adds it; false with the error set.
bool append_value(PyObject* self, PyObject* value) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return false;
    host().Add(handle_of(self), &record);
    return !PyErr_Occurred();
}

PyObject* none_or_fail() {
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

}  // namespace

// ---- slots -----------------------------------------------------------------------------------

PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) {
    if (PyIndex_Check(key)) {
        int32_t index = 0;
        if (!normalize_index(self, key, &index))
            return nullptr;
        return item_read(self, index);
    }
    if (PySlice_Check(key))
        return slice_read(self, key);
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
    return nullptr;
}

int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    if (PyIndex_Check(key)) {
        int32_t index = 0;
        if (!normalize_index(self, key, &index))
            return -1;
        return item_write(self, index, value);
    }
    if (PySlice_Check(key))
        return value != nullptr ? slice_assign(self, key, value) : slice_delete(self, key);
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
    return -1;
}

PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index) {
    if (!in_int32(index)) {
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        return nullptr;
    }
    return item_read(self, static_cast<int32_t>(index));
}

int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    if (!in_int32(index)) {
        PyErr_SetString(PyExc_IndexError, kIndexOutOfRange);
        return -1;
    }
    return item_write(self, static_cast<int32_t>(index), value);
}

int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return -1;
    const int32_t found = host().SqContains(handle_of(self), &record);
    if (PyErr_Occurred())
        return -1;
    return found != 0 ? 1 : 0;
}

PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) {
    Py_ssize_t length = 0;
    if (!fn_icol_take_length(self, &length))
        return nullptr;
    return fn_concat_to_new_list(other, length,
                                 [&](PyObject* list, Py_ssize_t n) { return fill_from_list(self, list, n, 1); });
}

PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t count) {
    const Py_ssize_t copies = count < 0 ? 0 : count;
    Py_ssize_t length = 0, size = 0;
    if (!fn_icol_take_length(self, &length) || !fn_repeat_size(length, copies, &size))
        return nullptr;
    PyObject* list = PyList_New(size);
    if (list == nullptr)
        return nullptr;
    fill_from_list(self, list, length, copies);
    return list_or_fail(list);
}

PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) {
    PyObject* result = wrpPye_bltp_ilist_extend(self, other);
    if (result == nullptr)
        return nullptr;
    Py_DECREF(result);
    Py_INCREF(self);
    return self;
}

PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t count) {
    int32_t clr_count = 0;
    if (!fn_count_arg_to_int32(count, &clr_count))
        return nullptr;
    if (clr_count > 1) {
        // The repeated list must still be countable by an Int32.
        Py_ssize_t length = 0;
        if (!fn_icol_take_length(self, &length))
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

// ---- methods ---------------------------------------------------------------------------------

PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) {
    if (!append_value(self, value))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) {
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

PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other) {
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
        // The items are held by `items`, also when `other` is changed by the conversions.
        bool done = true;
        for (Py_ssize_t k = 0; done && k < PySequence_Fast_GET_SIZE(items); ++k)
            done = append_value(self, PySequence_Fast_GET_ITEM(items, k));
        Py_DECREF(items);
        return done ? none_or_fail() : nullptr;
    }
    case PyOperandShape::kSized: {
        const Py_ssize_t size = PySequence_Size(other);
        if (size < 0)
            return none_or_fail();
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

PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) {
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

PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) {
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

PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject*) {
    host().Clear(handle_of(self));
    return none_or_fail();
}

PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) {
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

PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return nullptr;
    const int32_t count = host().CountOf(handle_of(self), &record);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(count);
}

PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) {
    const int found = wrpPye_bltp_ilist_sq_contains(self, value);
    if (found < 0)
        return nullptr;
    return PyBool_FromLong(found);
}

PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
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

PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject*) {
    host().Reverse(handle_of(self));
    return none_or_fail();
}

PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject*) { return wrpPye_bltp_ilist_sq_repeat(self, 1); }

PYE_UNTYPED_CAST_HOOKS(ilist, PyUntypedIListKind)

int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_untyped_conv_clr_steps<PyUntypedIListKind>(object, record);
    if (known >= 0)
        return known;
    if (PyList_Check(object))
        return fn_untyped_conv_adapt(object, record, VARG_PY_OBJECT);
    PySequenceMethods* sequence = Py_TYPE(object)->tp_as_sequence;
    if (PySequence_Check(object) && sequence != nullptr && sequence->sq_length != nullptr)
        return fn_untyped_conv_adapt(object, record, VARG_PY_SEQUENCE);
    PyErr_Format(PyExc_TypeError, PyUntypedIListKind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}

extern "C" PyObject* fn_clbk_olist_write_clr_ilist(void* handle) {
    return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPye_tyds_IListWrapper);
}

// ---- the type ----------------------------------------------------------------------------------

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), reinterpret_cast<getter>(&wrpPye_bltp_icol_length), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"append", &wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", &wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", &wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", &wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", &wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", &wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", &wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", &wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", &wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_ilist_sort)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {"reverse", &wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", &wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    PYE_UNTYPED_CAST_METHODS(ilist),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_sequence.sq_concat = &wrpPye_bltp_ilist_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_ilist_sq_repeat;
    g_sequence.sq_item = &wrpPye_bltp_ilist_sq_item;
    g_sequence.sq_ass_item = &wrpPye_bltp_ilist_sq_ssitem;
    g_sequence.sq_contains = &wrpPye_bltp_ilist_sq_contains;
    g_sequence.sq_inplace_concat = &wrpPye_bltp_ilist_sq_inplace_concat;
    g_sequence.sq_inplace_repeat = &wrpPye_bltp_ilist_sq_inplace_repeat;
    g_mapping.mp_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_mapping.mp_subscript = &wrpPye_bltp_ilist_mp_subscript;
    g_mapping.mp_ass_subscript = &wrpPye_bltp_ilist_mp_ssubscript;
    PyTypeObject type =
        fn_untyped_type_object<PyUntypedIListKind>("orvane.tabrix._lynkfab._interop._IListWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_as_mapping = &g_mapping;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_IListWrapper = make_type();
