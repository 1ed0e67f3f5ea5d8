#include "py_array_conv.h"

#include "py_array_protocol.h"
#include "py_iterable_conv.h"

const PyHostState& PyUntypedArrayKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_Array>({&wrpPye_is_not_valid_iterable});
    return state;
}

bool wrpPye_is_not_valid_array(std::string& message) {
    return fn_query_host_state(PyUntypedArrayKind::state(), message);
}

namespace {
using Seq = pye_array::ArraySeq;
constexpr Seq::Adapter A{};
}

PYSEQ_COMMON(PYSEQ_DEFINE, array)
PYSEQ_SIZED(PYSEQ_DEFINE, array)

PYE_CLASSLIKE_CAST_HOOKS(array, PyUntypedArrayKind)

int wrpPye_conv_py_to_clr_array(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_classlike_conv_clr_steps<PyUntypedArrayKind>(object, record);
    if (known >= 0)
        return known;
    return fn_classlike_conv_list_steps<PyUntypedArrayKind>(object, record);
}

extern "C" PyObject* fn_clbk_olist_write_clr_array(void* handle) {
    return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPye_tyds_ArrayWrapper);
}

// ---- the type ----------------------------------------------------------------------------------

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), &wrpPye_bltp_array_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"index", &wrpPye_bltp_array_index, METH_VARARGS, nullptr},
    {"count", &wrpPye_bltp_array_count, METH_O, nullptr},
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_array_sort)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", &wrpPye_bltp_array_reverse, METH_NOARGS, nullptr},
    {"copy", &wrpPye_bltp_array_copy, METH_NOARGS, nullptr},
    {"contains", &wrpPye_bltp_array_contains, METH_O, nullptr},
    PYE_UNTYPED_CAST_METHODS(array),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = &wrpPye_bltp_array_sq_length;
    g_sequence.sq_concat = &wrpPye_bltp_array_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_array_sq_repeat;
    g_sequence.sq_item = &wrpPye_bltp_array_sq_item;
    g_sequence.sq_ass_item = &wrpPye_bltp_array_sq_ssitem;
    g_sequence.sq_contains = &wrpPye_bltp_array_sq_contains;
    g_mapping.mp_length = &wrpPye_bltp_array_sq_length;
    g_mapping.mp_subscript = &wrpPye_bltp_array_mp_subscript;
    g_mapping.mp_ass_subscript = &wrpPye_bltp_array_mp_ssubscript;
    PyTypeObject type =
        fn_classlike_type_object<PyUntypedArrayKind>("orvane.tabrix._lynkfab._interop._ArrayWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_as_mapping = &g_mapping;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_ArrayWrapper = make_type();
