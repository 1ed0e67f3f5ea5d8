#pragma once
// What the class-like untyped kinds share (collection bases, array, array list, stream): their hosts
// hand "btp_IsAssignable" the bare CLR handle and bind "btp_ReInterpretObj"; their converters accept
// subtypes of the kind's type and foreign reference objects only; `_reinterpret_obj` reinterprets a
// mirrex Object instead of refusing.
//
// A kind is described by a traits struct as in py_kind_protocols.h.

#include <Python.h>

#include "py_kind_protocols.h"

// The delegates every class-like host ends with, in binding order.
#define PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)                                   \
    X(btp_IsAssignable, int32_t, (void* object), (object))                      \
    X(btp_TypeOf, int32_t, (void** type), (type))                               \
    X(btp_CastTo, int32_t, (const VariantArg* value, void** out), (value, out)) \
    X(btp_ReInterpretObj, int32_t, (void* object, void** out), (object, out))   \
    X(btp_CastAs, int32_t, (const VariantArg* value, void** out), (value, out))

// Readies the eleven types of the _interop module in their order, each with its marks. Safe to call
// again. 0, or -1 with the error set (an ImportError with the step's code).
int wrpPye_ready_interop_wrapper_types();

// tp_new of a class-like kind: readies the interop types when a wrapper is made before the module
// init ran, then as every kind's.
template <class Kind>
constexpr newfunc fn_classlike_tp_new = &fn_untyped_tp_new<Kind, &wrpPye_ready_interop_wrapper_types>;

// _is_assignable(obj): as every kind's, the CLR side receiving the handle alone.
template <class Kind>
constexpr PyCFunction fn_classlike_is_assignable = &fn_untyped_is_assignable<Kind, true>;

// _reinterpret_obj(obj): the kind's view of the CLR object a mirrex Object carries (None for null).
template <class Kind>
PyObject* fn_classlike_reinterpret_obj(PyObject*, PyObject* object) {
    if (!fn_check_host_state(Kind::state()))
        return nullptr;
    void* handle = nullptr;
    if (!fn_reinterpret_argument(object, &handle))
        return nullptr;
    void* out = nullptr;
    const int32_t status = Kind::Host::get_instance().btp_ReInterpretObj(handle, &out);
    if (PyErr_Occurred()) {
        (void)status;
        fn_release_unowned_handle(out);
        return nullptr;
    }
    return fn_conv_clr_clsobj_to_py_clsobj(out, Kind::type());
}

// The six cast hooks of a class-like kind under their names.
#define PYE_CLASSLIKE_CAST_HOOKS(stem, Kind) \
    PYE_CAST_HOOKS(stem, Kind, fn_classlike_is_assignable, fn_classlike_reinterpret_obj)

// The type object of a class-like kind before its own slots.
template <class Kind>
PyTypeObject fn_classlike_type_object(const char* name, PyMethodDef* methods) {
    PyTypeObject type = fn_untyped_type_object<Kind>(name, methods);
    type.tp_new = fn_classlike_tp_new<Kind>;
    return type;
}

// Steps 1 to 3 of a class-like kind's converter. 1: converted; 0: failed with the error set; -1: the
// object is no CLR object, the kind's own steps decide.
template <class Kind>
int fn_classlike_conv_clr_steps(PyObject* object, VariantArg* out) {
    if (object == Py_None) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = nullptr;
        return 1;
    }
    if (PyObject_TypeCheck(object, Kind::type())) {
        out->m_code = VARG_CLR_OBJECT;
        out->m_payload = fn_clr_handle_of(object);
        return 1;
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &handle)) {
        if (!fn_check_host_state(Kind::state()))
            return 0;
        const int32_t assignable = Kind::Host::get_instance().btp_IsAssignable(handle);
        if (PyErr_Occurred())
            return 0;
        if (assignable != 0) {
            out->m_code = VARG_CLR_OBJECT;
            out->m_payload = handle;
            return 1;
        }
        PyErr_Format(PyExc_TypeError, Kind::kConvError, Py_TYPE(object)->tp_name);
        return 0;
    }
    return -1;
}

// Steps 4 to 6 of the list-like class kinds: a list (or subclass) with code 2, another sequence with
// a length with code 3, anything else the kind's TypeError.
template <class Kind>
int fn_classlike_conv_list_steps(PyObject* object, VariantArg* out) {
    if (const int32_t code = fn_list_adapted_code(object); code >= 0)
        return fn_untyped_conv_adapt(object, out, code);
    PyErr_Format(PyExc_TypeError, Kind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}

// What every class kind defines alike: its host state over its own host and the hosts it depends on
// (validity queries, in order), its validity query and its cast hooks.
#define PYE_CLASSLIKE_KIND_STATE(stem, Kind, HostType, ...)                                                       \
    PYE_KIND_STATE(Kind, HostType, __VA_ARGS__)                                                                   \
    bool wrpPye_is_not_valid_##stem(std::string& message) { return fn_query_host_state(Kind::state(), message); } \
    PYE_CLASSLIKE_CAST_HOOKS(stem, Kind)

// A list-like class kind: the above and its "O&" converter.
#define PYE_CLASSLIKE_KIND(stem, Kind, HostType, ...)                        \
    PYE_CLASSLIKE_KIND_STATE(stem, Kind, HostType, __VA_ARGS__)              \
    int wrpPye_conv_py_to_clr_##stem(PyObject* object, void* out) {          \
        VariantArg* record = static_cast<VariantArg*>(out);                  \
        const int known = fn_classlike_conv_clr_steps<Kind>(object, record); \
        if (known >= 0)                                                      \
            return known;                                                    \
        return fn_classlike_conv_list_steps<Kind>(object, record);           \
    }
