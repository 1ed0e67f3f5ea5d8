#include "py_arrlist_conv.h"

#include "py_array_protocol.h"
#include "py_iterable_conv.h"

const PyHostState& PyUntypedArrListKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_ArrList>({&wrpPye_is_not_valid_iterable});
    return state;
}

bool wrpPye_is_not_valid_arrlist(std::string& message) {
    return fn_query_host_state(PyUntypedArrListKind::state(), message);
}

namespace {
using Seq = pye_array::ArrListSeq;
constexpr Seq::Adapter A{};
}

PYSEQ_COMMON(PYSEQ_DEFINE, arrlist)
PYSEQ_GROWING(PYSEQ_DEFINE, arrlist)
PYSEQ_SIZED(PYSEQ_DEFINE, arrlist)

PYE_CLASSLIKE_CAST_HOOKS(arrlist, PyUntypedArrListKind)

int wrpPye_conv_py_to_clr_arrlist(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_classlike_conv_clr_steps<PyUntypedArrListKind>(object, record);
    if (known >= 0)
        return known;
    return fn_classlike_conv_list_steps<PyUntypedArrListKind>(object, record);
}

extern "C" PyObject* fn_clbk_olist_write_clr_arrlist(void* handle) {
    return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPye_tyds_ArrListWrapper);
}

// ---- the type ----------------------------------------------------------------------------------

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), &wrpPye_bltp_arrlist_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"extend", &wrpPye_bltp_arrlist_extend, METH_O, nullptr},
    {"append", &wrpPye_bltp_arrlist_append, METH_O, nullptr},
    {"insert", &wrpPye_bltp_arrlist_insert, METH_VARARGS, nullptr},
    {"remove", &wrpPye_bltp_arrlist_remove, METH_O, nullptr},
    {"pop", &wrpPye_bltp_arrlist_pop, METH_VARARGS, nullptr},
    {"clear", &wrpPye_bltp_arrlist_clear, METH_NOARGS, nullptr},
    {"index", &wrpPye_bltp_arrlist_index, METH_VARARGS, nullptr},
    {"count", &wrpPye_bltp_arrlist_count, METH_O, nullptr},
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_arrlist_sort)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", &wrpPye_bltp_arrlist_reverse, METH_NOARGS, nullptr},
    {"copy", &wrpPye_bltp_arrlist_copy, METH_NOARGS, nullptr},
    {"contains", &wrpPye_bltp_arrlist_contains, METH_O, nullptr},
    PYE_UNTYPED_CAST_METHODS(arrlist),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = &wrpPye_bltp_arrlist_sq_length;
    g_sequence.sq_concat = &wrpPye_bltp_arrlist_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_arrlist_sq_repeat;
    g_sequence.sq_item = &wrpPye_bltp_arrlist_sq_item;
    g_sequence.sq_ass_item = &wrpPye_bltp_arrlist_sq_ssitem;
    g_sequence.sq_contains = &wrpPye_bltp_arrlist_sq_contains;
    g_sequence.sq_inplace_concat = &wrpPye_bltp_arrlist_sq_inplace_concat;
    g_sequence.sq_inplace_repeat = &wrpPye_bltp_arrlist_sq_inplace_repeat;
    g_mapping.mp_length = &wrpPye_bltp_arrlist_sq_length;
    g_mapping.mp_subscript = &wrpPye_bltp_arrlist_mp_subscript;
    g_mapping.mp_ass_subscript = &wrpPye_bltp_arrlist_mp_ssubscript;
    PyTypeObject type = fn_classlike_type_object<PyUntypedArrListKind>(
        "orvane.tabrix._lynkfab._interop._ArrListWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_as_mapping = &g_mapping;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_ArrListWrapper = make_type();
