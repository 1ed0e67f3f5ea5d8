#pragma once
// The sequence protocol of every list- and array-like wrapper (untyped list, array and array list,
// typed lists and typed arrays), written once over an element adapter.
//
// Rules every operation keeps:
// 1. Nothing reaches the CLR side cut to its low 32 bits: a subscript beyond the Int32 range raises
//    IndexError, an index argument or count beyond it OverflowError, a repetition whose result an
//    Int32 could not count MemoryError.
// 2. A negative length from the CLR side without an error counts as an empty sequence.
// 3. Python code may run during any conversion or CLR call (a time zone's utcoffset, a callback of
//    the CLR side), so a list or tuple source is copied into a tuple of our own before its items are
//    used: a caller's list cannot change under the loop. A CLR source that the CLR side did not take
//    whole may be this very sequence (x[::-1] = x): it is read in full before the first write.
// 4. Reading operations build new Python lists at their final size, one unchecked read per element.
//
// An adapter `A` says how the kind's elements cross; it is a template argument held by reference, so
// element access is inlined and costs no indirect call beyond the kind's own delegates. It provides:
//   In, Out                     the value record handed to the CLR side, the element record read back
//   kWhat                       "list" or "array", for the messages of contract violations
//   kRules                      the kind's Rule flags (below), by deriving from Rules<...>
//   in_init(), out_init()       records preset for one call
//   convert(value, In&)         false with the converter's error
//   to_py(Out&)                 takes the record over: a new reference, or NULL with the error
//   release(Out&)               drops a record read before a failure
//   clr_length, get, get_nocheck, set, set_nocheck, set_items, contains, count_of, index_by,
//   reverse, sort                                  the delegates of every kind
//   add, remove, clear, insert, remove_at, pop, concat_clr, repeat_in_place, remove_items,
//   reserve                                        the delegates of the list kinds (kDeletes)
//   unexpected_status(status, storing)            the error for a status the delegate may not give

#include <Python.h>

#include <cstdint>
#include <limits>

#include "py_clr_object.h"
#include "py_index_limits.h"
#include "py_kind_protocols.h"
#include "py_markattrs.h"
#include "py_records.h"
#include "py_sequence_exports.h"
#include "py_sequence_operands.h"
#include "py_type_protocol.h"
#include "py_variant_convert.h"

namespace pyseq {

constexpr char kIndexOutOfRange[] = "list index out of range";
constexpr char kNotIterableOrSequence[] = "argument must be iterable or sequence";
constexpr char kNotIterable[] = "argument must be iterable";
constexpr char kExtendedSlice[] = "must assign iterable to extended slice";
constexpr char kNoRemoving[] = "elements removing not supported";

inline bool in_int32(Py_ssize_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

inline int32_t clamp_int32(Py_ssize_t value) {
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

inline void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

inline PyObject* none_or_fail() {
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

inline PyObject* self_or_fail(PyObject* self) {
    if (PyErr_Occurred())
        return nullptr;
    Py_INCREF(self);
    return self;
}

inline void raise_index_error() { PyErr_SetString(PyExc_IndexError, kIndexOutOfRange); }

inline void raise_bad_key(PyObject* key) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
}

inline void raise_size_mismatch(Py_ssize_t given, Py_ssize_t expected) {
    PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                 expected);
}

// The error for a status outside a delegate's contract: the CLR side's own, or SystemError.
inline void raise_unexpected_status(const char* what, int32_t status) {
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "unexpected status %d from the CLR %s", static_cast<int>(status), what);
}

// The record of a CLR object given as a source (a wrapper of this module, or a marked object);
// false for any other object.
inline bool clr_source(PyObject* object, VariantArg* record) {
    *record = VariantArg{};
    int code = 0;
    if (!fn_is_this_module_clr_instance(object, &code) && !fn_is_instance_has_host_markattr(object, &code))
        return false;
    record->m_code = code;
    record->m_payload = fn_clr_handle_of(object);
    return true;
}

// The items of an exact list or tuple as a tuple of our own (rule 3).
inline PyObject* own_items(PyObject* source) {
    if (PyTuple_CheckExact(source)) {
        Py_INCREF(source);
        return source;
    }
    return PyList_AsTuple(source);
}

// Start, step and number of positions of a slice adjusted to a length.
struct SliceBounds {
    Py_ssize_t start = 0, stop = 0, step = 1, count = 0;
    Py_ssize_t at(Py_ssize_t k) const { return start + k * step; }
};

inline bool slice_bounds(PyObject* slice, Py_ssize_t length, SliceBounds* out) {
    if (PySlice_Unpack(slice, &out->start, &out->stop, &out->step) < 0)
        return false;
    out->count = PySlice_AdjustIndices(length, &out->start, &out->stop, out->step);
    if (out->count < 0)
        out->count = 0;
    return true;
}

// The step of a bulk call: a slice of 0 or 1 position is the same for any step, so a step beyond
// the Int32 range (which selects at most one position) crosses as +1 or -1.
inline int32_t clr_step(Py_ssize_t step, Py_ssize_t count) {
    if (count <= 1 || !in_int32(step))
        return step > 0 ? 1 : -1;
    return static_cast<int32_t>(step);
}

// Where the kinds differ: each flag is one rule that one kind keeps and another does not.
enum Rule : unsigned {
    kDeletes = 1u << 0,               // item and slice deletion (else "elements removing not supported")
    kLengthForEveryKey = 1u << 1,     // a subscript reads the length also for a key of the wrong type
    kReadsForZeroCopies = 1u << 2,    // x * 0 still reads (and drops) every element
    kClampsSearchBounds = 1u << 3,    // index() brings start and stop into Int32 (else OverflowError)
    kRemovesRunFromLowest = 1u << 4,  // a contiguous run is removed as its lowest index with step -1
};

template <unsigned R>
struct Rules {
    static constexpr unsigned kRules = R;
};

template <class A>
struct Seq {
    using Adapter = A;
    using In = typename A::In;
    using Out = typename A::Out;
    static constexpr bool has(Rule rule) { return (A::kRules & rule) != 0; }

    // An "O&" converter into the adapter's value record.
    struct Converted {
        const A* adapter;
        In in;
        static int run(PyObject* value, void* self) {
            Converted* c = static_cast<Converted*>(self);
            return c->adapter->convert(value, c->in) ? 1 : 0;
        }
    };

    // ---- reading ---------------------------------------------------------------------------

    static bool take_length(const A& a, PyObject* self, Py_ssize_t* out) {
        const int32_t length = a.clr_length(handle_of(self));
        if (PyErr_Occurred())
            return false;
        *out = length < 0 ? 0 : length;
        return true;
    }

    static Py_ssize_t sq_length(const A& a, PyObject* self) {
        Py_ssize_t length = 0;
        return take_length(a, self, &length) ? length : -1;
    }

    static PyObject* length(const A& a, PyObject* self) {
        Py_ssize_t length = 0;
        return take_length(a, self, &length) ? PyLong_FromSsize_t(length) : nullptr;
    }

    // The element at a position the caller has bounded by the length: a new reference or NULL.
    static PyObject* read_unchecked(const A& a, PyObject* self, Py_ssize_t index) {
        Out out = a.out_init();
        a.get_nocheck(handle_of(self), static_cast<int32_t>(index), &out);
        if (PyErr_Occurred()) {
            a.release(out);
            return nullptr;
        }
        return a.to_py(out);
    }

    static PyObject* item_read(const A& a, PyObject* self, Py_ssize_t index) {
        if (!in_int32(index)) {
            raise_index_error();
            return nullptr;
        }
        Out out = a.out_init();
        const int32_t status = a.get(handle_of(self), static_cast<int32_t>(index), &out);
        if (status == 0 && !PyErr_Occurred())
            return a.to_py(out);
        a.release(out);
        if (status == 2 && !PyErr_Occurred())
            raise_index_error();
        else
            a.unexpected_status(status, false);
        return nullptr;
    }

    // Elements 0 .. length - 1 at slots k + j * length of `list` for j below `copies`; with no
    // copies each is read and dropped. False with the error set.
    static bool fill(const A& a, PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
        for (Py_ssize_t k = 0; k < length; ++k) {
            PyObject* element = read_unchecked(a, self, k);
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

    static PyObject* slice_read(const A& a, PyObject* self, const SliceBounds& bounds) {
        PyObject* list = PyList_New(bounds.count);
        if (list == nullptr)
            return nullptr;
        for (Py_ssize_t k = 0; k < bounds.count; ++k) {
            PyObject* element = read_unchecked(a, self, bounds.at(k));
            if (element == nullptr)
                break;
            PyList_SET_ITEM(list, k, element);
        }
        return fn_list_or_fail(list);
    }

    // The length a subscript needs; false with the error.
    static bool key_length(const A& a, PyObject* self, PyObject* key, Py_ssize_t* length) {
        *length = 0;
        if (!has(kLengthForEveryKey) && !PyIndex_Check(key) && !PySlice_Check(key))
            return true;
        return take_length(a, self, length);
    }

    // An integer key made positive by the length once; IndexError beyond Py_ssize_t.
    static bool key_index(PyObject* key, Py_ssize_t length, Py_ssize_t* out) {
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred())
            return false;
        *out = index < 0 ? index + length : index;
        return true;
    }

    static PyObject* sq_item(const A& a, PyObject* self, Py_ssize_t index) { return item_read(a, self, index); }

    static PyObject* mp_subscript(const A& a, PyObject* self, PyObject* key) {
        Py_ssize_t length = 0, index = 0;
        if (!key_length(a, self, key, &length))
            return nullptr;
        if (PyIndex_Check(key))
            return key_index(key, length, &index) ? item_read(a, self, index) : nullptr;
        if (PySlice_Check(key)) {
            SliceBounds bounds;
            return slice_bounds(key, length, &bounds) ? slice_read(a, self, bounds) : nullptr;
        }
        raise_bad_key(key);
        return nullptr;
    }

    // ---- searching and ordering -------------------------------------------------------------

    static int sq_contains(const A& a, PyObject* self, PyObject* value) {
        In in = a.in_init();
        if (!a.convert(value, in))
            return -1;
        const int32_t found = a.contains(handle_of(self), in);
        if (PyErr_Occurred())
            return -1;
        return found != 0 ? 1 : 0;
    }

    static PyObject* contains(const A& a, PyObject* self, PyObject* value) {
        const int found = sq_contains(a, self, value);
        return found < 0 ? nullptr : PyBool_FromLong(found);
    }

    static PyObject* count(const A& a, PyObject* self, PyObject* value) {
        In in = a.in_init();
        if (!a.convert(value, in))
            return nullptr;
        const int32_t found = a.count_of(handle_of(self), in);
        return PyErr_Occurred() ? nullptr : PyLong_FromLong(found);
    }

    static bool search_bound(Py_ssize_t value, int32_t* out) {
        if (!has(kClampsSearchBounds))
            return fn_index_arg_to_int32(value, out);
        *out = clamp_int32(value);
        return true;
    }

    // index(x[, start[, stop]]), parsed "O&|nn": the value is converted before start and stop are
    // read, so the conversion's error stands.
    static PyObject* index(const A& a, PyObject* self, PyObject* args) {
        Converted value{&a, a.in_init()};
        Py_ssize_t start = 0, stop = 0;
        if (!PyArg_ParseTuple(args, "O&|nn", &Converted::run, &value, &start, &stop))
            return nullptr;
        int32_t clr_start = 0, clr_stop = 0;
        if (!search_bound(start, &clr_start) || !search_bound(stop, &clr_stop))
            return nullptr;
        const Py_ssize_t given = PyTuple_GET_SIZE(args);
        const int32_t at =
            a.index_by(handle_of(self), given > 1 ? 1 : 0, clr_start, given > 2 ? 1 : 0, clr_stop, value.in);
        if (PyErr_Occurred())
            return nullptr;
        if (at < 0) {
            PyErr_SetString(PyExc_ValueError, "value is not in list");
            return nullptr;
        }
        return PyLong_FromLong(at);
    }

    static PyObject* sort(const A& a, PyObject* self, PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key", "reverse", nullptr};
        PyObject* key = nullptr;
        int reverse = 0;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reverse))
            return nullptr;
        if (key != nullptr && key != Py_None) {
            PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
            return nullptr;
        }
        a.sort(handle_of(self), reverse != 0 ? 1 : 0);
        return none_or_fail();
    }

    static PyObject* reverse(const A& a, PyObject* self) {
        a.reverse(handle_of(self));
        return none_or_fail();
    }

    // ---- new lists ---------------------------------------------------------------------------

    static PyObject* sq_concat(const A& a, PyObject* self, PyObject* other) {
        Py_ssize_t length = 0;
        if (!take_length(a, self, &length))
            return nullptr;
        return fn_concat_to_new_list(other, length,
                                     [&](PyObject* list, Py_ssize_t n) { return fill(a, self, list, n, 1); });
    }

    static PyObject* sq_repeat(const A& a, PyObject* self, Py_ssize_t count) {
        const Py_ssize_t copies = count < 0 ? 0 : count;
        Py_ssize_t length = 0, size = 0;
        if (!take_length(a, self, &length))
            return nullptr;
        if (copies == 0 && !has(kReadsForZeroCopies))
            return PyList_New(0);
        if (!fn_repeat_size(length, copies, &size))
            return nullptr;
        PyObject* list = PyList_New(size);
        if (list == nullptr)
            return nullptr;
        fill(a, self, list, length, copies);
        return fn_list_or_fail(list);
    }

    static PyObject* copy(const A& a, PyObject* self) { return sq_repeat(a, self, 1); }

    // ---- writing -----------------------------------------------------------------------------

    static int status_result(const A& a, int32_t status, bool storing) {
        if (PyErr_Occurred())
            return -1;
        if (status == 0)
            return 0;
        if (status == 2)
            raise_index_error();
        else
            a.unexpected_status(status, storing);
        return -1;
    }

    // x[i] = v: the value is converted first, so its error stands also for a position beyond Int32.
    static int item_store(const A& a, PyObject* self, Py_ssize_t index, PyObject* value) {
        In in = a.in_init();
        if (!a.convert(value, in))
            return -1;
        if (!in_int32(index)) {
            raise_index_error();
            return -1;
        }
        return status_result(a, a.set(handle_of(self), static_cast<int32_t>(index), in), true);
    }

    static int item_delete(const A& a, PyObject* self, Py_ssize_t index) {
        if constexpr (!has(kDeletes)) {
            PyErr_SetString(PyExc_ValueError, kNoRemoving);
            return -1;
        } else {
            if (!in_int32(index)) {
                raise_index_error();
                return -1;
            }
            return status_result(a, a.remove_at(handle_of(self), static_cast<int32_t>(index)), false);
        }
    }

    static bool store_unchecked(const A& a, PyObject* self, Py_ssize_t index, PyObject* item) {
        In in = a.in_init();
        if (!a.convert(item, in))
            return false;
        a.set_nocheck(handle_of(self), static_cast<int32_t>(index), in);
        return !PyErr_Occurred();
    }

    static bool store_items(const A& a, PyObject* self, const SliceBounds& bounds, PyObject* items) {
        bool done = true;
        for (Py_ssize_t k = 0; done && k < bounds.count; ++k)
            done = store_unchecked(a, self, bounds.at(k), PyTuple_GET_ITEM(items, k));
        return done;
    }

    // Items 0 .. count - 1 of a sequence as a new tuple; NULL with the error.
    static PyObject* take_items(PyObject* source, Py_ssize_t count) {
        PyObject* taken = PyTuple_New(count);
        for (Py_ssize_t k = 0; taken != nullptr && k < count; ++k) {
            PyObject* item = PySequence_GetItem(source, k);
            if (item == nullptr)
                Py_CLEAR(taken);
            else
                PyTuple_SET_ITEM(taken, k, item);
        }
        return taken;
    }

    // x[i:j:k] = source: the sizes must match for every step (every size check comes before the
    // first write); a failure leaves the positions written before it as they are.
    static int slice_assign(const A& a, PyObject* self, const SliceBounds& bounds, PyObject* source) {
        const Py_ssize_t n = bounds.count;
        PyObject* items = nullptr;
        switch (fn_operand_shape(source)) {
        case PyOperandShape::kFast: {
            items = own_items(source);
            if (items == nullptr)
                return -1;
            if (PyTuple_GET_SIZE(items) != n) {
                raise_size_mismatch(PyTuple_GET_SIZE(items), n);
                Py_DECREF(items);
                return -1;
            }
            break;
        }
        case PyOperandShape::kSized: {
            Py_ssize_t size = PySequence_Size(source);
            if (size < 0 && PyErr_Occurred())
                return -1;
            size = size < 0 ? 0 : size;  // a negative size without an error: no items
            if (size != n) {
                raise_size_mismatch(size, n);
                return -1;
            }
            VariantArg record;
            if (!clr_source(source, &record)) {
                for (Py_ssize_t k = 0; k < n; ++k) {
                    PyObject* item = PySequence_GetItem(source, k);
                    if (item == nullptr)
                        return -1;
                    const bool done = store_unchecked(a, self, bounds.at(k), item);
                    Py_DECREF(item);
                    if (!done)
                        return -1;
                }
                return 0;
            }
            const int32_t status = a.set_items(handle_of(self), &record, static_cast<int32_t>(bounds.start),
                                               static_cast<int32_t>(n), clr_step(bounds.step, n));
            if (PyErr_Occurred())
                return -1;
            if (status == 1 || n == 0)
                return 0;
            // Not taken whole: the CLR source may be this very sequence (rule 3).
            items = take_items(source, n);
            if (items == nullptr)
                return -1;
            break;
        }
        case PyOperandShape::kIterable:
        case PyOperandShape::kNone:
            PyErr_SetString(PyExc_TypeError, kExtendedSlice);
            return -1;
        }
        const bool done = store_items(a, self, bounds, items);
        Py_DECREF(items);
        return done ? 0 : -1;
    }

    // del x[i:j:k], from the highest position down.
    static int slice_delete(const A& a, PyObject* self, const SliceBounds& bounds) {
        if constexpr (!has(kDeletes)) {
            PyErr_SetString(PyExc_ValueError, kNoRemoving);
            return -1;
        } else {
            return remove_slice(a, self, bounds);
        }
    }

    static int remove_slice(const A& a, PyObject* self, const SliceBounds& bounds) {
        const Py_ssize_t n = bounds.count;
        Py_ssize_t start = bounds.start, step = bounds.step;
        if (step > 0) {
            start = start + (n - 1) * step;
            step = -step;
        }
        if (has(kRemovesRunFromLowest) && step == -1)
            start = start - n + 1;
        if (start < 0)
            start = 0;
        a.remove_items(handle_of(self), static_cast<int32_t>(start), static_cast<int32_t>(n), clr_step(step, n));
        return PyErr_Occurred() ? -1 : 0;
    }

    // The item slot: the interpreter has adjusted a negative position already.
    static int sq_ass_item(const A& a, PyObject* self, Py_ssize_t index, PyObject* value) {
        return value != nullptr ? item_store(a, self, index, value) : item_delete(a, self, index);
    }

    static int mp_ass_subscript(const A& a, PyObject* self, PyObject* key, PyObject* value) {
        Py_ssize_t length = 0, index = 0;
        if (!key_length(a, self, key, &length))
            return -1;
        if (PyIndex_Check(key))
            return key_index(key, length, &index) ? sq_ass_item(a, self, index, value) : -1;
        if (!PySlice_Check(key)) {
            raise_bad_key(key);
            return -1;
        }
        SliceBounds bounds;
        if (!slice_bounds(key, length, &bounds))
            return -1;
        return value != nullptr ? slice_assign(a, self, bounds, value) : slice_delete(a, self, bounds);
    }

    // ---- growing (the list kinds) -------------------------------------------------------------

    static bool append_one(const A& a, PyObject* self, PyObject* value) {
        In in = a.in_init();
        if (!a.convert(value, in))
            return false;
        a.add(handle_of(self), in);
        return !PyErr_Occurred();
    }

    static PyObject* append(const A& a, PyObject* self, PyObject* value) {
        return append_one(a, self, value) ? none_or_fail() : nullptr;
    }

    static PyObject* insert(const A& a, PyObject* self, PyObject* args) {
        Py_ssize_t index = 0;
        Converted value{&a, a.in_init()};
        if (!PyArg_ParseTuple(args, "nO&", &index, &Converted::run, &value))
            return nullptr;
        int32_t clr_index = 0;
        if (!fn_index_arg_to_int32(index, &clr_index))
            return nullptr;
        a.insert(handle_of(self), clr_index, value.in);
        return none_or_fail();
    }

    // Appends the items of a Python source; a CLR source the CLR side takes whole is done already.
    static PyObject* extend(const A& a, PyObject* self, PyObject* source) {
        VariantArg record;
        if (clr_source(source, &record)) {
            const int32_t status = a.concat_clr(handle_of(self), &record);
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
            bool done = a.reserve(handle_of(self), PyTuple_GET_SIZE(items));
            for (Py_ssize_t k = 0; done && k < PyTuple_GET_SIZE(items); ++k)
                done = append_one(a, self, PyTuple_GET_ITEM(items, k));
            Py_DECREF(items);
            return done ? none_or_fail() : nullptr;
        }
        case PyOperandShape::kSized: {
            const Py_ssize_t size = PySequence_Size(source);
            if (size < 0)
                return none_or_fail();
            if (!a.reserve(handle_of(self), size))
                return nullptr;
            for (Py_ssize_t k = 0; k < size; ++k) {
                PyObject* item = PySequence_GetItem(source, k);
                if (item == nullptr)
                    return nullptr;
                const bool done = append_one(a, self, item);
                Py_DECREF(item);
                if (!done)
                    return nullptr;
            }
            return none_or_fail();
        }
        case PyOperandShape::kIterable: {
            PyObject* iterator = PyObject_GetIter(source);
            if (iterator == nullptr) {
                if (!PyErr_Occurred())
                    PyErr_SetString(PyExc_ValueError, kNotIterable);
                return nullptr;
            }
            while (PyObject* item = PyIter_Next(iterator)) {
                const bool done = append_one(a, self, item);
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

    static PyObject* sq_inplace_concat(const A& a, PyObject* self, PyObject* other) {
        PyObject* result = extend(a, self, other);
        if (result == nullptr)
            return nullptr;
        Py_DECREF(result);
        Py_INCREF(self);
        return self;
    }

    static PyObject* sq_inplace_repeat(const A& a, PyObject* self, Py_ssize_t count) {
        int32_t clr_count = 0;
        if (!fn_count_arg_to_int32(count, &clr_count))
            return nullptr;
        if (clr_count > 1) {
            // The repeated sequence must still be countable by an Int32.
            Py_ssize_t length = 0;
            if (!take_length(a, self, &length))
                return nullptr;
            if (length > std::numeric_limits<int32_t>::max() / clr_count)
                return PyErr_NoMemory();
        }
        a.repeat_in_place(handle_of(self), clr_count);
        return self_or_fail(self);
    }

    static PyObject* remove(const A& a, PyObject* self, PyObject* value) {
        In in = a.in_init();
        if (!a.convert(value, in))
            return nullptr;
        const int32_t removed = a.remove(handle_of(self), in);
        if (PyErr_Occurred())
            return nullptr;
        if (removed == 0) {
            PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
            return nullptr;
        }
        Py_RETURN_NONE;
    }

    static PyObject* pop(const A& a, PyObject* self, PyObject* args) {
        const Py_ssize_t given = PyTuple_GET_SIZE(args);
        if (fn_check_args_count_out_of_range(given, "pop", 0, 1))
            return nullptr;
        Py_ssize_t index = 0;
        if (given == 1 && !fn_conv_py_optional_to_ssize_t(args, &index))
            return nullptr;
        int32_t clr_index = 0;
        if (!fn_index_arg_to_int32(index, &clr_index))
            return nullptr;
        Out out = a.out_init();
        const int32_t status = a.pop(handle_of(self), static_cast<int32_t>(given), clr_index, &out);
        if (status == 0 && !PyErr_Occurred())
            return a.to_py(out);
        a.release(out);
        if (PyErr_Occurred())
            return nullptr;
        if (status == 1)
            PyErr_SetString(PyExc_IndexError, "pop from empty list");
        else if (status == 2)
            PyErr_SetString(PyExc_IndexError, "pop index out of range");
        else
            a.unexpected_status(status, false);
        return nullptr;
    }

    static PyObject* clear(const A& a, PyObject* self) {
        a.clear(handle_of(self));
        return none_or_fail();
    }
};

// The untyped kinds: values cross as variant records, elements as Python objects the CLR side built,
// through a host whose delegates carry the same names. `Kind` gives the host, the rules, the length,
// the unchecked store (whose name differs between the hosts) and the room asked before an extend.
template <class Kind>
struct VariantElements : Kind {
    using In = VariantArg;
    using Out = PyObject*;
    using Host = typename Kind::Host;

    static const Host& host() { return Host::get_instance(); }

    static In in_init() { return VariantArg{}; }
    static Out out_init() { return nullptr; }
    static bool convert(PyObject* value, In& in) { return fn_conv_py_variant_to_clr_variant(value, &in) == 1; }
    static void release(Out& out) { Py_CLEAR(out); }
    static PyObject* to_py(Out& out) {
        if (out == nullptr && !PyErr_Occurred())
            PyErr_Format(PyExc_SystemError, "the CLR %s gave no element and no error", Kind::kWhat);
        return out;
    }
    static void unexpected_status(int32_t status, bool) { raise_unexpected_status(Kind::kWhat, status); }

    static int32_t get(void* h, int32_t index, Out* out) { return host().SqGetItem(h, index, out); }
    static void get_nocheck(void* h, int32_t index, Out* out) { *out = host().SqGetItemNoCheck(h, index); }
    static int32_t set(void* h, int32_t index, In& in) { return host().SqSetItem(h, index, &in); }
    static int32_t set_items(void* h, const VariantArg* source, int32_t start, int32_t n, int32_t step) {
        return host().MpSetItems(h, source, start, n, step);
    }
    static int32_t contains(void* h, In& in) { return host().SqContains(h, &in); }
    static int32_t count_of(void* h, In& in) { return host().CountOf(h, &in); }
    static int32_t index_by(void* h, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, In& in) {
        return host().IndexBy(h, has_start, start, has_stop, stop, &in);
    }
    static void reverse(void* h) { host().Reverse(h); }
    static void sort(void* h, int32_t descending) { host().Sort(h, descending); }

    // The list kinds' own.
    static void add(void* h, In& in) { host().Add(h, &in); }
    static int32_t remove(void* h, In& in) { return host().Remove(h, &in); }
    static void clear(void* h) { host().Clear(h); }
    static void insert(void* h, int32_t index, In& in) { host().Insert(h, index, &in); }
    static int32_t remove_at(void* h, int32_t index) { return host().RemoveAt(h, index); }
    static int32_t pop(void* h, int32_t has_index, int32_t index, Out* out) {
        return host().Pop(h, has_index, index, out);
    }
    static int32_t concat_clr(void* h, const VariantArg* source) { return host().SqInplaceConcat(h, source); }
    static void repeat_in_place(void* h, int32_t count) { host().SqInplaceRepeat(h, count); }
    static void remove_items(void* h, int32_t start, int32_t n, int32_t step) {
        host().MpRemoveItems(h, start, n, step);
    }
};

}  // namespace pyseq
