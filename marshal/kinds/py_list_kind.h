#pragma once
// _IListWrapper: a CLR IList as a Python mutable sequence of fixed slice lengths; the untyped
// sequence protocol, also used by the collection-base wrappers and the API collection classes over
// an untyped list. Reading operations build new Python lists; all list state stays on the CLR side.

#include <Python.h>

#include "py_list_host.h"
#include "py_sequence_exports.h"

extern PyTypeObject wrpPye_tyds_IListWrapper;

struct PyUntypedIListKind {
    using Host = PyHost_ph_IList;
    static PyTypeObject* type() { return &wrpPye_tyds_IListWrapper; }
    // Own host, then the collection and enumerable hosts.
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build List value from '%s'";
};

// Slots and methods.
PYSEQ_COMMON(PYSEQ_DECLARE, ilist)
PYSEQ_GROWING(PYSEQ_DECLARE, ilist)
PYSEQ_INDEX_BY(PYSEQ_DECLARE, ilist)

PYE_UNTYPED_CAST_HOOK_DECLS(ilist)

// The list methods of _IListWrapper, in the order of its method table; its sequence and mapping
// slots, iterator and `length` go onto `type` through wrpPye_install_ilist_protocol. Shared by the
// wrappers that are a CLR IList (the collection-base wrapper).
#define PYE_ILIST_METHODS \
    {"append", &wrpPye_bltp_ilist_append, METH_O, nullptr}, \
    {"insert", &wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr}, \
    {"extend", &wrpPye_bltp_ilist_extend, METH_O, nullptr}, \
    {"remove", &wrpPye_bltp_ilist_remove, METH_O, nullptr}, \
    {"pop", &wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr}, \
    {"clear", &wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr}, \
    {"index", &wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr}, \
    {"count", &wrpPye_bltp_ilist_count, METH_O, nullptr}, \
    {"contains", &wrpPye_bltp_ilist_contains, METH_O, nullptr}, \
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_ilist_sort)), METH_VARARGS | METH_KEYWORDS, \
     nullptr}, \
    {"reverse", &wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr}, \
    {"copy", &wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr}

extern PyGetSetDef wrpPye_ilist_getset[];
void wrpPye_install_ilist_protocol(PyTypeObject& type, PySequenceMethods& sequence, PyMappingMethods& mapping);

// The type object of a list kind (the list, the collection base): the list's methods and protocol,
// and the kind's cast hooks; `make` is the kind's type-object template.
#define PYE_LIST_TYPE(stem, Kind, make, type_object, type_name)     \
    namespace {                                                     \
    PySequenceMethods g_sequence = {};                              \
    PyMappingMethods g_mapping = {};                                \
    PyMethodDef g_methods[] = {                                     \
        PYE_ILIST_METHODS,                                          \
        PYE_UNTYPED_CAST_METHODS(stem),                             \
        {nullptr, nullptr, 0, nullptr},                             \
    };                                                              \
    PyTypeObject make_type() {                                      \
        PyTypeObject type = make<Kind>(type_name, g_methods);       \
        wrpPye_install_ilist_protocol(type, g_sequence, g_mapping); \
        return type;                                                \
    }                                                               \
    }                                                               \
    PyTypeObject type_object = make_type();

// "O&" converter of IList parameters: a Python list (or subclass) is passed with code 2, another
// sized sequence (a tuple, a str) with code 3, for the CLR side to read through the callbacks.
int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out);

extern "C" {
// Olist slot 8: a new _IListWrapper owning the CLR list handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_ilist(void* handle);
}
