#pragma once
// One definition of an untyped sequence kind (the array, the array list): its host state and validity
// query, the sequence rows over the core, the cast hooks, the "O&" converter, the olist writer and the
// type object with its method table and slots. The list kind adds its growing rows, their methods and
// the in-place slots; the kinds differ in nothing else.

#include "py_array_adapters.h"
#include "py_enumerable_kind.h"

// clang-format off
// The method rows of the array and the array list (the growing methods first), and their slots.
#define PYE_ARRAY_METHODS(X, stem)                                      \
    X("index", wrpPye_bltp_##stem##_index, METH_VARARGS)                \
    X("count", wrpPye_bltp_##stem##_count, METH_O)                      \
    X("sort", wrpPye_bltp_##stem##_sort, METH_VARARGS | METH_KEYWORDS)  \
    X("reverse", wrpPye_bltp_##stem##_reverse, METH_NOARGS)             \
    X("copy", wrpPye_bltp_##stem##_copy, METH_NOARGS)                   \
    X("contains", wrpPye_bltp_##stem##_contains, METH_O)
#define PYE_ARRAY_LIST_METHODS(X, stem)                     \
    X("extend", wrpPye_bltp_##stem##_extend, METH_O)        \
    X("append", wrpPye_bltp_##stem##_append, METH_O)        \
    X("insert", wrpPye_bltp_##stem##_insert, METH_VARARGS)  \
    X("remove", wrpPye_bltp_##stem##_remove, METH_O)        \
    X("pop", wrpPye_bltp_##stem##_pop, METH_VARARGS)        \
    X("clear", wrpPye_bltp_##stem##_clear, METH_NOARGS)     \
    PYE_ARRAY_METHODS(X, stem)
#define PYE_ARRAY_SLOTS(X, stem) \
    PYSEQ_SLOTS(X, PYSEQ_EXPORTED, stem, PYSEQ_EXPORTED(stem, sq_length), &wrpPye_bltp_iterable_iter)
#define PYE_ARRAY_LIST_SLOTS(X, stem) PYE_ARRAY_SLOTS(X, stem) PYSEQ_GROWING_SLOTS(X, PYSEQ_EXPORTED, stem)

#define PYE_SEQUENCE_KIND(stem, Kind, HostType, SeqType, type_object, type_name, growing_rows, METHODS, SLOTS) \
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
    PYE_LENGTH_GETSET(wrpPye_bltp_##stem##_length)                                                              \
    }                                                                                                           \
    PYE_KIND_TYPE(stem, Kind, fn_classlike_type_object, type_object, type_name, METHODS, SLOTS)
// clang-format on
