#include "py_read_only_collection_base_kind.h"

#include "py_collection_kind.h"
#include "py_enumerable_kind.h"

PYE_CLASSLIKE_KIND(rocolbase, PyUntypedRoColBaseKind, PyHost_ph_RoColBase, &wrpPye_is_not_valid_icollection,
                   &wrpPye_is_not_valid_iterable)

namespace {

PySequenceMethods g_sequence = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), reinterpret_cast<getter>(&wrpPye_bltp_icol_length), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"count", &wrpPye_bltp_icol_count, METH_O, nullptr},
    {"copy", &wrpPye_bltp_icol_copy, METH_NOARGS, nullptr},
    {"contains", &wrpPye_bltp_icol_contains, METH_O, nullptr},
    PYE_UNTYPED_CAST_METHODS(rocolbase),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_sequence.sq_concat = &wrpPye_bltp_icol_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_icol_sq_repeat;
    g_sequence.sq_contains = &wrpPye_bltp_icol_sq_contains;
    PyTypeObject type = fn_classlike_type_object<PyUntypedRoColBaseKind>(
        "orvane.tabrix._lynkfab._interop._RoColBaseWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_RoColBaseWrapper = make_type();
