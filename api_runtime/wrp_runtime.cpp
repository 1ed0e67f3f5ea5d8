// Shared runtime of the generated bindings: validity records, the per-kind conversions and cast
// hooks, overload groups and constructors, type objects, enumerations, static fields and module inits.

#include "wrp_python.h"

#include <climits>
#include <cstring>
#include <vector>

#include "exchange_host.h"
#include "object_host.h"
#include "py_exception_chaining.h"
#include "py_instance_method_descriptor.h"
#include "py_intern_id.h"
#include "py_markattrs.h"
#include "py_static_field_descriptor.h"
#include "py_static_method_descriptor.h"
#include "py_type_protocol.h"
#include "py_types_map.h"
#include "py_wrapper_convert.h"

// marshal/'s own declarations of the pieces wrp_pieces.h declares: a drifted signature conflicts here.
#include "py_array_list_kind.h"
#include "py_collection_base_kind.h"
#include "py_collection_host.h"
#include "py_collection_kind.h"
#include "py_disposable_host.h"
#include "py_disposable_kind.h"
#include "py_enumerable_host.h"
#include "py_enumerable_kind.h"
#include "py_enumerator_kind.h"
#include "py_list_host.h"
#include "py_list_kind.h"
#include "py_stream_kind.h"
#include "wrp_bindings.h"

namespace wrp {

namespace {

template <typename Fn>
Fn slot_as(const TypeInfo& t, int index) {
    return reinterpret_cast<Fn>(t.host().slots[index]);
}

template <typename Fn>
Fn enum_slot(const EnumInfo& e, int builtin) {
    return reinterpret_cast<Fn>(e.host().slots[e.count + builtin]);
}

// Built-ins of an enumeration host, after its member getters.
enum EnumBuiltin { kEnumTypeOf,
                   kEnumCastTo,
                   kEnumReInterpretObj,
                   kEnumAsUniEnum,
                   kEnumCastAs,
                   kEnumIsAssignable,
                   kEnumGetType };

void release_handle(void* handle, bool is_struct) {
    if (handle == nullptr)
        return;
    if (is_struct)
        ExchangeHost::get_instance()->free_struct(handle);
    else
        ExchangeHost::get_instance()->free_instance(handle);
}

PyObject* failed_cast() { return PyShCastOpResult_New(0, nullptr); }

// The cast result of a done cast: the wrapped value (None for a null handle).
PyObject* cast_result(int status, PyObject* value) {
    if (value == nullptr)
        return PyErr_Occurred() ? nullptr : PyShCastOpResult_New(status, nullptr);
    PyObject* result = PyShCastOpResult_New(status, value);
    Py_DECREF(value);
    return result;
}

PyObject* wrap_cast(const TypeInfo& t, int status, void* handle) {
    return cast_result(status, fn_conv_clr_clsobj_to_py_clsobj(handle, t.type));
}

PyObject* enum_member(const EnumInfo& e, int32_t value) {
    PyObject* number = PyLong_FromLong(value);
    if (number == nullptr)
        return nullptr;
    PyObject* member = PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(*e.type), number, nullptr);
    Py_DECREF(number);
    return member;
}

bool is_argument_error() {
    return PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_OverflowError) ||
           PyErr_ExceptionMatches(PyExc_ValueError);
}

// The message of the pending error as str (the error is cleared); NULL when that fails.
PyObject* take_error_message() {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* text = value != nullptr ? PyObject_Str(value) : PyUnicode_FromString("");
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return text;
}

// Which values may pass a converter of a kind: false only where the converter refuses them at once
// with a TypeError, without running Python code (so skipping the try changes nothing but the time
// spent building that error). A value is sorted once into one of these classes; a kind accepts a
// set of them.
enum ArgClass : uint16_t {
    kNone = 1 << 0,
    kBool = 1 << 1,
    kIntExact = 1 << 2,
    kIntSub = 1 << 3,  // a subclass of int other than bool (IntEnum members)
    kFloatExact = 1 << 4,
    kFloatSub = 1 << 5,
    kStrExact = 1 << 6,
    kStrSub = 1 << 7,
    kBytesExact = 1 << 8,
    kListExact = 1 << 9,
    kTupleExact = 1 << 10,
    kDictExact = 1 << 11,
    kOtherClass = 1 << 12,
};
constexpr uint16_t kPlain =
    kBool | kIntExact | kFloatExact | kStrExact | kBytesExact | kListExact | kTupleExact | kDictExact;
constexpr uint16_t kAnyClass = 0x1FFF;

__attribute__((always_inline)) inline uint16_t arg_class(PyObject* v) {
    PyTypeObject* type = Py_TYPE(v);
    if (type == &PyLong_Type)
        return kIntExact;
    if (type == &PyFloat_Type)
        return kFloatExact;
    if (type == &PyUnicode_Type)
        return kStrExact;
    if (v == Py_None)
        return kNone;
    if (type == &PyBool_Type)
        return kBool;
    if (type == &PyBytes_Type)
        return kBytesExact;
    if (type == &PyList_Type)
        return kListExact;
    if (type == &PyTuple_Type)
        return kTupleExact;
    if (type == &PyDict_Type)
        return kDictExact;
    if (PyLong_Check(v))
        return kIntSub;
    if (PyFloat_Check(v))
        return kFloatSub;
    if (PyUnicode_Check(v))
        return kStrSub;
    return kOtherClass;
}

// The classes a kind accepts, [kind][strict].
constexpr uint16_t kAccepted[][2] = {
    /* kPreAny */ {kAnyClass, kAnyClass},
    /* kPreBool */ {kBool, kBool},
    // strict: an int that is not a bool; lenient: not None, bool, str, bytes, list, tuple, dict
    /* kPreInt */ {kIntExact | kIntSub | kFloatExact | kFloatSub | kStrSub | kOtherClass, kIntExact | kIntSub},
    /* kPreFloat */ {kFloatExact | kFloatSub | kIntExact | kIntSub, kFloatExact | kFloatSub | kIntExact | kIntSub},
    /* kPreStr */ {kNone | kStrExact | kStrSub, kNone | kStrExact | kStrSub},
    /* kPreChar */ {kStrExact | kStrSub, kStrExact | kStrSub},
    /* kPreObject */ {kNone | (kAnyClass & ~kPlain & ~kNone), kNone | (kAnyClass & ~kPlain & ~kNone)},
    /* kPreValue */ {kAnyClass & ~kPlain & ~kNone, kAnyClass & ~kPlain & ~kNone},
    /* kPreList */ {kListExact, kListExact},
};

// The positional arguments of a call as the tries see them, sorted once per call.
struct CallShape {
    static constexpr Py_ssize_t kMax = 16;  // more than any signature takes
    Py_ssize_t given;
    bool keywords;
    uint16_t classes[kMax];

    explicit CallShape(const Args& args) : given(args.size()), keywords(args.has_keywords()) {
        for (Py_ssize_t i = 0; i < given && i < kMax; ++i)
            classes[i] = arg_class(args.at(i));
    }

    // Whether a signature of `count` parameters may take the arguments: the positional count, and
    // each positional argument by its kind.
    bool fits(const Pre* pre, size_t count, bool strict) const {
        if (given > static_cast<Py_ssize_t>(count) || (!keywords && given != static_cast<Py_ssize_t>(count)))
            return false;
        for (Py_ssize_t i = 0; i < given; ++i) {
            if ((kAccepted[pre[i]][strict ? 1 : 0] & classes[i]) == 0)
                return false;
        }
        return true;
    }
};

// The key of a call's shape in a group memo: 4 bits for the count of positional arguments, then 4
// for the class of each; 0 (not kept) for a call with keywords or with more than kMemoArgs.
constexpr Py_ssize_t kMemoArgs = 7;
static_assert(kOtherClass < (1 << 16), "the index of a class fits the 4 bits of a memo key");
__attribute__((always_inline)) inline uint32_t memo_key(const Args& args) {
    const Py_ssize_t given = args.size();
    if (given > kMemoArgs || args.has_keywords())
        return 0;
    uint32_t key = static_cast<uint32_t>(given) + 1;
    for (Py_ssize_t i = 0; i < given; ++i)
        key |= static_cast<uint32_t>(__builtin_ctz(arg_class(args.at(i)))) << (4 + 4 * i);
    return key;
}

// Where the tries of a group start: the pass (0 strict, 1 lenient, 2 the messages) and the try.
struct TryAt {
    int pass;
    size_t index;
};
constexpr int kMessagesPass = 2;

// Runs the tries of an overload group from `start`: `attempt(i, strict)` is 1 when try i parsed, 0
// with its parse error pending; `fits(i, strict)` says whether try i is worth its parse (taken as
// true for the start itself when `start_fits`). The strict pass (with integer parameters) and the
// lenient pass try the plausible signatures; when none parses, a last pass tries every signature
// leniently for the messages. 1 when one parsed; -1 with an error set (a non-argument error, or the
// TypeError listing the lenient messages).
template <typename Attempt, typename Fits>
int run_tries(size_t count, TryAt start, bool start_fits, Attempt attempt, Fits fits) {
    size_t first = start.index;
    for (int pass = start.pass; pass <= kMessagesPass; ++pass, first = 0) {
        const bool strict = pass == 0;
        const bool messages_wanted = pass == kMessagesPass;
        PyObject* messages = nullptr;
        if (messages_wanted && (messages = PyList_New(0)) == nullptr)
            return -1;
        for (size_t i = first; i < count; ++i) {
            if (!messages_wanted && !start_fits && !fits(i, strict))
                continue;
            start_fits = false;
            if (attempt(i, strict)) {
                Py_XDECREF(messages);
                return 1;
            }
            if (!is_argument_error()) {
                Py_XDECREF(messages);
                return -1;
            }
            if (!messages_wanted) {
                PyErr_Clear();
                continue;
            }
            PyObject* text = take_error_message();
            if (text == nullptr || PyList_Append(messages, text) < 0) {
                Py_XDECREF(text);
                Py_DECREF(messages);
                return -1;
            }
            Py_DECREF(text);
        }
        if (messages_wanted) {
            PyErr_SetObject(PyExc_TypeError, messages);
            Py_DECREF(messages);
            return -1;
        }
    }
    return -1;
}

// The first try of a group worth its parse for a call of this shape: the first that fits in the
// strict pass (with integer parameters), else in the lenient pass; else the messages pass.
template <typename Fits>
TryAt first_fit(size_t count, bool has_int, Fits fits) {
    for (int pass = has_int ? 0 : 1; pass < kMessagesPass; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            if (fits(i, pass == 0))
                return TryAt{pass, i};
        }
    }
    return TryAt{kMessagesPass, 0};
}

// The memo's entries: the pass in the top two bits, the try below (groups of fewer than 64 tries;
// larger ones are not kept).
constexpr size_t kMemoTries = 64;
uint8_t memo_entry(TryAt at) { return static_cast<uint8_t>(at.pass << 6 | at.index); }
TryAt memo_start(uint8_t entry) { return TryAt{entry >> 6, static_cast<size_t>(entry & 63)}; }

}  // namespace

// ---- validity -------------------------------------------------------------------------------------

PyHostState compute_state(const HostBinding& own, const ValidityQuery* deps, size_t count) {
    PyHostState state;
    if (own.is_not_valid()) {
        state.m_not_valid = true;
        state.m_message = own.error_msg();
        return state;
    }
    for (size_t i = 0; i < count; ++i) {
        if (deps[i] != nullptr && deps[i](state.m_message)) {
            state.m_not_valid = true;
            state.m_dependency_not_valid = true;
            break;
        }
    }
    return state;
}

bool query_state(const PyHostState& state, std::string& message) {
    if (!state.m_not_valid)
        return false;
    message = state.m_message;
    return true;
}

PyObject* type_new(PyTypeObject* type, const PyHostState& state) { return fn_py_clr_type_checked_new(type, state); }

// ---- conversions -------------------------------------------------------------------------------------

namespace {
int cannot_build(const char* name, PyObject* value) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", name, Py_TYPE(value)->tp_name);
    return 0;
}

// The last step of the interface and struct converters: a CLR object behind a generic handle that
// the type's host finds assignable; else the type's TypeError (the host state's error when it is
// not valid).
int conv_assignable_in(const TypeInfo& t, PyObject* value, VariantArg* out) {
    VariantArg record{};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(value, &record)) {
        if (!check_state(t.state()))
            return 0;
        if (slot_as<int32_t (*)(const VariantArg*)>(t, t.is_assignable)(&record) != 0 && !PyErr_Occurred()) {
            *out = record;
            return 1;
        }
    }
    return cannot_build(t.name, value);
}
}  // namespace

int conv_class_in(const TypeInfo& t, PyObject* value, void** handle) {
    if (value == Py_None) {
        *handle = nullptr;
        return 1;
    }
    if (PyObject_TypeCheck(value, t.type)) {
        *handle = handle_of(value);
        return 1;
    }
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(value, handle)) {
        if (!check_state(t.state()))
            return 0;
        if (slot_as<int32_t (*)(void*)>(t, t.is_assignable)(*handle) != 0 && !PyErr_Occurred())
            return 1;
    }
    return cannot_build(t.name, value);
}

int conv_interface_in(const TypeInfo& t, PyObject* value, VariantArg* out) {
    if (value == Py_None) {
        *out = VariantArg{VARG_CLR_OBJECT, 0, nullptr};
        return 1;
    }
    if (Py_TYPE(value) == t.type) {
        *out = VariantArg{VARG_CLR_OBJECT, 0, handle_of(value)};
        return 1;
    }
    int is_struct = 0;
    if (fn_is_this_module_clr_instance(value, &is_struct) && fn_contains_additional_ifc_markattr(value, t.type)) {
        *out = VariantArg{is_struct, 0, handle_of(value)};
        return 1;
    }
    return conv_assignable_in(t, value, out);
}

int conv_struct_in(const TypeInfo& t, PyObject* value, VariantArg* out) {
    if (Py_TYPE(value) == t.type) {
        *out = VariantArg{VARG_CLR_STRUCT, 0, handle_of(value)};
        return 1;
    }
    return conv_assignable_in(t, value, out);
}

PyObject* conv_interface_out(const TypeInfo& t, const PyObjectOutArg& record) {
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(record, t.type);
}

// ---- cast hooks -----------------------------------------------------------------------------------

PyObject* hook_type_of(const TypeInfo& t) {
    if (!check_state(t.state()))
        return nullptr;
    return fn_type_of_by(slot_as<int32_t (*)(void**)>(t, t.type_of));
}

namespace {
// True, with the slot's handle released, when the slot left an error pending.
bool released_on_error(const TypeInfo& t, void* result) {
    if (!PyErr_Occurred())
        return false;
    release_handle(result, t.kind == TypeKind::Struct);
    return true;
}

// The result of a cast slot: its pending error, a failed cast (status 0) or the wrapped handle.
PyObject* finish_cast(const TypeInfo& t, int32_t status, void* result) {
    if (released_on_error(t, result))
        return nullptr;
    if (status == 0)
        return failed_cast();
    return wrap_cast(t, status, result);
}

// Calls a slot that takes the object as the type's kind does: a class its handle, another kind its
// generic record (null refused either way), then `rest`. False, with no call, when the object gives
// no such argument.
template <class... Rest>
bool call_object_slot(const TypeInfo& t, int index, PyObject* value, int32_t* answer, Rest... rest) {
    if (t.kind == TypeKind::Class) {
        void* handle = nullptr;
        if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &handle))
            return false;
        *answer = slot_as<int32_t (*)(void*, Rest...)>(t, index)(handle, rest...);
        return true;
    }
    VariantArg record{};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(value, &record))
        return false;
    *answer = slot_as<int32_t (*)(const VariantArg*, Rest...)>(t, index)(&record, rest...);
    return true;
}

}  // namespace

PyObject* hook_cast_to(const TypeInfo& t, PyObject* value) {
    if (!check_state(t.state()))
        return nullptr;
    VariantArg record{};
    if (!fn_conv_py_obj_to_clr_gen_handle(value, &record))
        return failed_cast();
    void* result = nullptr;
    const int32_t status = slot_as<int32_t (*)(const VariantArg*, void**)>(t, t.cast_to)(&record, &result);
    return finish_cast(t, status, result);
}

PyObject* hook_cast_as(const TypeInfo& t, PyObject* value) {
    if (!check_state(t.state()))
        return nullptr;
    void* result = nullptr;
    int32_t status = 0;
    if (!call_object_slot(t, t.cast_as, value, &status, &result))
        return failed_cast();
    return finish_cast(t, status, result);
}

PyObject* hook_is_assignable(const TypeInfo& t, PyObject* value) {
    if (!check_state(t.state()))
        return nullptr;
    int32_t answer = 0;
    if (!call_object_slot(t, t.is_assignable, value, &answer))
        Py_RETURN_FALSE;
    return fn_conv_clr_predicate_to_py_bool(answer);
}

PyObject* hook_reinterpret_obj(const TypeInfo& t, PyObject* value) {
    if (t.kind == TypeKind::Interface)
        return fn_interface_reinterpret_error(value, t.type);
    if (!check_state(t.state()))
        return nullptr;
    void* handle = nullptr;
    if (!fn_reinterpret_argument(value, &handle))
        return nullptr;
    void* result = nullptr;
    slot_as<int32_t (*)(void*, void**)>(t, t.reinterpret)(handle, &result);
    if (released_on_error(t, result))
        return nullptr;
    return fn_conv_clr_clsobj_to_py_clsobj(result, t.type);
}

PyObject* hook_cast_from() { return failed_cast(); }

// ---- enumerations ----------------------------------------------------------------------------------

PyObject* build_enum(const EnumInfo& e) {
    HostView host = e.host();
    if (host.binding->is_not_valid()) {
        PyShlErr_EnumTypeInitialization(host.binding->error_msg().c_str(), e.qualified_name);
        return nullptr;
    }
    PyObject* int_enum = PyShImport_ImportType("enum", PyWrpIdTypeName_IntEnum);
    if (int_enum == nullptr)
        return nullptr;
    PyObject* pairs = PyTuple_New(e.count);
    if (pairs == nullptr) {
        Py_DECREF(int_enum);
        return nullptr;
    }
    for (uint16_t i = 0; i < e.count; ++i) {
        int32_t value = reinterpret_cast<int32_t (*)()>(host.slots[i])();
        // A member value the CLR side could not give fails the enumeration with that error. The names
        // are interned here: the enumeration machinery stores each as an attribute and a dict key.
        PyObject* pair = PyErr_Occurred() ? nullptr
                                          : Py_BuildValue("(NN)", PyUnicode_InternFromString(e.members[i]),
                                                          PyLong_FromLong(value));
        if (pair == nullptr) {
            Py_DECREF(pairs);
            Py_DECREF(int_enum);
            return nullptr;
        }
        PyTuple_SET_ITEM(pairs, i, pair);
    }
    PyObject* name = PyUnicode_FromString(e.name);
    PyObject* type = name != nullptr ? PyObject_CallFunctionObjArgs(int_enum, name, pairs, nullptr) : nullptr;
    *e.type = reinterpret_cast<PyTypeObject*>(type);
    Py_XDECREF(name);
    Py_DECREF(pairs);
    Py_DECREF(int_enum);
    if (type == nullptr)
        return nullptr;
    PyTypeObject* enum_type = reinterpret_cast<PyTypeObject*>(type);
    // The functional form takes the caller's module, the import machinery here: name the module
    // that holds the enumeration instead, so its members pickle by reference. Stored in the type's
    // dict as type.__module__ stores it (the type is marked modified once, after the hooks).
    const char* dot = std::strrchr(e.qualified_name, '.');
    PyObject* module = PyUnicode_FromStringAndSize(e.qualified_name, dot - e.qualified_name);
    if (module == nullptr || PyDict_SetItemString(enum_type->tp_dict, "__module__", module) < 0) {
        Py_XDECREF(module);
        Py_DECREF(type);
        return nullptr;
    }
    Py_DECREF(module);
    if (!fn_set_castable_type_markattr(enum_type, Py_Ellipsis)) {
        PyShlErr_TypeInitializationInternalError(-1021, enum_type->tp_name);
        Py_DECREF(type);
        return nullptr;
    }
    for (PyMethodDef* def = e.hooks; def->ml_name != nullptr; ++def) {
        PyObject* descr = (def->ml_flags & METH_STATIC) ? PyShDescr_NewStaticMethod(enum_type, def)
                                                        : PyShDescr_NewInstanceMethod(enum_type, def);
        if (descr == nullptr) {
            Py_DECREF(type);
            return nullptr;
        }
        if (PyDict_SetItemString(enum_type->tp_dict, def->ml_name, descr) < 0) {
            PyShlErr_TypeInitializationInternalError(-1020, enum_type->tp_name, def->ml_name);
            Py_DECREF(descr);
            Py_DECREF(type);
            return nullptr;
        }
        Py_DECREF(descr);
    }
    PyType_Modified(enum_type);
    return type;
}

PyObject* enum_type_of(const EnumInfo& e) {
    return fn_type_of_by(enum_slot<int32_t (*)(void**)>(e, kEnumTypeOf));
}

namespace {
PyObject* enum_cast_result(const EnumInfo& e, int32_t status, int32_t value) {
    if (PyErr_Occurred())
        return nullptr;
    if (status == 0)
        return failed_cast();
    return cast_result(status, enum_member(e, value));
}
}  // namespace

PyObject* enum_cast_to(const EnumInfo& e, PyObject* value) {
    VariantArg record{};
    if (!fn_conv_py_obj_to_clr_gen_handle(value, &record))
        return failed_cast();
    int32_t result = 0;
    int32_t status = enum_slot<int32_t (*)(const VariantArg*, int32_t*)>(e, kEnumCastTo)(&record, &result);
    return enum_cast_result(e, status, result);
}

PyObject* enum_cast_as(const EnumInfo& e, PyObject* value) {
    void* handle = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &handle))
        return failed_cast();
    int32_t result = 0;
    int32_t status = enum_slot<int32_t (*)(void*, int32_t*)>(e, kEnumCastAs)(handle, &result);
    return enum_cast_result(e, status, result);
}

PyObject* enum_is_assignable(const EnumInfo& e, PyObject* value) {
    void* handle = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &handle))
        Py_RETURN_FALSE;
    return fn_conv_clr_predicate_to_py_bool(enum_slot<int32_t (*)(void*)>(e, kEnumIsAssignable)(handle));
}

PyObject* enum_reinterpret_obj(const EnumInfo& e, PyObject* value) {
    void* handle = nullptr;
    if (!fn_reinterpret_argument(value, &handle))
        return nullptr;
    int32_t result = 0;
    enum_slot<int32_t (*)(void*, int32_t*)>(e, kEnumReInterpretObj)(handle, &result);
    if (PyErr_Occurred())
        return nullptr;
    return enum_member(e, result);
}

namespace {
PyObject* enum_to_clr(const EnumInfo& e, PyObject* self, int builtin, PyShConvClrToObjFn convert) {
    long value = PyLong_AsLong(self);
    if (value == -1 && PyErr_Occurred())
        return nullptr;
    void* handle = nullptr;
    int32_t status = enum_slot<int32_t (*)(int32_t, void**)>(e, builtin)(static_cast<int32_t>(value), &handle);
    if (status == 0 && PyErr_Occurred())
        return nullptr;
    return convert(handle);
}
}  // namespace

PyObject* enum_as_uni_enum(const EnumInfo& e, PyObject* self) {
    return enum_to_clr(e, self, kEnumAsUniEnum, wrpPyl_convcaps_clr_to_py_738AFABA_Enum);
}

PyObject* enum_get_type(const EnumInfo& e, PyObject* self) {
    return enum_to_clr(e, self, kEnumGetType, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type);
}

// ---- type objects -------------------------------------------------------------------------------------

void fill_types(const TypeSpec* const* specs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TypeSpec& s = *specs[i];
        PyTypeObject* t = s.type;
        if (t->tp_name != nullptr)
            continue;
        reinterpret_cast<PyObject*>(t)->ob_refcnt = 1;
        t->tp_name = s.tp_name;
        t->tp_basicsize = sizeof(PyClrObject);
        t->tp_itemsize = 0;
        t->tp_flags = Py_TPFLAGS_DEFAULT;
        const bool is_struct = (s.flags & kTypeStruct) != 0;
        t->tp_dealloc = reinterpret_cast<destructor>(is_struct ? &wrapClrStruct_tp_dealloc : &wrapClrObject_tp_dealloc);
        t->tp_repr = reinterpret_cast<reprfunc>(is_struct ? &wrapClrStruct_str : &wrapClrObject_str);
        t->tp_hash = reinterpret_cast<hashfunc>(is_struct ? &wrapClrStruct_hash : &wrapClrObject_hash);
        t->tp_richcompare = is_struct ? &wrapClrStruct_tp_richcompare : &wrapClrObject_tp_richcompare;
        t->tp_new = s.tp_new;
        t->tp_init = s.tp_init != nullptr ? s.tp_init : &wrapClrObject_tp_init_fault;
        t->tp_base = s.base;
        t->tp_methods = s.methods;
#if PY_VERSION_HEX < 0x03070000
        for (PyMethodDef* def = s.methods; def != nullptr && def->ml_name != nullptr; ++def) {
            if ((def->ml_flags & WRP_METH_FASTCALL) != 0)
                def->ml_flags &= ~METH_KEYWORDS;
        }
#endif
        t->tp_getset = s.getset;
        t->tp_iter = s.iter;
        if (s.slots != nullptr) {
            const ShapeSlots& k = *s.slots;
            PyTypeObject& type = *t;
            // Immortal, as the static type objects that hold them.
            PySequenceMethods& g_sequence = *new PySequenceMethods();
            PyMappingMethods& g_mapping = *new PyMappingMethods();
            PyGetSetDef* g_getset = s.getset;
#define WRP_SHAPE_SLOT(stem, name) k.name
#define WRP_SLOT_ROW(field, value) field = value;
            PYSEQ_SLOTS(WRP_SLOT_ROW, WRP_SHAPE_SLOT, shape, k.sq_length, s.iter)
            PYSEQ_GROWING_SLOTS(WRP_SLOT_ROW, WRP_SHAPE_SLOT, shape)
#undef WRP_SLOT_ROW
#undef WRP_SHAPE_SLOT
        }
    }
}

// ---- static fields and modules ---------------------------------------------------------------------------

int install_static_fields(PyTypeObject* type, PyGetSetDef* records, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        PyObject* descr = PyShDescr_NewStaticField(type, &records[i]);
        if (descr == nullptr || PyDict_SetItemString(type->tp_dict, records[i].name, descr) < 0) {
            PyShlErr_TypeInitializationInternalError(-1020, type->tp_name, records[i].name);
            Py_XDECREF(descr);
            PyType_Modified(type);
            return -1;
        }
        Py_DECREF(descr);
    }
    PyType_Modified(type);
    return 0;
}

PyObject* init_module(const PyShModuleSpec& spec) { return PyShModule_InitFromSpec(spec); }

// ---- members -------------------------------------------------------------------------------------------

const char* const kFormats[] = {
    "",
    "O&",
    "O&O&",
    "O&O&O&",
    "O&O&O&O&",
    "O&O&O&O&O&",
    "O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&O&O&O&O&",
    "O&O&O&O&O&O&O&O&O&O&O&O&O&O&",
};

bool strict_int_check(PyObject* value) {
    if (PyLong_Check(value) && !PyBool_Check(value))
        return true;
    PyErr_Format(PyExc_TypeError, "an integer is required (got type %.200s)", Py_TYPE(value)->tp_name);
    return false;
}

bool strict_int32_check(PyObject* value) {
    if (!strict_int_check(value))
        return false;
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (number == -1 && PyErr_Occurred())
        return false;
    if (overflow == 0 && number >= INT32_MIN && number <= INT32_MAX)
        return true;
    PyErr_SetString(PyExc_TypeError, "an integer of the Int32 range is required");
    return false;
}

namespace {
// strict_int32 past its one-digit case, apart so that the common case needs no stack frame.
__attribute__((noinline)) int strict_int32_wide(PyObject* value, void* target) {
    if (PyLong_CheckExact(value)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow == 0 && number >= INT32_MIN && number <= INT32_MAX) {
            *static_cast<int32_t*>(target) = static_cast<int32_t>(number);
            return 1;
        }
    }
    return strict_int<fn_conv_py_long_to_clr_int32, strict_int32_check>(value, target);
}
}  // namespace

template <>
WRP_ENTRY int pset<I32>(PyObject* self, PyObject* value, void* closure) {
    const Prop& p = *static_cast<const Prop*>(closure);
    if (value == nullptr)
        return deny_delete(self, p.name);
    int32_t v = 0;
    if (!fn_read_py_small_int(value, v) && !fn_conv_py_long_to_clr_int32(value, &v))
        return -1;
    reinterpret_cast<void (*)(void*, int32_t)>(p.host().slots[p.set_slot])(handle_of(self), v);
    return PyErr_Occurred() ? -1 : 0;
}

int strict_int32(PyObject* value, void* target) {
    if (fn_read_py_small_int(value, *static_cast<int32_t*>(target)))
        return 1;
    return strict_int32_wide(value, target);
}

// An exact str, the common case, described here without the converter's further calls (this file is
// built against each interpreter's full API, the generated wrappers against the limited one).
int conv_string(PyObject* value, void* out) {
    PyStringArg* record = static_cast<PyStringArg*>(out);
    if (PyUnicode_CheckExact(value) && fn_describe_py_string(value, record))
        return 1;
    return fn_conv_py_string_to_clr_string(value, record);
}

namespace {
int sibling_missing(const char* what) {
    PyErr_Format(PyExc_TypeError, "the %s conversion of orvane.pictora is not available", what);
    return 0;
}
int handle_by(PyShConvObjToClrFn convert, const char* what, PyObject* value, void* out) {
    if (convert == nullptr)
        return sibling_missing(what);
    if (convert(value, static_cast<void**>(out)) != 0)
        return 1;
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", what, Py_TYPE(value)->tp_name);
    return 0;
}
}  // namespace

int conv_color(PyObject* value, void* out) {
    if (wrpPyl_convcaps_py_to_clr_52DA2AC5_Color == nullptr)
        return sibling_missing("Color");
    if (wrpPyl_convcaps_py_to_clr_52DA2AC5_Color(value, static_cast<ShlColorObject*>(out)) == 1)
        return 1;
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_TypeError, "can't build Color value from '%s'", Py_TYPE(value)->tp_name);
    return 0;
}
int conv_printer_settings(PyObject* value, void* out) {
    return handle_by(wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings, "PrinterSettings", value, out);
}
int conv_print_page_event_args(PyObject* value, void* out) {
    return handle_by(wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs, "PrintPageEventArgs", value, out);
}
int conv_image_format(PyObject* value, void* out) {
    return handle_by(wrpPyl_convcaps_py_to_clr_A73C31DF_ImageFormat, "ImageFormat", value, out);
}

PyObject* RefOut<Color>::to_py(const ShlColorObject& v) { return py_color(v); }

PyObject* py_image_format(void* handle) { return wrpPyl_convcaps_clr_to_py_A73C31DF_ImageFormat(handle); }
PyObject* py_color(const ShlColorObject& r) { return wrpPyl_convcaps_clr_to_py_52DA2AC5_Color(&r); }
PyObject* py_size(const ShlSizeObject& r) { return wrpPyl_convcaps_clr_to_py_9AEB81BC_Size(&r); }
PyObject* py_iter_result(const PyCollectionArg& r) {
    return fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(r, &wrpPye_tyds_IterWrapper);
}
PyObject* py_arrlist_result(const PyCollectionArg& r) {
    return fn_conv_clr_btpobj_to_py_btpobj(r, &wrpPye_tyds_ArrListWrapper);
}
PyObject* py_stream_result(const PyCollectionArg& r) {
    return fn_conv_clr_absobj_to_py_absobj(r, &wrpPye_tyds_StreamWrapper);
}

PyObject* finish_refs(PyObject* result, PyObject** outs, PyObject** lists, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (outs[i] == nullptr) {
            for (size_t k = 0; k < count; ++k)
                Py_XDECREF(outs[k]);
            Py_DECREF(result);
            return nullptr;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (fn_push_parbyref_outvalue(lists[i], outs[i]) < 0) {
            for (size_t k = i; k < count; ++k)
                Py_DECREF(outs[k]);
            Py_DECREF(result);
            return nullptr;
        }
    }
    return result;
}

int deny_delete(PyObject* self, const char* name) {
    PyErr_Format(PyExc_TypeError, "can't delete attribute '%s' of '%.100s' objects", name, Py_TYPE(self)->tp_name);
    return -1;
}

namespace {
// A group's call whose shape the memo does not hold (`found` false: its start is found here, and kept
// when `key` is not 0), or that goes on from `from` after the memo's try did not parse.
__attribute__((noinline)) PyObject* run_group_from(PyObject* self, const Args& args, Group& group, uint32_t key,
                                                   TryAt from, bool found) {
    PyObject* result = nullptr;
    const Try* tries = group.tries;
    const CallShape shape(args);
    auto fits = [&](size_t i, bool strict) { return shape.fits(tries[i].pre, tries[i].count, strict); };
    if (!found) {
        from = first_fit(group.count, group.has_int, fits);
        if (key != 0 && group.count < kMemoTries) {
            GroupMemo& memo = group.memo;
            const int w = memo.next;
            memo.keys[w] = key;
            memo.starts[w] = memo_entry(from);
            memo.fns[w] = from.pass == kMessagesPass ? nullptr : tries[from.index].host().slots[tries[from.index].slot];
            memo.next = static_cast<uint8_t>((w + 1) % GroupMemo::kWays);
        }
    }
    int outcome = run_tries(
        group.count, from, !found,
        [&](size_t i, bool strict) {
            const Try& t = tries[i];
            return t.call(self, args, t.host().slots[t.slot], t.kwlist, t.ext, strict, &result);
        },
        fits);
    return outcome == 1 ? result : nullptr;
}

// Both entries of call_group() share this body, inlined into each so that the vector call, the
// common one, makes its Args without a further call. A call shaped like one the memo holds goes
// straight to the try kept for it; the passes go on after that try when it does not parse.
__attribute__((always_inline)) inline PyObject* run_group(PyObject* self, const Args& args, Group& group) {
    if (!args.ready())
        return nullptr;
    const uint32_t key = memo_key(args);
    if (key != 0) {
        const GroupMemo& memo = group.memo;
        for (int w = 0; w < GroupMemo::kWays; ++w) {
            if (memo.keys[w] != key)
                continue;
            const TryAt at = memo_start(memo.starts[w]);
            if (at.pass == kMessagesPass)
                return run_group_from(self, args, group, key, at, true);
            const Try& t = group.tries[at.index];
            PyObject* result = nullptr;
            if (t.call(self, args, memo.fns[w], t.kwlist, t.ext, at.pass == 0, &result))
                return result;
            if (!is_argument_error())
                return nullptr;
            PyErr_Clear();
            return run_group_from(self, args, group, key, TryAt{at.pass, at.index + 1}, true);
        }
    }
    return run_group_from(self, args, group, key, TryAt{0, 0}, false);
}
}  // namespace

PyObject* call_group(PyObject* self, const Args& args, Group& group) { return run_group(self, args, group); }

PyObject* call_group(PyObject* self, PyObject* const* items, Py_ssize_t size, PyObject* kwnames, Group& group) {
    const Args args(items, size, kwnames);
    return run_group(self, args, group);
}

int init_object(PyObject* self, PyObject* tuple, PyObject* kwargs, HostFn host, const CtorTry* tries, size_t count,
                bool has_int, bool is_struct) {
    const Args args(tuple, kwargs);
    void* const* slots = host().slots;
    void* handle = nullptr;
    if (count == 1) {
        if (!tries[0].call(args, slots[tries[0].slot], tries[0].kwlist, tries[0].ext, false, &handle))
            return -1;
    } else if (tries[0].count == 0 && args.size() == 0 && !args.has_keywords()) {
        // No arguments: the first constructor fits them and parses them in its first pass, as the
        // tries below would find; it has no parse that could fail.
        if (!tries[0].call(args, slots[tries[0].slot], tries[0].kwlist, tries[0].ext, has_int, &handle))
            return -1;
    } else {
        const CallShape shape(args);
        int outcome = run_tries(
            count, TryAt{has_int ? 0 : 1, 0}, false,
            [&](size_t i, bool strict) {
                return tries[i].call(args, slots[tries[i].slot], tries[i].kwlist, tries[i].ext, strict, &handle);
            },
            [&](size_t i, bool strict) { return shape.fits(tries[i].pre, tries[i].count, strict); });
        if (outcome != 1)
            return -1;
    }
    if (PyErr_Occurred()) {
        release_handle(handle, is_struct);
        return -1;
    }
    PyClrObject* object = reinterpret_cast<PyClrObject*>(self);
    void* previous = object->m_handle;
    object->m_handle = handle;
    release_handle(previous, is_struct);
    return 0;
}

namespace {
bool sq_index(Py_ssize_t index, int32_t* out) {
    if (index < INT32_MIN || index > INT32_MAX) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        return false;
    }
    *out = static_cast<int32_t>(index);
    return true;
}
}  // namespace

PyObject* sq_item(PyObject* self, Py_ssize_t index, void* fn, PyObject* (*convert)(void*)) {
    int32_t i;
    if (!sq_index(index, &i))
        return nullptr;
    void* out = nullptr;
    int32_t status = reinterpret_cast<int32_t (*)(void*, int32_t, void**)>(fn)(handle_of(self), i, &out);
    if (status == 0 && !PyErr_Occurred())
        return convert(out);
    if (status == 0)
        release_handle(out, false);
    else if (status == 2 && !PyErr_Occurred())
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    else if (!PyErr_Occurred())
        PyErr_Format(PyExc_RuntimeError, "indexer failed (status %d)", static_cast<int>(status));
    return nullptr;
}

PyObject* sq_item_object(PyObject* self, Py_ssize_t index, void* fn) {
    int32_t i;
    if (!sq_index(index, &i))
        return nullptr;
    PyObject* out = nullptr;
    int32_t status = reinterpret_cast<int32_t (*)(void*, int32_t, PyObject**)>(fn)(handle_of(self), i, &out);
    if (status == 0 && !PyErr_Occurred())
        return py_object(out);
    if (status == 0)
        Py_XDECREF(out);
    else if (status == 2 && !PyErr_Occurred())
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    else if (!PyErr_Occurred())
        PyErr_Format(PyExc_RuntimeError, "indexer failed (status %d)", static_cast<int>(status));
    return nullptr;
}

}  // namespace wrp

namespace wrp {
PyObject* cast_from_method(PyObject*, PyObject*) { return hook_cast_from(); }
}  // namespace wrp

namespace wrp {

static_assert(WRP_METH_FASTCALL == METH_FASTCALL, "the vector call flag of the generated methods");

Args::Args(PyObject* tuple, PyObject* kwargs)
    : m_items(tuple != nullptr ? reinterpret_cast<PyTupleObject*>(tuple)->ob_item : nullptr),
      m_size(tuple != nullptr ? PyTuple_GET_SIZE(tuple) : 0),
      m_tuple(tuple),
      m_kwargs(kwargs) {}

void Args::gather_keywords(PyObject* kwnames) {
    const Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
    if (count == 0)
        return;
    m_kwargs = PyDict_New();
    m_own_kwargs = true;
    if (m_kwargs == nullptr) {
        m_ready = false;
        return;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (PyDict_SetItem(m_kwargs, PyTuple_GET_ITEM(kwnames, i), m_items[m_size + i]) < 0) {
            m_ready = false;
            return;
        }
    }
}

void Args::release() {
    if (m_own_tuple)
        Py_XDECREF(m_tuple);
    if (m_own_kwargs)
        Py_XDECREF(m_kwargs);
}

PyObject* Args::tuple() const {
    if (m_tuple != nullptr)
        return m_tuple;
    m_tuple = PyTuple_New(m_size);
    if (m_tuple == nullptr)
        return nullptr;
    m_own_tuple = true;
    for (Py_ssize_t i = 0; i < m_size; ++i) {
        Py_INCREF(m_items[i]);
        PyTuple_SET_ITEM(m_tuple, i, m_items[i]);
    }
    return m_tuple;
}

bool no_arguments(const Args& args) { return args.size() == 0 && !args.has_keywords(); }

void converter_failed(size_t index) {
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "argument %zu (unspecified)", index + 1);
}

int parse_args(const Args& a, const char* const* kwlist, size_t count, const Conv* c, void* const* t) {
    PyObject* args = a.tuple();
    if (args == nullptr)
        return 0;
    PyObject* kwargs = a.kwargs();
    char** kw = const_cast<char**>(kwlist);
    const char* f = kFormats[count];
    switch (count) {
    case 0: return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw);
    case 1: return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0]);
    case 2: return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1]);
    case 3: return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2]);
    case 4:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3]);
    case 5:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4]);
    case 6:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5]);
    case 7:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6]);
    case 8:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6], c[7], t[7]);
    case 9:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6], c[7], t[7], c[8], t[8]);
    case 10:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6], c[7], t[7], c[8], t[8], c[9], t[9]);
    case 11:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6], c[7], t[7], c[8], t[8], c[9], t[9], c[10],
                                           t[10]);
    case 12:
        return PyArg_ParseTupleAndKeywords(args, kwargs, f, kw, c[0], t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4],
                                           t[4], c[5], t[5], c[6], t[6], c[7], t[7], c[8], t[8], c[9], t[9], c[10],
                                           t[10], c[11], t[11]);
    default:
        PyErr_Format(PyExc_SystemError, "signature of %zu parameters", count);
        return 0;
    }
}

}  // namespace wrp
