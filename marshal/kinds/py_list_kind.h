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
    // The code of a Python object the CLR side adapts to the kind (a list or a sized sequence), or -1.
    static int32_t adapted(PyObject* object);
};

// Slots and methods.
PYSEQ_COMMON(PYSEQ_DECLARE, ilist)
PYSEQ_GROWING(PYSEQ_DECLARE, ilist)
PYSEQ_INDEX_BY(PYSEQ_DECLARE, ilist)

PYE_UNTYPED_CAST_HOOK_DECLS(ilist)

// The kind table of the list kinds (the list, the collection base), which are a CLR IList alike: the
// list's methods (PYSEQ_LIST_METHODS) and slots over the collection's length, and the
// kind's cast hooks; `make` is the kind's type-object template.
// clang-format off
#define PYE_LIST_SLOTS(X, stem)                                                                              \
    PYSEQ_SLOTS(X, PYSEQ_EXPORTED, ilist, reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length),            \
                &wrpPye_bltp_iterable_iter)                                                                   \
    PYSEQ_GROWING_SLOTS(X, PYSEQ_EXPORTED, ilist)
#define PYE_LIST_TYPE(stem, Kind, make, type_object, type_name)                                     \
    namespace {                                                                                     \
    PySequenceMethods g_sequence = {};                                                              \
    PyMappingMethods g_mapping = {};                                                                \
    PYE_LENGTH_GETSET(wrpPye_bltp_icol_length)                                                      \
    }                                                                                               \
    PYE_KIND_TYPE(stem, Kind, make, type_object, type_name, PYSEQ_LIST_METHODS, PYE_LIST_SLOTS)
// clang-format on

// "O&" converter of IList parameters: a Python list (or subclass) is passed with code 2, another
// sized sequence (a tuple, a str) with code 3, for the CLR side to read through the callbacks.
int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out);

extern "C" {
// Olist slot 8: a new _IListWrapper owning the CLR list handle (None for a null handle); NULL with
// the error pending, the handle released, when no wrapper can be made.
PyObject* fn_clbk_olist_write_clr_ilist(void* handle);
}
