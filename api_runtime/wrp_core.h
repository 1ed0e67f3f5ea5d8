#pragma once
// Shared runtime of the generated bindings: type hosts, per-type descriptions read by the shared
// functions (validity, conversions, cast hooks, enumerations, static members), and the calls the
// generated one-line functions make. The generated code is data plus one-line functions over this.

#include "wrp_python.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "host_binding.h"
#include "py_clr_object.h"
#include "py_host_state.h"
#include "py_module_protocol.h"
#include "py_records.h"
#include "py_sequence_exports.h"

namespace wrp {

// ---- hosts -------------------------------------------------------------------------------------

// The host of one bound CLR type: the binding fields, then one delegate slot per bound name, bound
// in order by the constructor (stops at the first missing one; never throws or raises).
template <size_t N>
struct TypeHost : HostBinding {
    void* m_slots[N];

    // Out of line: the wrappers inline only the guard of the function-local instance.
    __attribute__((noinline)) TypeHost(const char* clr_class, const char* const* names) {
        bind_all(clr_class, names, m_slots, N);
    }
    TypeHost(const TypeHost&) = delete;
    TypeHost& operator=(const TypeHost&) = delete;
};

// What the shared functions need of a host: its binding outcome and its slots.
struct HostView {
    const HostBinding* binding;
    void* const* slots;
};
using HostFn = HostView (*)();

// ---- validity -----------------------------------------------------------------------------------

// One dependency of a type's validity record: a validity query (null when the piece is not linked
// into this build, which then counts as valid).
using ValidityQuery = bool (*)(std::string& message);

// The record from the own host, then the dependencies in order (null entries skipped).
PyHostState compute_state(const HostBinding& own, const ValidityQuery* deps, size_t count);
// The exported validity query: true with the message copied when the type is not usable.
bool query_state(const PyHostState& state, std::string& message);
// The raising check: true when usable; otherwise the TypeError is set (chained for a dependency).
inline bool check_state(const PyHostState& state) { return !state.m_not_valid || fn_check_host_state(state); }

using StateFn = const PyHostState& (*)();

// ---- per-type description ------------------------------------------------------------------------

enum class TypeKind : uint8_t { Class,
                                Interface,
                                Struct };

// What the conversions and cast hooks of one class, interface or value type read.
struct TypeInfo {
    PyTypeObject* type;
    const char* name;  // CLR simple name, for "can't build %s value from '%s'"
    StateFn state;
    HostFn host;
    TypeKind kind;
    // Slots of the built-ins in the host: TypeOf, CastTo, ReInterpretObj (-1 for interfaces), CastAs,
    // IsAssignable.
    int16_t type_of, cast_to, reinterpret, cast_as, is_assignable;
};

// Argument converters and result conversion of the three kinds.
int conv_class_in(const TypeInfo& t, PyObject* value, void** handle);
int conv_interface_in(const TypeInfo& t, PyObject* value, VariantArg* out);
int conv_struct_in(const TypeInfo& t, PyObject* value, VariantArg* out);
PyObject* conv_interface_out(const TypeInfo& t, const PyObjectOutArg& record);

// Cast hooks of classes, interfaces and the value type.
PyObject* hook_type_of(const TypeInfo& t);
PyObject* hook_cast_to(const TypeInfo& t, PyObject* value);
PyObject* hook_cast_as(const TypeInfo& t, PyObject* value);
PyObject* hook_is_assignable(const TypeInfo& t, PyObject* value);
PyObject* hook_reinterpret_obj(const TypeInfo& t, PyObject* value);
PyObject* hook_cast_from();

// tp_new of every bound class, interface and value type.
PyObject* type_new(PyTypeObject* type, const PyHostState& state);

// ---- type objects -------------------------------------------------------------------------------

enum TypeFlags : uint8_t {
    kTypeStruct = 1,         // the value type: struct slots
    kTypeConstructible = 2,  // tp_init is the constructor group
};

// The sequence and mapping slot functions of a shape (null: none), named as the rows of PYSEQ_SLOTS
// and PYSEQ_GROWING_SLOTS name them (py_sequence_exports.h: sq_ssitem is sq_ass_item, mp_ssubscript
// mp_ass_subscript), which lay them into the type (fill_types).
struct ShapeSlots {
    lenfunc sq_length;  // the mapping's length too
    binaryfunc sq_concat;
    ssizeargfunc sq_repeat;
    ssizeargfunc sq_item;
    ssizeobjargproc sq_ssitem;
    objobjproc sq_contains;
    binaryfunc mp_subscript;
    objobjargproc mp_ssubscript;
    binaryfunc sq_inplace_concat;
    ssizeargfunc sq_inplace_repeat;
};
// The ShapeSlots of a list shape from the same rows: SET(stem, name) assigns `s.name` its function.
#define WRP_SHAPE_ROW(field, value) value;
#define WRP_LIST_SHAPE(SET, stem, length)              \
    [] {                                               \
        ::wrp::ShapeSlots s{};                         \
        s.sq_length = length;                          \
        PYSEQ_FUNCTION_SLOTS(WRP_SHAPE_ROW, SET, stem) \
        PYSEQ_GROWING_SLOTS(WRP_SHAPE_ROW, SET, stem)  \
        return s;                                      \
    }()
// SET of a typed list's functions (gen_generic_lists.py exports them) and of the untyped kinds'.
#define WRP_SET_TYPED_LIST(tag, name) s.name = &wrpPygn_bltp_ilist_##tag##_##name
#define WRP_SET_EXPORTED(stem, name) s.name = PYSEQ_EXPORTED(stem, name)

// The fields of one static type object; filled into the zeroed object before any type is readied.
struct TypeSpec {
    PyTypeObject* type;
    const char* tp_name;
    PyTypeObject* base;
    newfunc tp_new;
    initproc tp_init;  // null: the constructor fault
    PyMethodDef* methods;
    PyGetSetDef* getset;
    const ShapeSlots* slots;
    getiterfunc iter;
    uint8_t flags;
};
void fill_types(const TypeSpec* const* specs, size_t count);

// ---- enumerations -------------------------------------------------------------------------------

struct EnumInfo {
    const char* name;            // simple name
    const char* qualified_name;  // "orvane.tabrix.AccessCacheOptions"
    HostFn host;
    const char* const* members;  // Python member names, in member order
    uint16_t count;
    PyTypeObject** type;  // the type pointer the hooks read
    PyMethodDef* hooks;   // the eight hook records
};
PyObject* build_enum(const EnumInfo& e);

PyObject* enum_type_of(const EnumInfo& e);
PyObject* enum_cast_to(const EnumInfo& e, PyObject* value);
PyObject* enum_cast_as(const EnumInfo& e, PyObject* value);
PyObject* enum_is_assignable(const EnumInfo& e, PyObject* value);
PyObject* enum_reinterpret_obj(const EnumInfo& e, PyObject* value);
PyObject* enum_as_uni_enum(const EnumInfo& e, PyObject* self);
PyObject* enum_get_type(const EnumInfo& e, PyObject* self);

// ---- static members and modules ---------------------------------------------------------------------

// The class builder: one static-field descriptor per record, stored in the class dictionary.
int install_static_fields(PyTypeObject* type, PyGetSetDef* records, size_t count);

// The module pattern over a module description, without the pieces this build does not link.
PyObject* init_module(const PyShModuleSpec& spec);

}  // namespace wrp
