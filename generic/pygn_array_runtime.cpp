// The typed array type of every full tag, its validity, cast hooks and the array argument
// converter: written once over the element categories; the generated pieces pass their tag's data.

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "exchange_host.h"
#include "py_bool_convert.h"
#include "py_exception_chaining.h"
#include "py_float_convert.h"
#include "py_kind_protocols.h"
#include "py_long_convert.h"
#include "py_lynkfab_shared.h"
#include "py_markattrs.h"
#include "py_sequence_core.h"
#include "py_siblings.h"
#include "py_string_convert.h"
#include "py_type_protocol.h"
#include "py_variant_convert.h"
#include "py_wrapper_convert.h"
#include "pygn_array_cat_traits.h"
#include "pygn_array_core.h"

#include "py_array_kind.h"

namespace pygn {

const char* const kIterableNames[1] = {"GetEnumerator"};
#define PYGN_SLOT_NAME(index, name) name,
const char* const kArrayNames[kArraySlotCount] = {PYGN_ARRAY_SLOTS(PYGN_SLOT_NAME)};
const char* const kArrayCheckNames[1] = {"btp_IsAssignable"};
const char* const kIterNames[kIterSlotCount] = {PYGN_ITER_SLOTS(PYGN_SLOT_NAME)};
#undef PYGN_SLOT_NAME

// ---- validity ----------------------------------------------------------------------------------

bool query_host(HostFn host, std::string& message) {
    const HostView v = host();
    if (!v.binding->is_not_valid())
        return false;
    message = v.binding->error_msg();
    return true;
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

PyHostState full_array_state(HostFn own, QueryFn iterable) {
    PyHostState state = own_state(own);
    if (!state.m_not_valid &&
        (wrpPye_is_not_valid_array(state.m_message) || (iterable != nullptr && iterable(state.m_message)))) {
        state.m_not_valid = true;
        state.m_dependency_not_valid = true;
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

#define PYGN_SLOT_CONSTANT(index, name) constexpr int index = ArraySlot::index;
PYGN_ARRAY_SLOTS(PYGN_SLOT_CONSTANT)
#undef PYGN_SLOT_CONSTANT

template <typename F>
F slot(const ArrayInfo& a, int index) {
    return reinterpret_cast<F>(a.host().slots[index]);
}

bool is_sized_sequence(PyObject* value) {
    return PySequence_Check(value) && Py_TYPE(value)->tp_as_sequence != nullptr &&
           Py_TYPE(value)->tp_as_sequence->sq_length != nullptr;
}

// The elements of a tag's array as its category makes them cross; the host is fetched for every call.
// Start and stop of index() are clamped: IndexBy clamps them to the array in any case.
template <class C>
struct ArrayElements : pyseq::Rules<pyseq::kLengthForEveryKey | pyseq::kClampsSearchBounds> {
    using In = typename C::In;
    using Out = typename C::Out;
    using InArg = typename C::InArg;
    static constexpr const char* kWhat = "array";

    const ArrayInfo& info;

    static In in_init() { return C::in_init(); }
    static Out out_init() { return C::out_init(); }
    bool convert(PyObject* value, In& in) const { return C::convert(info.elem, value, in); }
    PyObject* to_py(Out& out) const { return C::to_py(info.elem, out); }
    static void release(Out& out) { C::release_out(out); }
    static void unexpected_status(int32_t status, bool storing) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_RuntimeError, "the array failed to %s an element (status %d)",
                         storing ? "store" : "read", static_cast<int>(status));
    }

    int32_t clr_length(void* h) const { return slot<int32_t (*)(void*)>(info, kSqLength)(h); }
    int32_t get(void* h, int32_t index, Out* out) const {
        return slot<int32_t (*)(void*, int32_t, Out*)>(info, kSqGetItem)(h, index, out);
    }
    void get_nocheck(void* h, int32_t index, Out* out) const {
        C::read_nocheck(info.host().slots[kSqGetItemNoCheck], h, index, out);
    }
    int32_t set(void* h, int32_t index, In& in) const {
        return slot<int32_t (*)(void*, int32_t, InArg)>(info, kSqSetItem)(h, index, C::arg(in));
    }
    void set_nocheck(void* h, int32_t index, In& in) const {
        slot<int32_t (*)(void*, int32_t, InArg)>(info, kSqSetItemNoChek)(h, index, C::arg(in));
    }
    int32_t set_items(void* h, const VariantArg* source, int32_t start, int32_t n, int32_t step) const {
        return slot<int32_t (*)(void*, const VariantArg*, int32_t, int32_t, int32_t)>(info, kMpSetItems)(
            h, source, start, n, step);
    }
    int32_t contains(void* h, In& in) const {
        return slot<int32_t (*)(void*, InArg)>(info, kSqContains)(h, C::arg(in));
    }
    int32_t count_of(void* h, In& in) const { return slot<int32_t (*)(void*, InArg)>(info, kCountOf)(h, C::arg(in)); }
    int32_t index_by(void* h, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, In& in) const {
        return slot<int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, InArg)>(info, kIndexBy)(
            h, has_start, start, has_stop, stop, C::arg(in));
    }
    void reverse(void* h) const { slot<int32_t (*)(void*)>(info, kReverse)(h); }
    void sort(void* h, int32_t descending) const { slot<int32_t (*)(void*, int32_t)>(info, kSort)(h, descending); }
};

template <class C, class Run>
auto run_over(const ArrayInfo& a, Run& run) {
    return run(ArrayElements<C>{{}, a});
}

// Runs `run(elements)` with the element adapter of the tag's category.
template <class Run>
auto with_elements(const ArrayInfo& a, Run run) {
    switch (a.elem.cat) {
    case Cat::Class: return run_over<CatClass>(a, run);
    case Cat::Struct:
    case Cat::Nested: return run_over<CatStruct>(a, run);
    case Cat::Interface: return run_over<CatInterface>(a, run);
    case Cat::String: return run_over<CatString>(a, run);
    case Cat::Object: return run_over<CatObject>(a, run);
    case Cat::Boolean: return run_over<CatBoolean>(a, run);
    case Cat::Int32: return run_over<CatInt32>(a, run);
    case Cat::Single: return run_over<CatSingle>(a, run);
    case Cat::Double: return run_over<CatDouble>(a, run);
    case Cat::Color: return run_over<CatColor>(a, run);
    case Cat::Point: break;
    }
    return run_over<CatPoint>(a, run);
}

// One exported operation: the sequence core's `op` over the tag's elements.
#define PYGN_ARRAY_OP(op, ...)                                                    \
    with_elements(a, [&](const auto& e) {                                         \
        return pyseq::Seq<std::decay_t<decltype(e)>>::op(e, self, ##__VA_ARGS__); \
    })

}  // namespace

Py_ssize_t array_sq_length(const ArrayInfo& a, PyObject* self) { return PYGN_ARRAY_OP(sq_length); }
PyObject* array_length(const ArrayInfo& a, PyObject* self) { return PYGN_ARRAY_OP(length); }
int array_sq_contains(const ArrayInfo& a, PyObject* self, PyObject* value) { return PYGN_ARRAY_OP(sq_contains, value); }
PyObject* array_contains(const ArrayInfo& a, PyObject* self, PyObject* value) { return PYGN_ARRAY_OP(contains, value); }
PyObject* array_count(const ArrayInfo& a, PyObject* self, PyObject* value) { return PYGN_ARRAY_OP(count, value); }
PyObject* array_index(const ArrayInfo& a, PyObject* self, PyObject* args) { return PYGN_ARRAY_OP(index, args); }
PyObject* array_sq_item(const ArrayInfo& a, PyObject* self, Py_ssize_t index) { return PYGN_ARRAY_OP(sq_item, index); }
PyObject* array_mp_subscript(const ArrayInfo& a, PyObject* self, PyObject* key) {
    return PYGN_ARRAY_OP(mp_subscript, key);
}
PyObject* array_reverse(const ArrayInfo& a, PyObject* self) { return PYGN_ARRAY_OP(reverse); }
PyObject* array_sort(const ArrayInfo& a, PyObject* self, PyObject* args, PyObject* kwargs) {
    return PYGN_ARRAY_OP(sort, args, kwargs);
}
int array_sq_ssitem(const ArrayInfo& a, PyObject* self, Py_ssize_t index, PyObject* value) {
    return PYGN_ARRAY_OP(sq_ass_item, index, value);
}
int array_mp_ssubscript(const ArrayInfo& a, PyObject* self, PyObject* key, PyObject* value) {
    return PYGN_ARRAY_OP(mp_ass_subscript, key, value);
}
PyObject* array_sq_concat(const ArrayInfo& a, PyObject* self, PyObject* other) {
    return PYGN_ARRAY_OP(sq_concat, other);
}
PyObject* array_sq_repeat(const ArrayInfo& a, PyObject* self, Py_ssize_t count) {
    return PYGN_ARRAY_OP(sq_repeat, count);
}
PyObject* array_copy(const ArrayInfo& a, PyObject* self) { return PYGN_ARRAY_OP(copy); }

// ---- cast hooks ------------------------------------------------------------------------------------

PyObject* array_type_of(const ArrayInfo& a) {
    if (a.invalidate())
        return nullptr;
    return fn_type_of_by(slot<int32_t (*)(void**)>(a, kTypeOf));
}

PyObject* array_is_assignable(const ArrayInfo& a, PyObject* value) {
    if (a.invalidate())
        return nullptr;
    void* h = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &h))
        Py_RETURN_FALSE;
    return PyBool_FromLong(slot<int32_t (*)(void*)>(a, kIsAssignable)(h) != 0);
}

PyObject* array_cast_as(const ArrayInfo& a, PyObject* value) {
    if (a.invalidate())
        return nullptr;
    void* h = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &h))
        return fn_new_cast_result(0, nullptr);
    // Initialised, so that a status reporting no cast never wraps what the CLR side left there.
    void* out = nullptr;
    const int32_t status = slot<int32_t (*)(void*, void**)>(a, kCastAs)(h, &out);
    return fn_cast_result_of(status, out, a.type);
}

PyObject* array_cast_to(const ArrayInfo& a, PyObject* value) {
    if (a.invalidate())
        return nullptr;
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_handle(value, &record))
        return fn_new_cast_result(0, nullptr);
    void* out = nullptr;
    const int32_t status = slot<int32_t (*)(const VariantArg*, void**)>(a, kCastTo)(&record, &out);
    return fn_cast_result_of(status, out, a.type);
}

PyObject* array_reinterpret_obj(const ArrayInfo& a, PyObject* value) {
    if (a.invalidate())
        return nullptr;
    void* h = nullptr;
    if (!fn_reinterpret_argument(value, &h))
        return nullptr;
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
