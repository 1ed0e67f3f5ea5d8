#pragma once
// The element adapters of the array and array-list kinds for the sequence core (py_seq_core.h):
// both read and write through their own host; the array never adds or removes elements, the array
// list adds the mutating list methods over the same host.

#include <Python.h>

#include <cstdint>

#include "py_arrlist_host.h"
#include "py_array_host.h"
#include "py_seq_core.h"
#include "py_var_convert.h"

namespace pye_array {

template <class Host, bool kList>
struct ArrayElements : pyseq::VariantElements {
    static constexpr const char* kWhat = "array";
    static constexpr bool kDeletes = kList;
    static constexpr bool kRemovesRunFromLowest = true;

    static const Host& host() { return Host::get_instance(); }

    static PyObject* to_py(Out& out) {
        if (out == nullptr && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "the CLR array gave no element and no error");
        return out;
    }
    static void unexpected_status(int32_t status, bool) { pyseq::raise_unexpected_status(kWhat, status); }

    static int32_t clr_length(void* h) { return host().SqLength(h); }
    static int32_t get(void* h, int32_t index, Out* out) { return host().SqGetItem(h, index, out); }
    static void get_nocheck(void* h, int32_t index, Out* out) { *out = host().SqGetItemNoCheck(h, index); }
    static int32_t set(void* h, int32_t index, In& in) { return host().SqSetItem(h, index, &in); }
    static void set_nocheck(void* h, int32_t index, In& in) { host().SqSetItemNoChek(h, index, &in); }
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

    // The array list's own.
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
    // Room for `count` new items, asked once before the first is added.
    static bool reserve(void* h, Py_ssize_t count) {
        int32_t clr_count = 0;
        if (!fn_count_arg_to_int32(count, &clr_count))
            return false;
        host().EnsureCapacity(h, clr_count);
        return !PyErr_Occurred();
    }
};

using ArraySeq = pyseq::Seq<ArrayElements<PyHost_ph_Array, false>>;
using ArrListSeq = pyseq::Seq<ArrayElements<PyHost_ph_ArrList, true>>;

}  // namespace pye_array
