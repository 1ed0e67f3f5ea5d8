// Typed enumerables and enumerators of every tag, and the element readers of the generic callback
// table: written once over the element categories.

#include <Python.h>

#include <cstdint>
#include <string>

#include "exchange_host.h"
#include "py_disposable_host.h"
#include "py_disposable_kind.h"
#include "py_kind_protocols.h"
#include "py_siblings.h"
#include "py_type_protocol.h"
#include "py_types_map.h"
#include "py_wrapper_convert.h"
#include "pygn_array_cat_traits.h"
#include "pygn_array_core.h"

namespace pygn {

void release_handle(void* handle) { fn_release_unowned_handle(handle); }

PyHostState iter_state(HostFn own) {
    const HostView v = own();
    PyHostState state;
    if (v.binding->is_not_valid()) {
        state.m_not_valid = true;
        state.m_message = v.binding->error_msg();
    } else if (wrpPye_is_not_valid_idisposable(state.m_message)) {
        state.m_not_valid = true;
        state.m_dependency_not_valid = true;
    }
    return state;
}

// ---- element conversions of the fixed categories -------------------------------------------------

int conv_string(PyObject* value, void* out) {
    return fn_conv_py_string_to_clr_string(value, static_cast<PyStringArg*>(out));
}
int conv_object(PyObject* value, void* out) { return fn_conv_py_variant_to_clr_variant(value, out); }
int conv_boolean(PyObject* value, void* out) { return fn_conv_py_bool_to_clr_bool(value, out); }
int conv_int32(PyObject* value, void* out) { return fn_conv_py_long_to_clr_int32(value, out); }
int conv_single(PyObject* value, void* out) { return fn_conv_py_float_to_clr_float<float>(value, out); }
int conv_double(PyObject* value, void* out) { return fn_conv_py_float_to_clr_float<double>(value, out); }

int conv_color(PyObject* value, void* out) {
    if (wrpPyl_convcaps_py_to_clr_52DA2AC5_Color == nullptr) {
        PyErr_SetString(PyExc_SystemError, "the orvane.pictora Color converter is not loaded");
        return 0;
    }
    return wrpPyl_convcaps_py_to_clr_52DA2AC5_Color(value, static_cast<ShlColorObject*>(out)) == 1 ? 1 : 0;
}

int conv_point(PyObject* value, void* out) {
    if (wrpPyl_convcaps_py_to_clr_EDE1485C_PointF == nullptr) {
        PyErr_SetString(PyExc_SystemError, "the orvane.pictora PointF converter is not loaded");
        return 0;
    }
    return wrpPyl_convcaps_py_to_clr_EDE1485C_PointF(value, static_cast<ShlPointFObject*>(out)) == 1 ? 1 : 0;
}

PyObject* color_to_py(const ShlColorObject* record) {
    if (wrpPyl_convcaps_clr_to_py_52DA2AC5_Color == nullptr) {
        PyErr_SetString(PyExc_SystemError, "the orvane.pictora Color converter is not loaded");
        return nullptr;
    }
    return wrpPyl_convcaps_clr_to_py_52DA2AC5_Color(record);
}

PyObject* point_to_py(const ShlPointFObject* record) {
    if (wrpPyl_convcaps_clr_to_py_EDE1485C_PointF == nullptr) {
        PyErr_SetString(PyExc_SystemError, "the orvane.pictora PointF converter is not loaded");
        return nullptr;
    }
    return wrpPyl_convcaps_clr_to_py_EDE1485C_PointF(record);
}

// ---- readers ---------------------------------------------------------------------------------------

int32_t pylist_get_item(ConvIn conv, PyObject* list, int32_t index, void* out) {
    PyObject* item = PyList_GetItem(list, static_cast<Py_ssize_t>(index));
    if (item == nullptr)
        return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
    return conv(item, out) == 1 ? 0 : -1;
}

int32_t pyseq_get_item(ConvIn conv, PyObject* sequence, int32_t index, PyObject** keep, void* out) {
    PyObject* item = PySequence_GetItem(sequence, static_cast<Py_ssize_t>(index));
    if (item == nullptr)
        return PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1;
    if (conv(item, out) == 1) {
        *keep = item;
        return 0;
    }
    Py_DECREF(item);
    return -1;
}

// ---- typed enumerables -------------------------------------------------------------------------

PyObject* iterable_iter(HostFn host, PyTypeObject* iter_type, PyObject* self) {
    PyObjectOutArg out;
    const int32_t status =
        reinterpret_cast<int32_t (*)(void*, PyObjectOutArg*)>(host().slots[0])(fn_clr_handle_of(self), &out);
    if (status < 0) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_RuntimeError, "GetEnumerator failed (status %d)", status);
        return nullptr;
    }
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(out, iter_type);
}

// ---- typed enumerators -------------------------------------------------------------------------

namespace {

#define PYGN_SLOT_CONSTANT(index, name) constexpr int index = IterSlot::index;
PYGN_ITER_SLOTS(PYGN_SLOT_CONSTANT)
#undef PYGN_SLOT_CONSTANT

template <class C>
PyObject* next_of(const IterInfo& it, PyObject* self) {
    typename C::Out out = C::out_init();
    const int32_t status = reinterpret_cast<int32_t (*)(void*, typename C::Out*)>(it.host().slots[kMoveNext])(
        fn_clr_handle_of(self), &out);
    if (status == 1) {
        PyErr_SetNone(PyExc_StopIteration);
        return nullptr;
    }
    if (status != 0) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_RuntimeError, "MoveNext failed (status %d)", status);
        return nullptr;
    }
    if (PyErr_Occurred()) {
        C::release_out(out);
        return nullptr;
    }
    return C::to_py(it.elem, out);
}

using NextFn = PyObject* (*)(const IterInfo&, PyObject*);
// clang-format off
const NextFn kNext[] = {
    &next_of<CatClass>,  &next_of<CatStruct>,  &next_of<CatInterface>, &next_of<CatString>,
    &next_of<CatObject>, &next_of<CatBoolean>, &next_of<CatInt32>,     &next_of<CatSingle>,
    &next_of<CatDouble>, &next_of<CatColor>,   &next_of<CatPoint>,     &next_of<CatStruct>,
};
// clang-format on

template <typename F>
F iter_slot(const IterInfo& it, int index) {
    return reinterpret_cast<F>(it.host().slots[index]);
}

}  // namespace

PyObject* iter_iter(PyObject* self) {
    Py_INCREF(self);
    return self;
}

PyObject* iter_iternext(const IterInfo& it, PyObject* self) {
    return kNext[static_cast<size_t>(it.elem.cat)](it, self);
}

PyObject* iter_type_of(const IterInfo& it) {
    if (invalidate(it.state()))
        return nullptr;
    return fn_type_of_by(iter_slot<int32_t (*)(void**)>(it, kTypeOf));
}

PyObject* iter_is_assignable(const IterInfo& it, PyObject* value) {
    if (invalidate(it.state()))
        return nullptr;
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(value, &record))
        Py_RETURN_FALSE;
    return PyBool_FromLong(iter_slot<int32_t (*)(const VariantArg*)>(it, kIsAssignable)(&record) != 0);
}

namespace {

PyObject* iter_cast(const IterInfo& it, PyObject* value, bool as) {
    if (invalidate(it.state()))
        return nullptr;
    VariantArg record = {};
    const bool taken = as ? fn_conv_py_obj_to_clr_gen_not_null_handle(value, &record)
                          : fn_conv_py_obj_to_clr_gen_handle(value, &record);
    if (!taken)
        return fn_new_cast_result(0, nullptr);
    void* out = nullptr;
    const int32_t status = iter_slot<int32_t (*)(const VariantArg*, void**)>(it, as ? kCastAs : kCastTo)(&record, &out);
    return fn_cast_result_of(status, out, it.type);
}

}  // namespace

PyObject* iter_cast_to(const IterInfo& it, PyObject* value) { return iter_cast(it, value, false); }
PyObject* iter_cast_as(const IterInfo& it, PyObject* value) { return iter_cast(it, value, true); }

PyObject* iter_reinterpret_obj(const IterInfo& it, PyObject* value) {
    return fn_interface_reinterpret_error(value, it.type);
}

PyObject* iter_enter(PyObject* self, PyObject* unused) { return wrpPye_bltp_idisposable_enter(self, unused); }

PyObject* iter_exit(PyObject* self, PyObject* args) { return wrpPye_bltp_idisposable_exit(self, args); }

}  // namespace pygn
