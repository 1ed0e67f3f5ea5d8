// The typed array type of every full tag, its validity, cast hooks and the array argument
// converter: written once over the element categories; the generated pieces pass their tag's data.

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "exchange_host.h"
#include "py_aol_protocols.h"
#include "py_bool_convert.h"
#include "py_exception_chaining.h"
#include "py_float_convert.h"
#include "py_long_convert.h"
#include "py_markattrs.h"
#include "py_siblings.h"
#include "py_str_convert.h"
#include "py_type_protocol.h"
#include "py_var_convert.h"
#include "py_wrapper_convert.h"
#include "pygn_array_core.h"
#include "pygn_array_cat_traits.h"

// The untyped array kind: part of the build once the _interop module has it.
bool wrpPye_is_not_valid_array(std::string& message) __attribute__((weak));

namespace pygn {

const char* const kIterableNames[1] = {"GetEnumerator"};
const char* const kArrayNames[16] = {
    "SqLength",  "SqContains", "SqGetItem",  "SqGetItemNoCheck", "SqSetItem",          "SqSetItemNoChek",
    "MpSetItems", "Reverse",   "Sort",       "IndexBy",          "CountOf",            "btp_TypeOf",
    "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"};
const char* const kArrayCheckNames[1] = {"btp_IsAssignable"};
const char* const kIterNames[5] = {"MoveNext", "btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"};

// ---- validity ----------------------------------------------------------------------------------

bool query_host(HostFn host, std::string& message) {
    const HostView v = host();
    if (!v.binding->is_not_valid())
        return false;
    message = v.binding->error_msg();
    return true;
}

PyHostState full_array_state(HostFn own, QueryFn iterable) {
    const HostView v = own();
    PyHostState state;
    if (v.binding->is_not_valid()) {
        state.m_not_valid = true;
        state.m_message = v.binding->error_msg();
        return state;
    }
    if ((&wrpPye_is_not_valid_array != nullptr && wrpPye_is_not_valid_array(state.m_message)) ||
        (iterable != nullptr && iterable(state.m_message))) {
        state.m_not_valid = true;
        state.m_dependency_not_valid = true;
    }
    return state;
}

PyHostState own_state(HostFn own) {
    const HostView v = own();
    PyHostState state;
    if (v.binding->is_not_valid()) {
        state.m_not_valid = true;
        state.m_message = v.binding->error_msg();
    }
    return state;
}

bool query_state(const PyHostState& state, std::string& message) { return fn_query_host_state(state, message); }

bool invalidate(const PyHostState& state) { return !fn_check_host_state(state); }

PyObject* tp_new(PyTypeObject* type, const PyHostState& state) {
    if (!fn_check_host_state(state))
        return nullptr;
    if (!PyType_HasFeature(type, Py_TPFLAGS_READY) && PyType_Ready(type) < 0)
        return nullptr;
    return fn_py_clr_type_checked_new(type, state);
}

PyObject* get_type(PyObject* self, PyObject* unused) {
    return wrapClrObject_get_type(reinterpret_cast<PyClrObject*>(self), unused);
}

PyObject* cast_from(PyObject*, PyObject*) { return fn_new_cast_result(0, nullptr); }

namespace {

constexpr int kSqLength = 0, kSqContains = 1, kSqGetItem = 2, kSqGetItemNoCheck = 3, kSqSetItem = 4,
              kSqSetItemNoChek = 5, kMpSetItems = 6, kReverse = 7, kSort = 8, kIndexBy = 9, kCountOf = 10,
              kTypeOf = 11, kCastTo = 12, kReInterpretObj = 13, kCastAs = 14, kIsAssignable = 15;

template <typename F>
F slot(const ArrayInfo& a, int index) {
    return reinterpret_cast<F>(a.host().slots[index]);
}

inline void* handle(PyObject* self) { return fn_clr_handle_of(self); }

bool fits_int32(Py_ssize_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

void index_error() { PyErr_SetString(PyExc_IndexError, "list index out of range"); }

// The length, or -1 with the CLR side's error.
Py_ssize_t length_of(const ArrayInfo& a, PyObject* self) {
    const int32_t n = slot<int32_t (*)(void*)>(a, kSqLength)(handle(self));
    if (PyErr_Occurred())
        return -1;
    return n < 0 ? 0 : n;
}

// ---- per category ----------------------------------------------------------------------------

template <class C>
struct Ops {
    using In = typename C::In;
    using Out = typename C::Out;

    // Element read through SqGetItem at a checked position: a new reference, or null.
    static PyObject* item(const ArrayInfo& a, PyObject* self, Py_ssize_t index) {
        if (!fits_int32(index)) {
            index_error();
            return nullptr;
        }
        Out out = C::out_init();
        const int32_t status = slot<int32_t (*)(void*, int32_t, Out*)>(a, kSqGetItem)(
            handle(self), static_cast<int32_t>(index), &out);
        if (status == 2) {
            if (!PyErr_Occurred())
                index_error();
            return nullptr;
        }
        if (status != 0) {
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_RuntimeError, "the array failed to read an element (status %d)", status);
            return nullptr;
        }
        if (PyErr_Occurred()) {
            C::release_out(out);
            return nullptr;
        }
        return C::to_py(a.elem, out);
    }

    // Element read through SqGetItemNoCheck at a position inside the array.
    static PyObject* item_nocheck(const ArrayInfo& a, PyObject* self, Py_ssize_t index) {
        Out out = C::out_init();
        C::read_nocheck(a.host().slots[kSqGetItemNoCheck], handle(self), static_cast<int32_t>(index), &out);
        if (PyErr_Occurred()) {
            C::release_out(out);
            return nullptr;
        }
        return C::to_py(a.elem, out);
    }

    // Element write of `value` at `index` through SqSetItem (checked) or SqSetItemNoChek.
    static int write(const ArrayInfo& a, PyObject* self, Py_ssize_t index, PyObject* value, bool checked) {
        In in = C::in_init();
        if (!C::convert(a.elem, value, in))
            return -1;
        if (!fits_int32(index)) {
            index_error();
            return -1;
        }
        if (checked) {
            const int32_t status = slot<int32_t (*)(void*, int32_t, typename C::InArg)>(a, kSqSetItem)(
                handle(self), static_cast<int32_t>(index), C::arg(in));
            if (status == 2) {
                if (!PyErr_Occurred())
                    index_error();
                return -1;
            }
            if (status != 0 || PyErr_Occurred()) {
                if (!PyErr_Occurred())
                    PyErr_Format(PyExc_RuntimeError, "the array failed to store an element (status %d)", status);
                return -1;
            }
            return 0;
        }
        slot<int32_t (*)(void*, int32_t, typename C::InArg)>(a, kSqSetItemNoChek)(
            handle(self), static_cast<int32_t>(index), C::arg(in));
        return PyErr_Occurred() ? -1 : 0;
    }

    static int contains(const ArrayInfo& a, PyObject* self, PyObject* value) {
        In in = C::in_init();
        if (!C::convert(a.elem, value, in))
            return -1;
        const int32_t answer = slot<int32_t (*)(void*, typename C::InArg)>(a, kSqContains)(handle(self), C::arg(in));
        return PyErr_Occurred() ? -1 : answer;
    }

    static PyObject* count(const ArrayInfo& a, PyObject* self, PyObject* value) {
        In in = C::in_init();
        if (!C::convert(a.elem, value, in))
            return nullptr;
        const int32_t n = slot<int32_t (*)(void*, typename C::InArg)>(a, kCountOf)(handle(self), C::arg(in));
        return PyErr_Occurred() ? nullptr : PyLong_FromLong(n);
    }

    static PyObject* index_of(const ArrayInfo& a, PyObject* self, PyObject* value, int32_t has_start, int32_t start,
                              int32_t has_stop, int32_t stop) {
        In in = C::in_init();
        if (!C::convert(a.elem, value, in))
            return nullptr;
        const int32_t at = slot<int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, typename C::InArg)>(
            a, kIndexBy)(handle(self), has_start, start, has_stop, stop, C::arg(in));
        if (PyErr_Occurred())
            return nullptr;
        if (at < 0) {
            PyErr_SetString(PyExc_ValueError, "value is not in list");
            return nullptr;
        }
        return PyLong_FromLong(at);
    }
};

// The operations of the element category of a tag.
struct Dispatch {
    PyObject* (*item)(const ArrayInfo&, PyObject*, Py_ssize_t);
    PyObject* (*item_nocheck)(const ArrayInfo&, PyObject*, Py_ssize_t);
    int (*write)(const ArrayInfo&, PyObject*, Py_ssize_t, PyObject*, bool);
    int (*contains)(const ArrayInfo&, PyObject*, PyObject*);
    PyObject* (*count)(const ArrayInfo&, PyObject*, PyObject*);
    PyObject* (*index_of)(const ArrayInfo&, PyObject*, PyObject*, int32_t, int32_t, int32_t, int32_t);
};

template <class C>
constexpr Dispatch dispatch_of() {
    return Dispatch{&Ops<C>::item, &Ops<C>::item_nocheck, &Ops<C>::write, &Ops<C>::contains, &Ops<C>::count,
                    &Ops<C>::index_of};
}

const Dispatch kDispatch[] = {
    dispatch_of<CatClass>(),  dispatch_of<CatStruct>(), dispatch_of<CatInterface>(), dispatch_of<CatString>(),
    dispatch_of<CatObject>(), dispatch_of<CatBoolean>(), dispatch_of<CatInt32>(),    dispatch_of<CatSingle>(),
    dispatch_of<CatDouble>(), dispatch_of<CatColor>(),  dispatch_of<CatPoint>(),     dispatch_of<CatStruct>(),
};

inline const Dispatch& ops(const ArrayInfo& a) { return kDispatch[static_cast<size_t>(a.elem.cat)]; }

// A list of `count` elements read at start, start + step, ...; null with the error.
PyObject* read_list(const ArrayInfo& a, PyObject* self, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count) {
    PyObject* list = PyList_New(count);
    if (list == nullptr)
        return nullptr;
    for (Py_ssize_t k = 0; k < count; ++k) {
        PyObject* item = ops(a).item_nocheck(a, self, start + k * step);
        if (item == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, k, item);
    }
    return list;
}

bool is_sized_sequence(PyObject* value) {
    return PySequence_Check(value) && Py_TYPE(value)->tp_as_sequence != nullptr &&
           Py_TYPE(value)->tp_as_sequence->sq_length != nullptr;
}

}  // namespace

// ---- reading and searching -------------------------------------------------------------------------

Py_ssize_t array_sq_length(const ArrayInfo& a, PyObject* self) { return length_of(a, self); }

PyObject* array_length(const ArrayInfo& a, PyObject* self) {
    const Py_ssize_t n = length_of(a, self);
    return n < 0 ? nullptr : PyLong_FromSsize_t(n);
}

int array_sq_contains(const ArrayInfo& a, PyObject* self, PyObject* value) { return ops(a).contains(a, self, value); }

PyObject* array_contains(const ArrayInfo& a, PyObject* self, PyObject* value) {
    const int answer = ops(a).contains(a, self, value);
    if (answer < 0)
        return nullptr;
    return PyBool_FromLong(answer != 0);
}

PyObject* array_count(const ArrayInfo& a, PyObject* self, PyObject* value) { return ops(a).count(a, self, value); }

PyObject* array_index(const ArrayInfo& a, PyObject* self, PyObject* args) {
    const Py_ssize_t given = PyTuple_Size(args);
    PyObject* value = nullptr;
    Py_ssize_t start = 0, stop = 0;
    if (!PyArg_ParseTuple(args, "O|nn", &value, &start, &stop))
        return nullptr;
    // Start and stop beyond the int32 range are brought to its bounds (the CLR side clamps them to
    // the array in any case).
    auto clamp = [](Py_ssize_t v) {
        if (v < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        if (v > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(v);
    };
    return ops(a).index_of(a, self, value, given > 1 ? 1 : 0, clamp(start), given > 2 ? 1 : 0, clamp(stop));
}

PyObject* array_sq_item(const ArrayInfo& a, PyObject* self, Py_ssize_t index) { return ops(a).item(a, self, index); }

PyObject* array_mp_subscript(const ArrayInfo& a, PyObject* self, PyObject* key) {
    const Py_ssize_t length = length_of(a, self);
    if (length < 0)
        return nullptr;
    if (PyIndex_Check(key)) {
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred())
            return nullptr;
        if (index < 0)
            index += length;
        return ops(a).item(a, self, index);
    }
    if (Py_TYPE(key) == &PySlice_Type) {
        Py_ssize_t start, stop, step;
        if (PySlice_Unpack(key, &start, &stop, &step) < 0)
            return nullptr;
        const Py_ssize_t count = PySlice_AdjustIndices(length, &start, &stop, step);
        if (count <= 0)
            return PyList_New(0);
        return read_list(a, self, start, step, count);
    }
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
    return nullptr;
}

PyObject* array_reverse(const ArrayInfo& a, PyObject* self) {
    slot<int32_t (*)(void*)>(a, kReverse)(handle(self));
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* array_sort(const ArrayInfo& a, PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"key", "reverse", nullptr};
    PyObject* key = nullptr;
    int reverse = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reverse))
        return nullptr;
    if (key != nullptr && key != Py_None) {
        PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
        return nullptr;
    }
    slot<int32_t (*)(void*, int32_t)>(a, kSort)(handle(self), reverse ? 1 : 0);
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

// ---- writing, concatenation and repetition ---------------------------------------------------------

int array_sq_ssitem(const ArrayInfo& a, PyObject* self, Py_ssize_t index, PyObject* value) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_ValueError, "elements removing not supported");
        return -1;
    }
    return ops(a).write(a, self, index, value, true);
}

int array_mp_ssubscript(const ArrayInfo& a, PyObject* self, PyObject* key, PyObject* value) {
    const Py_ssize_t length = length_of(a, self);
    if (length < 0)
        return -1;
    if (PyIndex_Check(key)) {
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred())
            return -1;
        if (index < 0)
            index += length;
        if (value == nullptr) {
            PyErr_SetString(PyExc_ValueError, "elements removing not supported");
            return -1;
        }
        return ops(a).write(a, self, index, value, true);
    }
    if (Py_TYPE(key) != &PySlice_Type) {
        PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
        return -1;
    }
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0)
        return -1;
    const Py_ssize_t count = PySlice_AdjustIndices(length, &start, &stop, step);
    if (value == nullptr) {
        PyErr_SetString(PyExc_ValueError, "elements removing not supported");
        return -1;
    }
    auto size_error = [count](Py_ssize_t size) {
        PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", size,
                     count);
        return -1;
    };
    if (PyList_CheckExact(value) || PyTuple_CheckExact(value)) {
        Py_INCREF(value);
        const bool is_list = PyList_CheckExact(value);
        const Py_ssize_t size = is_list ? PyList_GET_SIZE(value) : PyTuple_GET_SIZE(value);
        if (size != count) {
            Py_DECREF(value);
            return size_error(size);
        }
        for (Py_ssize_t i = 0; i < count; ++i) {
            // Read afresh each time: a converter may run Python code that changes the list.
            if (is_list && i >= PyList_GET_SIZE(value)) {
                Py_DECREF(value);
                PyErr_SetString(PyExc_RuntimeError, "list changed size during assignment");
                return -1;
            }
            PyObject* item = is_list ? PyList_GET_ITEM(value, i) : PyTuple_GET_ITEM(value, i);
            Py_INCREF(item);
            const int rc = ops(a).write(a, self, start + i * step, item, false);
            Py_DECREF(item);
            if (rc < 0) {
                Py_DECREF(value);
                return -1;
            }
        }
        Py_DECREF(value);
        return 0;
    }
    if (!is_sized_sequence(value)) {
        PyErr_SetString(PyExc_TypeError, "must assign iterable to extended slice");
        return -1;
    }
    const Py_ssize_t size = PySequence_Size(value);
    if (size < 0)
        return -1;
    if (size != count)
        return size_error(size);
    VariantArg source = {};
    int is_struct = 0;
    if (fn_is_this_module_clr_instance(value, &is_struct) || fn_is_instance_has_host_markattr(value, &is_struct)) {
        source.m_code = is_struct;
        source.m_payload = fn_clr_handle_of(value);
        const int32_t step32 = fits_int32(step) ? static_cast<int32_t>(step) : (step > 0 ? 1 : -1);
        const int32_t done = slot<int32_t (*)(void*, const VariantArg*, int32_t, int32_t, int32_t)>(a, kMpSetItems)(
            handle(self), &source, static_cast<int32_t>(start), static_cast<int32_t>(count), step32);
        if (PyErr_Occurred())
            return -1;
        if (done == 1)
            return 0;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PySequence_GetItem(value, i);
        if (item == nullptr)
            return -1;
        const int rc = ops(a).write(a, self, start + i * step, item, false);
        Py_DECREF(item);
        if (rc < 0)
            return -1;
    }
    return 0;
}

PyObject* array_sq_concat(const ArrayInfo& a, PyObject* self, PyObject* other) {
    const Py_ssize_t length = length_of(a, self);
    if (length < 0)
        return nullptr;
    if (PyList_CheckExact(other) || PyTuple_CheckExact(other)) {
        Py_INCREF(other);
        PyObject* head = read_list(a, self, 0, 1, length);
        if (head == nullptr) {
            Py_DECREF(other);
            return nullptr;
        }
        // The operand's items as they stand once the elements are read.
        PyObject* items = PySequence_Fast(other, "argument must be iterable or sequence");
        Py_DECREF(other);
        if (items == nullptr) {
            Py_DECREF(head);
            return nullptr;
        }
        const Py_ssize_t m = PySequence_Fast_GET_SIZE(items);
        Py_ssize_t total = 0;
        PyObject* list = fn_concat_size(length, m, &total) ? PyList_New(total) : nullptr;
        if (list != nullptr) {
            for (Py_ssize_t i = 0; i < length; ++i) {
                PyObject* item = PyList_GET_ITEM(head, i);
                Py_INCREF(item);
                PyList_SET_ITEM(list, i, item);
            }
            PyObject** src = PySequence_Fast_ITEMS(items);
            for (Py_ssize_t i = 0; i < m; ++i) {
                Py_INCREF(src[i]);
                PyList_SET_ITEM(list, length + i, src[i]);
            }
        }
        Py_DECREF(items);
        Py_DECREF(head);
        return list;
    }
    if (is_sized_sequence(other)) {
        const Py_ssize_t m = PySequence_Size(other);
        if (m < 0)
            return nullptr;
        PyObject* head = read_list(a, self, 0, 1, length);
        if (head == nullptr)
            return nullptr;
        for (Py_ssize_t i = 0; i < m; ++i) {
            PyObject* item = PySequence_GetItem(other, i);
            if (item == nullptr || PyList_Append(head, item) < 0) {
                Py_XDECREF(item);
                Py_DECREF(head);
                return nullptr;
            }
            Py_DECREF(item);
        }
        return head;
    }
    if (!PyShlObject_HasIter(other)) {
        PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
        return nullptr;
    }
    PyObject* list = read_list(a, self, 0, 1, length);
    if (list == nullptr)
        return nullptr;
    PyObject* iterator = PyObject_GetIter(other);
    if (iterator == nullptr) {
        Py_DECREF(list);
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, "argument must be iterable");
        return nullptr;
    }
    while (PyObject* item = PyIter_Next(iterator)) {
        const int rc = PyList_Append(list, item);
        Py_DECREF(item);
        if (rc < 0)
            break;
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

PyObject* array_sq_repeat(const ArrayInfo& a, PyObject* self, Py_ssize_t count) {
    const Py_ssize_t length = length_of(a, self);
    if (length < 0)
        return nullptr;
    if (count <= 0 || length == 0)
        return PyList_New(0);
    Py_ssize_t total = 0;
    if (!fn_repeat_size(length, count, &total))
        return nullptr;
    PyObject* list = PyList_New(total);
    if (list == nullptr)
        return nullptr;
    for (Py_ssize_t i = 0; i < length; ++i) {
        PyObject* item = ops(a).item_nocheck(a, self, i);
        if (item == nullptr) {
            // The slots not yet filled are null, which the list's release skips.
            Py_DECREF(list);
            return nullptr;
        }
        for (Py_ssize_t k = 0; k < count; ++k) {
            if (k != 0)
                Py_INCREF(item);
            PyList_SET_ITEM(list, i + k * length, item);
        }
    }
    return list;
}

PyObject* array_copy(const ArrayInfo& a, PyObject* self) { return array_sq_repeat(a, self, 1); }

// ---- cast hooks ------------------------------------------------------------------------------------

namespace {

PyObject* cast_result(const ArrayInfo& a, int32_t status, void* out) {
    if (PyErr_Occurred() && status == -1) {
        fn_release_unowned_handle(out);
        return nullptr;
    }
    if (status == 0) {
        fn_release_unowned_handle(out);
        return fn_new_cast_result(0, nullptr);
    }
    PyObject* wrapper = fn_conv_clr_clsobj_to_py_clsobj(out, a.type);
    if (wrapper == nullptr)
        return PyErr_Occurred() ? nullptr : fn_new_cast_result(status, nullptr);
    PyObject* result = fn_new_cast_result(status, wrapper);
    Py_DECREF(wrapper);
    return result;
}

}  // namespace

PyObject* array_type_of(const ArrayInfo& a) {
    if (invalidate(a.state()))
        return nullptr;
    void* out = nullptr;
    slot<int32_t (*)(void**)>(a, kTypeOf)(&out);
    return fn_py_type_of_handle(out);
}

PyObject* array_is_assignable(const ArrayInfo& a, PyObject* value) {
    if (invalidate(a.state()))
        return nullptr;
    void* h = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &h))
        Py_RETURN_FALSE;
    return PyBool_FromLong(slot<int32_t (*)(void*)>(a, kIsAssignable)(h) != 0);
}

PyObject* array_cast_as(const ArrayInfo& a, PyObject* value) {
    if (invalidate(a.state()))
        return nullptr;
    void* h = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &h))
        return fn_new_cast_result(0, nullptr);
    // Initialised, so that a status reporting no cast never wraps what the CLR side left there.
    void* out = nullptr;
    const int32_t status = slot<int32_t (*)(void*, void**)>(a, kCastAs)(h, &out);
    return cast_result(a, status, out);
}

PyObject* array_cast_to(const ArrayInfo& a, PyObject* value) {
    if (invalidate(a.state()))
        return nullptr;
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_handle(value, &record))
        return fn_new_cast_result(0, nullptr);
    void* out = nullptr;
    const int32_t status = slot<int32_t (*)(const VariantArg*, void**)>(a, kCastTo)(&record, &out);
    return cast_result(a, status, out);
}

PyObject* array_reinterpret_obj(const ArrayInfo& a, PyObject* value) {
    if (invalidate(a.state()))
        return nullptr;
    void* h = nullptr;
    if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object == nullptr || !wrpPyl_trancaps_py_to_clr_359C4ED8_Object(value, &h)) {
        PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                     Py_TYPE(value)->tp_name);
        return nullptr;
    }
    void* out = nullptr;
    const int32_t status = slot<int32_t (*)(void*, void**)>(a, kReInterpretObj)(h, &out);
    if (status == 0 && PyErr_Occurred()) {
        fn_release_unowned_handle(out);
        return nullptr;
    }
    return fn_conv_clr_clsobj_to_py_clsobj(out, a.type);
}

// ---- the argument converter --------------------------------------------------------------------

int array_converter(PyTypeObject* own, HostFn host, int slot_index, StateFn state, PyObject* value, VariantArg* out) {
    if (value == Py_None) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = nullptr;
        return 1;
    }
    if (own != nullptr && (Py_TYPE(value) == own || PyType_IsSubtype(Py_TYPE(value), own))) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = fn_clr_handle_of(value);
        return 1;
    }
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &out->m_payload)) {
        if (invalidate(state()))
            return 0;
        const int32_t assignable = reinterpret_cast<int32_t (*)(void*)>(host().slots[slot_index])(out->m_payload);
        if (assignable != 0) {
            out->m_code = VARG_CLR_OBJECT;
            return 1;
        }
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_TypeError, "can't build Array value from '%s'", Py_TYPE(value)->tp_name);
        return 0;
    }
    if (PyType_HasFeature(Py_TYPE(value), Py_TPFLAGS_LIST_SUBCLASS)) {
        out->m_code = VARG_PY_OBJECT;
        out->m_payload = value;
        return 1;
    }
    if (is_sized_sequence(value)) {
        out->m_code = VARG_PY_SEQUENCE;
        out->m_payload = value;
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build Array value from '%s'", Py_TYPE(value)->tp_name);
    return 0;
}

}  // namespace pygn
