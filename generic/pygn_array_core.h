#pragma once
// The typed enumerables, arrays and enumerators of every element tag: what the generated per-tag
// pieces (codegen/gen_generic_arrays.py) hand to the shared runtime of generic/, written once.
//
// A tag is described by data: its element category, the element type's own conversions where the
// category needs them, its hosts and its validity records. The generated pieces are one-line
// functions with the tag in their names over the functions below. The generated part is compiled
// once against the limited API, so this header uses the stable ABI only; the runtime itself and
// the type objects are compiled per interpreter.

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host_binding.h"
#include "py_clr_object.h"
#include "py_host_state.h"
#include "py_records.h"

namespace pygn {

// How one element crosses between Python and the CLR side.
enum class Cat : uint8_t {
    Class,      // a CLR handle (null for None), the element class's own conversions
    Struct,     // the value type: a VariantArg in, a handle of a boxed copy out
    Interface,  // a VariantArg in, a PyObjectOutArg out
    String,     // a PyStringArg in, a Python object built by the CLR side out
    Object,     // a VariantArg of the untyped codes in, a Python object out
    Boolean,    // one byte
    Int32,
    Single,
    Double,  // in only (array readers)
    Color,   // ShlColorObject, 8 bytes
    Point,   // ShlPointFObject, 16 bytes
    Nested,  // an inner array: a VariantArg from the inner element's array converter in, a handle out
};

// Element conversions of the categories that use the element type's own ones: into the category's
// in-record (a handle for Class, a VariantArg for Struct, Interface and Nested), 1 or 0 with the
// error set; out of a handle (Class, Struct, Nested) or of a PyObjectOutArg (Interface).
using ConvIn = int (*)(PyObject* value, void* out);
using ConvOut = PyObject* (*)(void* record);

struct Elem {
    Cat cat;
    ConvIn conv_in;
    ConvOut conv_out;
};

// A host singleton of one generic interop class: the binding and its delegate slots.
struct HostView {
    const HostBinding* binding;
    void* const* slots;
};
using HostFn = HostView (*)();
using StateFn = const PyHostState& (*)();
using QueryFn = bool (*)(std::string& message);

// A generic host: `N` delegates of `clr_class`, bound in order on first use.
template <size_t N>
struct GenericHost : HostBinding {
    void* m_slots[N];
    __attribute__((noinline)) GenericHost(const char* clr_class, const char* const* names) {
        bind_all(clr_class, names, m_slots, N);
    }
    GenericHost(const GenericHost&) = delete;
    GenericHost& operator=(const GenericHost&) = delete;
};

// Delegates of the array and enumerator hosts, in binding order: X(slot index, delegate name).
// clang-format off
#define PYGN_ARRAY_SLOTS(X)                                                                              \
    X(kSqLength, "SqLength") X(kSqContains, "SqContains") X(kSqGetItem, "SqGetItem")                     \
    X(kSqGetItemNoCheck, "SqGetItemNoCheck") X(kSqSetItem, "SqSetItem") X(kSqSetItemNoChek, "SqSetItemNoChek") \
    X(kMpSetItems, "MpSetItems") X(kReverse, "Reverse") X(kSort, "Sort") X(kIndexBy, "IndexBy")          \
    X(kCountOf, "CountOf") X(kTypeOf, "btp_TypeOf") X(kCastTo, "btp_CastTo")                             \
    X(kReInterpretObj, "btp_ReInterpretObj") X(kCastAs, "btp_CastAs") X(kIsAssignable, "btp_IsAssignable")
// clang-format on
// clang-format off
#define PYGN_ITER_SLOTS(X)                                                                      \
    X(kMoveNext, "MoveNext") X(kTypeOf, "btp_TypeOf") X(kCastTo, "btp_CastTo") X(kCastAs, "btp_CastAs") \
    X(kIsAssignable, "btp_IsAssignable")
// clang-format on

#define PYGN_SLOT_INDEX(index, name) index,
#define PYGN_SLOT_ONE(index, name) +1
struct ArraySlot {
    enum : int { PYGN_ARRAY_SLOTS(PYGN_SLOT_INDEX) };
};
struct IterSlot {
    enum : int { PYGN_ITER_SLOTS(PYGN_SLOT_INDEX) };
};
constexpr int kArraySlotCount = 0 PYGN_ARRAY_SLOTS(PYGN_SLOT_ONE);
constexpr int kIterSlotCount = 0 PYGN_ITER_SLOTS(PYGN_SLOT_ONE);
#undef PYGN_SLOT_ONE
#undef PYGN_SLOT_INDEX

// Delegate names of the hosts, in binding order.
extern const char* const kIterableNames[1];
extern const char* const kArrayNames[kArraySlotCount];
extern const char* const kArrayCheckNames[1];
extern const char* const kIterNames[kIterSlotCount];

// ---- validity ----------------------------------------------------------------------------------

// The host's own outcome: true with the message assigned when it failed to bind.
bool query_host(HostFn host, std::string& message);
// The record of a full array tag: own host, the untyped array kind, the tag's typed enumerable.
PyHostState full_array_state(HostFn own, QueryFn iterable);
// The record of a tag whose state is its own host's alone.
PyHostState own_state(HostFn own);
// The record of a typed enumerator tag: own host, then the untyped IDisposable kind.
PyHostState iter_state(HostFn own);
bool query_state(const PyHostState& state, std::string& message);

// ---- the typed array type ----------------------------------------------------------------------

struct ArrayInfo {
    Elem elem;
    PyTypeObject* type;    // _ArrayWrapper_<T>
    HostFn host;           // the full host
    bool (*invalidate)();  // the tag's invalidate step: true with the TypeError set
};

Py_ssize_t array_sq_length(const ArrayInfo& a, PyObject* self);
PyObject* array_length(const ArrayInfo& a, PyObject* self);
int array_sq_contains(const ArrayInfo& a, PyObject* self, PyObject* value);
PyObject* array_contains(const ArrayInfo& a, PyObject* self, PyObject* value);
PyObject* array_count(const ArrayInfo& a, PyObject* self, PyObject* value);
PyObject* array_index(const ArrayInfo& a, PyObject* self, PyObject* args);
PyObject* array_sq_item(const ArrayInfo& a, PyObject* self, Py_ssize_t index);
PyObject* array_mp_subscript(const ArrayInfo& a, PyObject* self, PyObject* key);
PyObject* array_reverse(const ArrayInfo& a, PyObject* self);
PyObject* array_sort(const ArrayInfo& a, PyObject* self, PyObject* args, PyObject* kwargs);
int array_sq_ssitem(const ArrayInfo& a, PyObject* self, Py_ssize_t index, PyObject* value);
int array_mp_ssubscript(const ArrayInfo& a, PyObject* self, PyObject* key, PyObject* value);
PyObject* array_sq_concat(const ArrayInfo& a, PyObject* self, PyObject* other);
PyObject* array_sq_repeat(const ArrayInfo& a, PyObject* self, Py_ssize_t count);
PyObject* array_copy(const ArrayInfo& a, PyObject* self);

PyObject* array_type_of(const ArrayInfo& a);
PyObject* array_cast_to(const ArrayInfo& a, PyObject* value);
PyObject* array_cast_as(const ArrayInfo& a, PyObject* value);
PyObject* array_is_assignable(const ArrayInfo& a, PyObject* value);
PyObject* array_reinterpret_obj(const ArrayInfo& a, PyObject* value);
PyObject* cast_from(PyObject* self, PyObject* value);

// true with the TypeError set when the record is not valid.
bool invalidate(const PyHostState& state);
PyObject* tp_new(PyTypeObject* type, const PyHostState& state);

// The argument converter of a T[] parameter. `own` is the tag's array type (null for the tags that
// have none); `host` answers btp_IsAssignable in its last slot of `slot`.
int array_converter(PyTypeObject* own, HostFn host, int slot, StateFn state, PyObject* value, VariantArg* out);

// get_type of every wrapper (the shared slot of the object model).
PyObject* get_type(PyObject* self, PyObject* unused);

// ---- iteration -----------------------------------------------------------------------------------

// tp_iter of the collection classes and array types of a tag: GetEnumerator, wrapped as `iter_type`.
PyObject* iterable_iter(HostFn host, PyTypeObject* iter_type, PyObject* self);

struct IterInfo {
    Elem elem;
    PyTypeObject* type;  // _IterWrapper_<T>
    HostFn host;
    StateFn state;
};

PyObject* iter_iter(PyObject* self);
PyObject* iter_iternext(const IterInfo& it, PyObject* self);
PyObject* iter_type_of(const IterInfo& it);
PyObject* iter_cast_to(const IterInfo& it, PyObject* value);
PyObject* iter_cast_as(const IterInfo& it, PyObject* value);
PyObject* iter_is_assignable(const IterInfo& it, PyObject* value);
PyObject* iter_reinterpret_obj(const IterInfo& it, PyObject* value);
PyObject* iter_enter(PyObject* self, PyObject* unused);
PyObject* iter_exit(PyObject* self, PyObject* args);

// ---- the element readers of the generic callback table -------------------------------------------

// Conversions of the categories whose crossing is fixed (into the category's value).
int conv_string(PyObject* value, void* out);
int conv_object(PyObject* value, void* out);
int conv_boolean(PyObject* value, void* out);
int conv_int32(PyObject* value, void* out);
int conv_single(PyObject* value, void* out);
int conv_double(PyObject* value, void* out);
int conv_color(PyObject* value, void* out);
int conv_point(PyObject* value, void* out);

// Item `index` of a Python list (borrowed, no reference change) converted into `out`: 0, -1 with
// the error pending, -2 for an index out of range with the IndexError pending.
int32_t pylist_get_item(ConvIn conv, PyObject* list, int32_t index, void* out);
// Item `index` of another sequence; on success the item's reference goes to `*keep`.
int32_t pyseq_get_item(ConvIn conv, PyObject* sequence, int32_t index, PyObject** keep, void* out);

// ---- type objects and the module -----------------------------------------------------------------

// The slot functions of one type object, laid into it by the per-interpreter part; named as the rows
// of PYSEQ_SLOTS name them (sq_ssitem is sq_ass_item, mp_ssubscript mp_ass_subscript).
struct ArraySlots {
    lenfunc sq_length;
    binaryfunc sq_concat;
    ssizeargfunc sq_repeat;
    ssizeargfunc sq_item;
    ssizeobjargproc sq_ssitem;
    objobjproc sq_contains;
    binaryfunc mp_subscript;
    objobjargproc mp_ssubscript;
    getiterfunc tp_iter;
    newfunc tp_new;
    PyMethodDef* methods;
    PyGetSetDef* getset;
};

struct IterSlots {
    getiterfunc tp_iter;
    iternextfunc tp_iternext;
    newfunc tp_new;
    PyMethodDef* methods;
};

// Kinds of the _generic module's types, in their order.
enum class GenericKind : uint8_t { Array,
                                   Iter };
struct GenericTypeEntry {
    PyTypeObject* type;
    const char* short_name;
    GenericKind kind;
};

// Builds the module over the generated list of its types.
PyObject* generic_module(const GenericTypeEntry* entries, size_t count);

}  // namespace pygn

// A C function of any of CPython's method conventions, as a method-table entry; a getset name (a
// non-const char* before CPython 3.7).
#define PYGN_FN(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&f))
#define PYGN_NAME(s) const_cast<char*>(s)
