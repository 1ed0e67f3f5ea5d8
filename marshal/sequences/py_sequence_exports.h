#pragma once
// The exported slot and method functions of the untyped sequence kinds, wrpPye_bltp_<stem>_<name>,
// as one table per group: PYSEQ_DECLARE declares them (headers, also under the limited API), and
// PYSEQ_DEFINE defines each over the sequence core's `op`, with `Seq` and the kind's adapter `A` in
// scope (py_sequence_core.h). Declarations and definitions come from the same rows, so they cannot drift.

#include <Python.h>

// One C signature per shape of slot or method.
#define PYSEQ_SIG_O(stem, name) PyObject* wrpPye_bltp_##stem##_##name(PyObject* self, PyObject* o)
#define PYSEQ_SIG_N(stem, name) PyObject* wrpPye_bltp_##stem##_##name(PyObject* self, Py_ssize_t n)
#define PYSEQ_SIG_NOARG(stem, name) PyObject* wrpPye_bltp_##stem##_##name(PyObject* self, PyObject* unused)
#define PYSEQ_SIG_KW(stem, name) \
    PyObject* wrpPye_bltp_##stem##_##name(PyObject* self, PyObject* args, PyObject* kwargs)
#define PYSEQ_SIG_TEST(stem, name) int wrpPye_bltp_##stem##_##name(PyObject* self, PyObject* o)
#define PYSEQ_SIG_STORE_N(stem, name) int wrpPye_bltp_##stem##_##name(PyObject* self, Py_ssize_t n, PyObject* value)
#define PYSEQ_SIG_STORE_O(stem, name) int wrpPye_bltp_##stem##_##name(PyObject* self, PyObject* key, PyObject* value)
#define PYSEQ_SIG_LEN(stem, name) Py_ssize_t wrpPye_bltp_##stem##_##name(PyObject* self)
#define PYSEQ_SIG_GET(stem, name) PyObject* wrpPye_bltp_##stem##_##name(PyObject* self, void* closure)

// The core's call for each shape.
#define PYSEQ_CALL_O(op) Seq::op(A, self, o)
#define PYSEQ_CALL_N(op) Seq::op(A, self, n)
#define PYSEQ_CALL_NOARG(op) Seq::op(A, self)
#define PYSEQ_CALL_KW(op) Seq::op(A, self, args, kwargs)
#define PYSEQ_CALL_TEST(op) Seq::op(A, self, o)
#define PYSEQ_CALL_STORE_N(op) Seq::op(A, self, n, value)
#define PYSEQ_CALL_STORE_O(op) Seq::op(A, self, key, value)
#define PYSEQ_CALL_LEN(op) Seq::op(A, self)
#define PYSEQ_CALL_GET(op) Seq::op(A, self)

#define PYSEQ_DECLARE(stem, name, op, shape) PYSEQ_SIG_##shape(stem, name);
#define PYSEQ_DEFINE(stem, name, op, shape) \
    PYSEQ_SIG_##shape(stem, name) { return PYSEQ_CALL_##shape(op); }

// Every kind's reading, writing and searching.
// clang-format off
#define PYSEQ_COMMON(X, stem)                                                                        \
    X(stem, sq_concat, sq_concat, O) X(stem, sq_repeat, sq_repeat, N) X(stem, sq_item, sq_item, N)   \
    X(stem, sq_ssitem, sq_ass_item, STORE_N) X(stem, sq_contains, sq_contains, TEST)                 \
    X(stem, mp_subscript, mp_subscript, O) X(stem, mp_ssubscript, mp_ass_subscript, STORE_O)         \
    X(stem, count, count, O) X(stem, sort, sort, KW) X(stem, reverse, reverse, NOARG)                \
    X(stem, copy, copy, NOARG) X(stem, contains, contains, O)
// The list kinds' growing and shrinking.
#define PYSEQ_GROWING(X, stem)                                                                       \
    X(stem, sq_inplace_concat, sq_inplace_concat, O) X(stem, sq_inplace_repeat, sq_inplace_repeat, N) \
    X(stem, append, append, O) X(stem, insert, insert, O) X(stem, extend, extend, O)                 \
    X(stem, remove, remove, O) X(stem, pop, pop, O) X(stem, clear, clear, NOARG)
// The kinds with a length of their own.
#define PYSEQ_SIZED(X, stem) \
    X(stem, sq_length, sq_length, LEN) X(stem, length, length, GET) X(stem, index, index, O)
// clang-format on
// The list's search, exported as index_by.
#define PYSEQ_INDEX_BY(X, stem) X(stem, index_by, index, O)
// No rows (a kind without the growing group).
#define PYSEQ_NO_ROWS(X, stem)

// The slots of a sequence type, written once for every one (the untyped array, array list, list and
// collection base, the generic module's typed arrays, and the bindings' list shapes): rows
// X(field, value) that fill the type's `g_sequence` and `g_mapping` and point `type` at them, its
// iterator and its `g_getset`. F(stem, name) gives the function of a row name of the groups above;
// `length` is the length slot (the kind's own or the collection's), `iter` the iterator slot.
// PYSEQ_FUNCTION_SLOTS are the rows of the functions F gives.
#define PYSEQ_FUNCTION_SLOTS(X, F, stem)             \
    X(g_sequence.sq_concat, F(stem, sq_concat))      \
    X(g_sequence.sq_repeat, F(stem, sq_repeat))      \
    X(g_sequence.sq_item, F(stem, sq_item))          \
    X(g_sequence.sq_ass_item, F(stem, sq_ssitem))    \
    X(g_sequence.sq_contains, F(stem, sq_contains))  \
    X(g_mapping.mp_subscript, F(stem, mp_subscript)) \
    X(g_mapping.mp_ass_subscript, F(stem, mp_ssubscript))
#define PYSEQ_SLOTS(X, F, stem, length, iter) \
    X(g_sequence.sq_length, length)           \
    X(g_mapping.mp_length, length)            \
    PYSEQ_FUNCTION_SLOTS(X, F, stem)          \
    X(type.tp_as_sequence, &g_sequence)       \
    X(type.tp_as_mapping, &g_mapping)         \
    X(type.tp_iter, iter)                     \
    X(type.tp_getset, g_getset)
// The growing kinds' in-place slots.
#define PYSEQ_GROWING_SLOTS(X, F, stem)                         \
    X(g_sequence.sq_inplace_concat, F(stem, sq_inplace_concat)) \
    X(g_sequence.sq_inplace_repeat, F(stem, sq_inplace_repeat))
// The methods of the list kinds (the list, the collection base, and the bindings' untyped lists):
// rows X(name, function, flags); the search is exported as index_by.
// clang-format off
#define PYSEQ_LIST_METHODS(X, stem)                                       \
    X("append", wrpPye_bltp_ilist_append, METH_O)                       \
    X("insert", wrpPye_bltp_ilist_insert, METH_VARARGS)                 \
    X("extend", wrpPye_bltp_ilist_extend, METH_O)                       \
    X("remove", wrpPye_bltp_ilist_remove, METH_O)                       \
    X("pop", wrpPye_bltp_ilist_pop, METH_VARARGS)                       \
    X("clear", wrpPye_bltp_ilist_clear, METH_NOARGS)                    \
    X("index", wrpPye_bltp_ilist_index_by, METH_VARARGS)                \
    X("count", wrpPye_bltp_ilist_count, METH_O)                         \
    X("contains", wrpPye_bltp_ilist_contains, METH_O)                   \
    X("sort", wrpPye_bltp_ilist_sort, METH_VARARGS | METH_KEYWORDS)     \
    X("reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS)                \
    X("copy", wrpPye_bltp_ilist_copy, METH_NOARGS)
// clang-format on
// The exported function of a row.
#define PYSEQ_EXPORTED(stem, name) &wrpPye_bltp_##stem##_##name

// What an untyped sequence kind exports (kinds/py_sequence_kind.h defines it): its rows, the `length`
// getter, its cast hooks, its "O&" converter wrpPye_conv_py_to_clr_<stem> and its olist writer
// fn_clbk_olist_write_clr_<stem> (a new wrapper owning the handle, None for a null handle; NULL with
// the error pending, the handle released, when no wrapper can be made).
#define PYSEQ_KIND_DECLS(stem, growing_rows)                                                                                                                            \
    PYSEQ_COMMON(PYSEQ_DECLARE, stem)                                                                                                                                   \
    growing_rows(PYSEQ_DECLARE, stem) PYSEQ_SIZED(PYSEQ_DECLARE, stem) PYE_UNTYPED_CAST_HOOK_DECLS(stem) int wrpPye_conv_py_to_clr_##stem(PyObject* object, void* out); \
    extern "C" PyObject* fn_clbk_olist_write_clr_##stem(void* handle);
