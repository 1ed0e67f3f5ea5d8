#pragma once
// What the untyped interop kinds share: the host class of an interop class (delegates bound by name
// in a fixed order), the validity check, the six cast hooks, tp_new, the first four steps of the
// interface-kind argument converter, and the int32 range checks of what crosses to the CLR side.
//
// A kind is described by a traits struct:
//   using Host = ...;                          the host singleton class
//   static PyTypeObject* type();               the Python type
//   static const PyHostState& state();         the kind's one validity record
//   static const char* const kConvError;       "can't build ... value from '%s'"

#include <Python.h>

#include <cstdint>
#include <string>

#include "exchange_host.h"
#include "host_binding.h"
#include "py_clr_object.h"
#include "py_host_state.h"
#include "py_index_limits.h"
#include "py_markattrs.h"
#include "py_records.h"
#include "py_siblings.h"
#include "py_type_protocol.h"
#include "py_wrapper_convert.h"

// ---- host classes ------------------------------------------------------------------------------

// X(Name, Result, (parameters), (arguments)) lists the delegates of a host in binding order; each
// becomes a slot, the method name bound into it and a const forwarder of the same name.
#define PYHOST_PH_SLOT(name, result, params, args) k##name,
#define PYHOST_PH_NAME(name, result, params, args) #name,
#define PYHOST_PH_FORWARDER(name, result, params, args) \
    result name params const { return reinterpret_cast<result(*) params>(m_delegates[k##name]) args; }

// Declares the host singleton `Host` of the interop class `clr_class`. Untyped hosts keep their
// delegate pointers first, then the binding state (assembly name, not-valid flag, message).
#define PYHOST_PH_DECLARE(Host, clr_class, DELEGATES)                                   \
    class Host {                                                                        \
    public:                                                                             \
        static constexpr const char* kClassName = clr_class;                            \
        static const Host& get_instance();                                              \
        bool is_not_valid() const { return m_binding.is_not_valid(); }                  \
        const std::string& error_msg() const { return m_binding.error_msg(); }          \
        DELEGATES(PYHOST_PH_FORWARDER)                                                  \
                                                                                        \
    private:                                                                            \
        enum Slot : size_t { DELEGATES(PYHOST_PH_SLOT) kSlotCount };                    \
        Host() {                                                                        \
            static const char* const methods[kSlotCount] = {DELEGATES(PYHOST_PH_NAME)}; \
            m_binding.bind_all(kClassName, methods, m_delegates, kSlotCount);           \
        }                                                                               \
        Host(const Host&) = delete;                                                     \
        Host& operator=(const Host&) = delete;                                          \
        void* m_delegates[kSlotCount] = {};                                             \
        HostBinding m_binding;                                                          \
    }

// The singleton, built on first use (binding every delegate) and destroyed at process exit.
#define PYHOST_PH_DEFINE(Host)         \
    const Host& Host::get_instance() { \
        static const Host host;        \
        return host;                   \
    }

// The delegates every untyped host ends with.
#define PYHOST_PH_CAST_DELEGATES(X)                                             \
    X(btp_IsAssignable, int32_t, (const VariantArg* value), (value))            \
    X(btp_TypeOf, int32_t, (void** type), (type))                               \
    X(btp_CastTo, int32_t, (const VariantArg* value, void** out), (value, out)) \
    X(btp_CastAs, int32_t, (const VariantArg* value, void** out), (value, out))

// ---- validity --------------------------------------------------------------------------------

// Own-host validity query of a host: true with the message assigned when the host is not valid.
template <class Host>
bool fn_query_own_host(std::string& message) {
    const Host& host = Host::get_instance();
    if (!host.is_not_valid())
        return false;
    message = host.error_msg();
    return true;
}

// The state of a kind: its own host, then the validity queries of the kinds it relies on.
template <class Host>
PyHostState fn_compute_kind_state(std::initializer_list<PyValidityQuery> dependencies) {
    const Host& host = Host::get_instance();
    return fn_compute_host_state(host.is_not_valid(), host.error_msg(), dependencies);
}

// ---- ranges of what crosses to the CLR side ----------------------------------------------------

// An index argument (insert, pop, index) as an Int32: OverflowError beyond the range.
inline bool fn_index_arg_to_int32(Py_ssize_t value, int32_t* out) {
    if (is_clong_value_out_of_clr_range<IndexSubjTrait, Py_ssize_t, int32_t>(value, PyExc_OverflowError))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// A count (a repetition, or a length for an int32 result) as an Int32: OverflowError beyond the range.
inline bool fn_count_arg_to_int32(Py_ssize_t value, int32_t* out) {
    if (is_clong_value_out_of_clr_range<CountSubjTrait, Py_ssize_t, int32_t>(value, PyExc_OverflowError))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// L * M slots of a repeated list: MemoryError when the product does not fit, as for Python lists.
inline bool fn_repeat_size(Py_ssize_t length, Py_ssize_t times, Py_ssize_t* out) {
    if (times > 0 && length > PY_SSIZE_T_MAX / times) {
        PyErr_NoMemory();
        return false;
    }
    *out = length * times;
    return true;
}

// L + M slots of a concatenation: MemoryError when the sum does not fit.
inline bool fn_concat_size(Py_ssize_t length, Py_ssize_t extra, Py_ssize_t* out) {
    if (extra > PY_SSIZE_T_MAX - length) {
        PyErr_NoMemory();
        return false;
    }
    *out = length + extra;
    return true;
}

// ---- small helpers ---------------------------------------------------------------------------

// The cast result for a status and an optional value (the constructor of the kernix capsule).
inline PyObject* fn_new_cast_result(int status, PyObject* value) {
    if (PyShCastOpResult_New == nullptr) {
        PyErr_SetString(PyExc_SystemError, "the orvane.kernix cast result is not loaded");
        return nullptr;
    }
    return PyShCastOpResult_New(status, value);
}

// The cast result of a CLR cast that left `status` and the handle `out` (owned; released unless it is
// wrapped as `type`): NULL when a Python error is pending, whatever the status; the result for
// status 0 without a value when the cast did not take; else the status with the wrapper (None when
// the handle is null).
inline PyObject* fn_cast_result_of(int32_t status, void* out, PyTypeObject* type) {
    if (PyErr_Occurred()) {
        fn_release_unowned_handle(out);
        return nullptr;
    }
    if (status == 0) {
        fn_release_unowned_handle(out);
        return fn_new_cast_result(0, nullptr);
    }
    PyObject* wrapper = fn_conv_clr_clsobj_to_py_clsobj(out, type);
    if (wrapper == nullptr)
        return PyErr_Occurred() ? nullptr : fn_new_cast_result(status, nullptr);
    PyObject* result = fn_new_cast_result(status, wrapper);
    Py_DECREF(wrapper);
    return result;
}

// ---- tp_new and the cast hooks -----------------------------------------------------------------

// Readies _IDisposableWrapper, _IterWrapper, _IterableWrapper, _IColWrapper and _IListWrapper in
// that order, each with its marks: the interface sets (_IColWrapper: _IterableWrapper; _IListWrapper:
// _IterableWrapper and _IColWrapper), the host mark None and the castable mark None. The module init
// calls it; tp_new calls it too when a wrapper is made before (a CLR call during start-up). Safe to
// call again. 0, or -1 with the error set.
int wrpPye_ready_untyped_wrapper_types();

// tp_new of a kind: readies its module's wrapper types (`ready`) when a wrapper is made before the
// module init ran, then the validity check and an object with a null handle.
template <class Kind, int (*ready)() = &wrpPye_ready_untyped_wrapper_types>
PyObject* fn_untyped_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
    if (!PyType_HasFeature(type, Py_TPFLAGS_READY) && ready() < 0)
        return nullptr;
    return fn_py_clr_type_checked_new(type, Kind::state());
}

// _type_of() of a kind, typed array, typed enumerator, bound type or enumeration: the System.Type
// object the host's btp_TypeOf delegate gives (a failure is a zero status with the CLR side's error
// pending).
template <class TypeOf>
PyObject* fn_type_of_by(TypeOf type_of) {
    void* type_handle = nullptr;
    type_of(&type_handle);
    return fn_py_type_of_handle(type_handle);
}

template <class Kind>
PyObject* fn_untyped_type_of(PyObject*, PyObject*) {
    if (!fn_check_host_state(Kind::state()))
        return nullptr;
    return fn_type_of_by([](void** type) { return Kind::Host::get_instance().btp_TypeOf(type); });
}

// _is_assignable(obj): False for anything that is not a CLR wrapper, without a CLR call. The host's
// test takes the generic record, or (kBareHandle) the CLR handle alone.
template <class Kind, bool kBareHandle = false>
PyObject* fn_untyped_is_assignable(PyObject*, PyObject* object) {
    if (!fn_check_host_state(Kind::state()))
        return nullptr;
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(object, &record))
        Py_RETURN_FALSE;
    const typename Kind::Host& host = Kind::Host::get_instance();
    if constexpr (kBareHandle)
        return fn_conv_clr_predicate_to_py_bool(host.btp_IsAssignable(record.m_payload));
    else
        return fn_conv_clr_predicate_to_py_bool(host.btp_IsAssignable(&record));
}

// _cast_to(obj) and _cast_as(obj): the cast result of the CLR cast, the value wrapped as the kind.
template <class Kind, bool kAs>
PyObject* fn_untyped_cast(PyObject*, PyObject* object) {
    if (!fn_check_host_state(Kind::state()))
        return nullptr;
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_handle(object, &record))
        return fn_new_cast_result(0, nullptr);
    void* out = nullptr;
    const typename Kind::Host& host = Kind::Host::get_instance();
    const int32_t status = kAs ? host.btp_CastAs(&record, &out) : host.btp_CastTo(&record, &out);
    return fn_cast_result_of(status, out, Kind::type());
}

// _cast_from(obj): always the cast result for status 0.
inline PyObject* fn_untyped_cast_from(PyObject*, PyObject*) { return fn_new_cast_result(0, nullptr); }

// The CLR object a `_reinterpret_obj` argument carries (a mirrex Object); false with the TypeError
// for anything else.
inline bool fn_reinterpret_argument(PyObject* object, void** handle) {
    if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object != nullptr &&
        wrpPyl_trancaps_py_to_clr_359C4ED8_Object(object, handle) != 0)
        return true;
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                 Py_TYPE(object)->tp_name);
    return false;
}

// _reinterpret_obj(obj) of an interface type (an untyped kind, a generic enumerator, a bound
// interface): always TypeError.
inline PyObject* fn_interface_reinterpret_error(PyObject* object, PyTypeObject* type) {
    PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(object)->tp_name,
                 type->tp_name);
    return nullptr;
}

template <class Kind>
PyObject* fn_untyped_reinterpret_obj(PyObject*, PyObject* object) {
    return fn_interface_reinterpret_error(object, Kind::type());
}

// The six cast hooks of a kind under their names, with the kind's own test of assignability and
// reinterpretation (fn_untyped_* here, fn_classlike_* for the class-like kinds), and their
// method-table entries.
#define PYE_CAST_HOOKS(stem, Kind, is_assignable, reinterpret_obj)                     \
    PyObject* wrpPye_bltp_##stem##_type_of(PyObject* self, PyObject* args) {           \
        return fn_untyped_type_of<Kind>(self, args);                                   \
    }                                                                                  \
    PyObject* wrpPye_bltp_##stem##_cast_to(PyObject* self, PyObject* object) {         \
        return fn_untyped_cast<Kind, false>(self, object);                             \
    }                                                                                  \
    PyObject* wrpPye_bltp_##stem##_cast_from(PyObject* self, PyObject* object) {       \
        return fn_untyped_cast_from(self, object);                                     \
    }                                                                                  \
    PyObject* wrpPygn_bltp_##stem##_is_assignable(PyObject* self, PyObject* object) {  \
        return is_assignable<Kind>(self, object);                                      \
    }                                                                                  \
    PyObject* wrpPye_bltp_##stem##_reinterpret_obj(PyObject* self, PyObject* object) { \
        return reinterpret_obj<Kind>(self, object);                                    \
    }                                                                                  \
    PyObject* wrpPye_bltp_##stem##_cast_as(PyObject* self, PyObject* object) {         \
        return fn_untyped_cast<Kind, true>(self, object);                              \
    }
#define PYE_UNTYPED_CAST_HOOKS(stem, Kind) \
    PYE_CAST_HOOKS(stem, Kind, fn_untyped_is_assignable, fn_untyped_reinterpret_obj)

#define PYE_UNTYPED_CAST_HOOK_DECLS(stem)                                             \
    PyObject* wrpPye_bltp_##stem##_type_of(PyObject* self, PyObject* args);           \
    PyObject* wrpPye_bltp_##stem##_cast_to(PyObject* self, PyObject* object);         \
    PyObject* wrpPye_bltp_##stem##_cast_from(PyObject* self, PyObject* object);       \
    PyObject* wrpPygn_bltp_##stem##_is_assignable(PyObject* self, PyObject* object);  \
    PyObject* wrpPye_bltp_##stem##_reinterpret_obj(PyObject* self, PyObject* object); \
    PyObject* wrpPye_bltp_##stem##_cast_as(PyObject* self, PyObject* object);

// clang-format off
#define PYE_UNTYPED_CAST_METHODS(stem)                                                                      \
    {"get_type", reinterpret_cast<PyCFunction>(&wrapClrObject_get_type), METH_NOARGS, nullptr},            \
        {"_type_of", &wrpPye_bltp_##stem##_type_of, METH_NOARGS | METH_STATIC, nullptr},                   \
        {"_cast_to", &wrpPye_bltp_##stem##_cast_to, METH_O | METH_STATIC, nullptr},                        \
        {"_cast_from", &wrpPye_bltp_##stem##_cast_from, METH_O, nullptr},                                  \
        {"_is_assignable", &wrpPygn_bltp_##stem##_is_assignable, METH_O | METH_STATIC, nullptr},           \
        {"_reinterpret_obj", &wrpPye_bltp_##stem##_reinterpret_obj, METH_O | METH_STATIC, nullptr},        \
        {"_cast_as", &wrpPye_bltp_##stem##_cast_as, METH_O | METH_STATIC, nullptr}
// clang-format on

// ---- type objects ----------------------------------------------------------------------------

// The type object of a kind before its own slots: the PyClrObject layout, default flags, the shared
// slots and the kind's tp_new. No repr and no documentation.
template <class Kind>
PyTypeObject fn_untyped_type_object(const char* name, PyMethodDef* methods) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(PyClrObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc);
    type.tp_hash = reinterpret_cast<hashfunc>(&wrapClrObject_hash);
    type.tp_richcompare = &wrapClrObject_tp_richcompare;
    type.tp_init = &wrapClrObject_tp_init_fault;
    type.tp_new = &fn_untyped_tp_new<Kind>;
    type.tp_methods = methods;
    return type;
}

// ---- a kind's table ----------------------------------------------------------------------------

// A kind is declared as a table: its traits struct (host with the CLR class name, type, state,
// conversion error), the kinds its state relies on, its own methods as rows X(name, function, flags)
// of a list METHODS(X, stem), and its slots as rows X(field, value) of a list SLOTS(X, stem) that
// assign `type` (the type object being made) or the slot structs the kind defines.
#define PYE_METHOD_ROW(name, function, flags) \
    {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function)), flags, nullptr},
#define PYE_SLOT_ROW(field, value) field = value;
#define PYE_NO_ROWS(X, stem)

// A kind's `g_getset`: its `length` getter alone.
#define PYE_LENGTH_GETSET(function)                                                                    \
    PyGetSetDef g_getset[] = {                                                                         \
        {const_cast<char*>("length"), reinterpret_cast<getter>(&function), nullptr, nullptr, nullptr}, \
        {nullptr, nullptr, nullptr, nullptr, nullptr},                                                 \
    };

// The state of `Kind`: its own host `HostType`, then the validity queries given after it.
#define PYE_KIND_STATE(Kind, HostType, ...)                                              \
    const PyHostState& Kind::state() {                                                   \
        static const PyHostState state = fn_compute_kind_state<HostType>({__VA_ARGS__}); \
        return state;                                                                    \
    }

// An interface kind's state and cast hooks.
#define PYE_UNTYPED_KIND(stem, Kind, HostType, ...) \
    PYE_KIND_STATE(Kind, HostType, __VA_ARGS__)     \
    PYE_UNTYPED_CAST_HOOKS(stem, Kind)

// The method table (the kind's rows, then the cast hooks) and the type object `type_object` named
// `type_name`, made by the kind's type-object template `make` (fn_untyped_type_object or
// fn_classlike_type_object) with the slot rows filled in.
#define PYE_KIND_TYPE(stem, Kind, make, type_object, type_name, METHODS, SLOTS) \
    namespace {                                                                 \
    PyMethodDef g_methods[] = {                                                 \
        METHODS(PYE_METHOD_ROW, stem) PYE_UNTYPED_CAST_METHODS(stem),           \
        {nullptr, nullptr, 0, nullptr},                                         \
    };                                                                          \
    PyTypeObject make_type() {                                                  \
        PyTypeObject type = make<Kind>(type_name, g_methods);                   \
        SLOTS(PYE_SLOT_ROW, stem)                                               \
        return type;                                                            \
    }                                                                           \
    }                                                                           \
    PyTypeObject type_object = make_type();

// ---- argument converters -------------------------------------------------------------------------

// Steps 1 to 4 of an interface kind's converter. 1: converted; 0: failed with the error set; -1: the
// object is no CLR object the kind knows, step 5 decides.
template <class Kind>
int fn_untyped_conv_clr_steps(PyObject* object, VariantArg* out) {
    if (object == Py_None) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = nullptr;
        return 1;
    }
    if (Py_TYPE(object) == Kind::type()) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = fn_clr_handle_of(object);
        return 1;
    }
    int is_struct = 0;
    if (fn_is_this_module_clr_instance(object, &is_struct) && fn_contains_additional_ifc_markattr(object, Kind::type())) {
        out->m_code = is_struct;
        out->m_payload = fn_clr_handle_of(object);
        return 1;
    }
    VariantArg record = {};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(object, &record)) {
        if (!fn_check_host_state(Kind::state()))
            return 0;
        const int32_t assignable = Kind::Host::get_instance().btp_IsAssignable(&record);
        if (PyErr_Occurred())
            return 0;
        if (assignable != 0) {
            *out = record;
            return 1;
        }
        PyErr_Format(PyExc_TypeError, Kind::kConvError, Py_TYPE(object)->tp_name);
        return 0;
    }
    return -1;
}

// Step 5: the object itself for the CLR side to adapt, with `code`.
inline int fn_untyped_conv_adapt(PyObject* object, VariantArg* out, int32_t code) {
    out->m_code = code;
    out->m_payload = object;
    return 1;
}

// The code a list-like object is adapted with: a list (or subclass) 2, another sequence with a
// length 3; -1 for anything else.
inline int32_t fn_list_adapted_code(PyObject* object) {
    if (PyList_Check(object))
        return VARG_PY_OBJECT;
    PySequenceMethods* sequence = Py_TYPE(object)->tp_as_sequence;
    if (PySequence_Check(object) && sequence != nullptr && sequence->sq_length != nullptr)
        return VARG_PY_SEQUENCE;
    return -1;
}

// An interface kind's "O&" converter: steps 1 to 4, then step 5 with the code the kind adapts the
// object with (Kind::adapted; -1 for an object of no such shape: the kind's TypeError).
template <class Kind>
int fn_untyped_conv(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_untyped_conv_clr_steps<Kind>(object, record);
    if (known >= 0)
        return known;
    const int32_t code = Kind::adapted(object);
    if (code >= 0)
        return fn_untyped_conv_adapt(object, record, code);
    PyErr_Format(PyExc_TypeError, Kind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}
