#pragma once
// The element adapters of the array and array-list kinds for the sequence core (py_sequence_core.h):
// both read and write through their own host; the array never adds or removes elements, the array
// list adds the mutating list methods over the same host.

#include <Python.h>

#include <cstdint>

#include "py_array_host.h"
#include "py_array_list_host.h"
#include "py_sequence_core.h"
#include "py_variant_convert.h"

namespace pye_array {

// The array's own length and unchecked store; the array list adds deletion and EnsureCapacity.
template <class H, unsigned kExtra>
struct ArrayKind : pyseq::Rules<pyseq::kReadsForZeroCopies | pyseq::kRemovesRunFromLowest | kExtra> {
    using Host = H;
    static constexpr const char* kWhat = "array";

    static int32_t clr_length(void* h) { return Host::get_instance().SqLength(h); }
    static void set_nocheck(void* h, int32_t index, VariantArg& in) {
        Host::get_instance().SqSetItemNoChek(h, index, &in);
    }
    // Room for `count` new items, asked once before the first is added.
    static bool reserve(void* h, Py_ssize_t count) {
        int32_t clr_count = 0;
        if (!fn_count_arg_to_int32(count, &clr_count))
            return false;
        Host::get_instance().EnsureCapacity(h, clr_count);
        return !PyErr_Occurred();
    }
};

using ArraySeq = pyseq::Seq<pyseq::VariantElements<ArrayKind<PyHost_ph_Array, 0>>>;
using ArrListSeq = pyseq::Seq<pyseq::VariantElements<ArrayKind<PyHost_ph_ArrList, pyseq::kDeletes>>>;

}  // namespace pye_array
