#pragma once
// _RoColBaseWrapper: a CLR ReadOnlyCollectionBase as a Python sized iterable. Its functions are those
// of _IColWrapper; its validity record is its own host, then the collection and enumerable hosts.

#include <Python.h>

#include <string>

#include "py_read_only_collection_base_host.h"

extern PyTypeObject wrpPye_tyds_RoColBaseWrapper;

struct PyUntypedRoColBaseKind {
    using Host = PyHost_ph_RoColBase;
    static PyTypeObject* type() { return &wrpPye_tyds_RoColBaseWrapper; }
    static const PyHostState& state();
    static constexpr const char* kConvError = "can't build ReadOnlyCollectionBase value from '%s'";
};

// True, with the message assigned, when any host of the kind's validity record is not valid.
bool wrpPye_is_not_valid_rocolbase(std::string& message);

PYE_UNTYPED_CAST_HOOK_DECLS(rocolbase)

// "O&" converter of ReadOnlyCollectionBase parameters.
int wrpPye_conv_py_to_clr_rocolbase(PyObject* object, void* out);
