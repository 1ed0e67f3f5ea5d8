#pragma once
// One definition of an untyped sequence kind (the array, the array list): its host state and validity
// query, the sequence rows over the core, the cast hooks, the "O&" converter, the olist writer and the
// type object with its method table and slots. The list kind adds its growing rows, their methods and
// the in-place slots; the kinds differ in nothing else.

#include "py_array_adapters.h"
#include "py_enumerable_kind.h"

// clang-format off
// The growing rows' method-table entries (in table order) and in-place slots, or nothing.
#define PYE_GROWING_METHOD_ENTRIES(stem)                                 \
    {"extend", &wrpPye_bltp_##stem##_extend, METH_O, nullptr},           \
    {"append", &wrpPye_bltp_##stem##_append, METH_O, nullptr},           \
    {"insert", &wrpPye_bltp_##stem##_insert, METH_VARARGS, nullptr},     \
    {"remove", &wrpPye_bltp_##stem##_remove, METH_O, nullptr},           \
    {"pop", &wrpPye_bltp_##stem##_pop, METH_VARARGS, nullptr},           \
    {"clear", &wrpPye_bltp_##stem##_clear, METH_NOARGS, nullptr},
#define PYE_GROWING_SLOTS(stem)                                                 \
    g_sequence.sq_inplace_concat = &wrpPye_bltp_##stem##_sq_inplace_concat;    \
    g_sequence.sq_inplace_repeat = &wrpPye_bltp_##stem##_sq_inplace_repeat;
#define PYE_NO_GROWING(stem)

#define PYE_SEQUENCE_KIND(stem, Kind, HostType, SeqType, type_object, type_name, growing_rows, growing_methods,  \
                          growing_slots)                                                                        \
    PYE_CLASSLIKE_KIND(stem, Kind, HostType, &wrpPye_is_not_valid_iterable)                                    \
    namespace {                                                                                                 \
    using Seq = SeqType;                                                                                        \
    constexpr Seq::Adapter A{};                                                                                 \
    }                                                                                                           \
    PYSEQ_COMMON(PYSEQ_DEFINE, stem)                                                                            \
    growing_rows(PYSEQ_DEFINE, stem)                                                                            \
    PYSEQ_SIZED(PYSEQ_DEFINE, stem)                                                                             \
    extern "C" PyObject* fn_clbk_olist_write_clr_##stem(void* handle) {                                         \
        return fn_conv_clr_clsobj_to_py_clsobj(handle, &type_object);                                           \
    }                                                                                                           \
    namespace {                                                                                                 \
    PySequenceMethods g_sequence = {};                                                                          \
    PyMappingMethods g_mapping = {};                                                                            \
    PyGetSetDef g_getset[] = {                                                                                  \
        {const_cast<char*>("length"), &wrpPye_bltp_##stem##_length, nullptr, nullptr, nullptr},                 \
        {nullptr, nullptr, nullptr, nullptr, nullptr},                                                          \
    };                                                                                                          \
    PyMethodDef g_methods[] = {                                                                                 \
        growing_methods(stem){"index", &wrpPye_bltp_##stem##_index, METH_VARARGS, nullptr},                     \
        {"count", &wrpPye_bltp_##stem##_count, METH_O, nullptr},                                                \
        {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_##stem##_sort)),       \
         METH_VARARGS | METH_KEYWORDS, nullptr},                                                                \
        {"reverse", &wrpPye_bltp_##stem##_reverse, METH_NOARGS, nullptr},                                       \
        {"copy", &wrpPye_bltp_##stem##_copy, METH_NOARGS, nullptr},                                             \
        {"contains", &wrpPye_bltp_##stem##_contains, METH_O, nullptr},                                          \
        PYE_UNTYPED_CAST_METHODS(stem),                                                                         \
        {nullptr, nullptr, 0, nullptr},                                                                         \
    };                                                                                                          \
    PyTypeObject make_type() {                                                                                  \
        g_sequence.sq_length = &wrpPye_bltp_##stem##_sq_length;                                                 \
        g_sequence.sq_concat = &wrpPye_bltp_##stem##_sq_concat;                                                 \
        g_sequence.sq_repeat = &wrpPye_bltp_##stem##_sq_repeat;                                                 \
        g_sequence.sq_item = &wrpPye_bltp_##stem##_sq_item;                                                     \
        g_sequence.sq_ass_item = &wrpPye_bltp_##stem##_sq_ssitem;                                               \
        g_sequence.sq_contains = &wrpPye_bltp_##stem##_sq_contains;                                             \
        growing_slots(stem) g_mapping.mp_length = &wrpPye_bltp_##stem##_sq_length;                              \
        g_mapping.mp_subscript = &wrpPye_bltp_##stem##_mp_subscript;                                            \
        g_mapping.mp_ass_subscript = &wrpPye_bltp_##stem##_mp_ssubscript;                                       \
        PyTypeObject type = fn_classlike_type_object<Kind>(type_name, g_methods);                               \
        type.tp_as_sequence = &g_sequence;                                                                      \
        type.tp_as_mapping = &g_mapping;                                                                        \
        type.tp_iter = &wrpPye_bltp_iterable_iter;                                                              \
        type.tp_getset = g_getset;                                                                              \
        return type;                                                                                            \
    }                                                                                                           \
    }                                                                                                           \
    PyTypeObject type_object = make_type();
// clang-format on
