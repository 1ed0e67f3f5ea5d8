#pragma once
// _ColBaseWrapper: a CLR CollectionBase as a Python list-like sequence. Its sequence, mapping and list
// functions are those of _IListWrapper; what is its own is the host, the validity record (own host,
// then the list, collection and enumerable hosts), the class-like cast hooks and the converter.

#include <Python.h>

#include <string>

#include "py_collection_base_host.h"

extern PyTypeObject wrpPye_tyds_ColBaseWrapper;

struct PyUntypedColBaseKind {
    using Host = PyHost_ph_ColBase;
    static PyTypeObject* type() { return &wrpPye_tyds_ColBaseWrapper; }
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build CollectionBase value from '%s'";
};

// True, with the message assigned, when any host of the kind's validity record is not valid.
bool wrpPye_is_not_valid_colbase(std::string& message);

PYE_UNTYPED_CAST_HOOK_DECLS(colbase)

// "O&" converter of CollectionBase parameters.
int wrpPye_conv_py_to_clr_colbase(PyObject* object, void* out);
