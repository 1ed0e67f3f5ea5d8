#pragma once
// _IColWrapper: a CLR ICollection as a read-only sized iterable. Its length functions serve every
// untyped list-like wrapper.

#include <Python.h>

#include "py_collection_host.h"
#include "py_sequence_operands.h"

extern PyTypeObject wrpPye_tyds_IColWrapper;

struct PyUntypedIColKind {
    using Host = PyHost_ph_ICol;
    static PyTypeObject* type() { return &wrpPye_tyds_IColWrapper; }
    // Own host, then the enumerable host.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build List value from '%s'";
    // The code of a Python object the CLR side adapts to the kind (a sized iterable), or -1.
    static int32_t adapted(PyObject* object);
};

// "SqLength": the slot (-1 with the error) and the `length` getter.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyClrObject* self);
PyObject* wrpPye_bltp_icol_length(PyClrObject* self, void* closure);
// The length for an operation that builds on it: false with the error set (also for a negative count
// the CLR side gave without one).
bool fn_icol_take_length(PyObject* self, Py_ssize_t* out);

PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t count);
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value);

PYE_UNTYPED_CAST_HOOK_DECLS(icol)

// The type object of a read-only collection kind (the collection, the read-only collection base): the
// collection's length, concatenation, repetition and membership, its count, copy and contains, and the
// kind's cast hooks; `make` is the kind's type-object template (fn_untyped_type_object or
// fn_classlike_type_object).
// clang-format off
#define PYE_COLLECTION_METHODS(X, stem)                 \
    X("count", wrpPye_bltp_icol_count, METH_O)          \
    X("copy", wrpPye_bltp_icol_copy, METH_NOARGS)       \
    X("contains", wrpPye_bltp_icol_contains, METH_O)
#define PYE_COLLECTION_SLOTS(X, stem)                                                \
    X(g_sequence.sq_length, reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length))  \
    X(g_sequence.sq_concat, &wrpPye_bltp_icol_sq_concat)                             \
    X(g_sequence.sq_repeat, &wrpPye_bltp_icol_sq_repeat)                             \
    X(g_sequence.sq_contains, &wrpPye_bltp_icol_sq_contains)                         \
    X(type.tp_as_sequence, &g_sequence)                                              \
    X(type.tp_iter, &wrpPye_bltp_iterable_iter)                                      \
    X(type.tp_getset, g_getset)
#define PYE_COLLECTION_TYPE(stem, Kind, make, type_object, type_name)                                        \
    namespace {                                                                                             \
    PySequenceMethods g_sequence = {};                                                                      \
    PYE_LENGTH_GETSET(wrpPye_bltp_icol_length)                                                              \
    }                                                                                                       \
    PYE_KIND_TYPE(stem, Kind, make, type_object, type_name, PYE_COLLECTION_METHODS, PYE_COLLECTION_SLOTS)
// clang-format on

// "O&" converter of ICollection parameters; a Python object with a length that is iterable is passed
// with code 2.
int wrpPye_conv_py_to_clr_icollection(PyObject* object, void* out);
