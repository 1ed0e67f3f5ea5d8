#include "py_colbase_conv.h"

#include "py_icol_conv.h"
#include "py_ilist_conv.h"
#include "py_iterable_conv.h"

const PyHostState& PyUntypedColBaseKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_ColBase>(
        {&wrpPye_is_not_valid_ilist, &wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable});
    return state;
}

bool wrpPye_is_not_valid_colbase(std::string& message) {
    return fn_query_host_state(PyUntypedColBaseKind::state(), message);
}

PYE_CLASSLIKE_CAST_HOOKS(colbase, PyUntypedColBaseKind)

int wrpPye_conv_py_to_clr_colbase(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_classlike_conv_clr_steps<PyUntypedColBaseKind>(object, record);
    if (known >= 0)
        return known;
    return fn_classlike_conv_list_steps<PyUntypedColBaseKind>(object, record);
}

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), reinterpret_cast<getter>(&wrpPye_bltp_icol_length), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"append", &wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", &wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", &wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", &wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", &wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", &wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", &wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", &wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", &wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_ilist_sort)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", &wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", &wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    PYE_UNTYPED_CAST_METHODS(colbase),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_sequence.sq_concat = &wrpPye_bltp_ilist_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_ilist_sq_repeat;
    g_sequence.sq_item = &wrpPye_bltp_ilist_sq_item;
    g_sequence.sq_ass_item = &wrpPye_bltp_ilist_sq_ssitem;
    g_sequence.sq_contains = &wrpPye_bltp_ilist_sq_contains;
    g_sequence.sq_inplace_concat = &wrpPye_bltp_ilist_sq_inplace_concat;
    g_sequence.sq_inplace_repeat = &wrpPye_bltp_ilist_sq_inplace_repeat;
    g_mapping.mp_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_mapping.mp_subscript = &wrpPye_bltp_ilist_mp_subscript;
    g_mapping.mp_ass_subscript = &wrpPye_bltp_ilist_mp_ssubscript;
    PyTypeObject type =
        fn_classlike_type_object<PyUntypedColBaseKind>("orvane.tabrix._lynkfab._interop._ColBaseWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_as_mapping = &g_mapping;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_ColBaseWrapper = make_type();
