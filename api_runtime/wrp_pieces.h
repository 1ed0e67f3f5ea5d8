#pragma once
// The untyped interop pieces the generated bindings install or call: wrapper types of the interop
// module, their argument converters, validity queries, slots and methods, declared as marshal/
// declares them. Every piece is part of every build and the link resolves it; the runtime compiles
// these declarations beside marshal/'s own (wrp_runtime.cpp), so a signature that drifts fails the
// build.
//
// The per-element-tag pieces of the typed collections, enumerables and arrays are declared, by C
// name, in the generated header wrp_generic_pieces.h.

#include "wrp_python.h"

#include <string>

#include "py_clr_object.h"
#include "py_records.h"
#include "py_sequence_exports.h"

// Wrapper types of orvane.tabrix._lynkfab._interop.
extern PyTypeObject wrpPye_tyds_IterWrapper;
extern PyTypeObject wrpPye_tyds_IterableWrapper;
extern PyTypeObject wrpPye_tyds_IColWrapper;
extern PyTypeObject wrpPye_tyds_IListWrapper;
extern PyTypeObject wrpPye_tyds_IDisposableWrapper;
extern PyTypeObject wrpPye_tyds_ArrListWrapper;
extern PyTypeObject wrpPye_tyds_StreamWrapper;

// "O&" converters of untyped parameters (a VariantArg out): 1, or 0 with an exception set.
int wrpPye_conv_py_to_clr_stream(PyObject* value, void* out);
int wrpPye_conv_py_to_clr_arrlist(PyObject* value, void* out);
int wrpPye_conv_py_to_clr_icollection(PyObject* value, void* out);
int wrpPye_conv_py_to_clr_iter(PyObject* value, void* out);

// Validity queries of the untyped hosts.
bool wrpPye_is_not_valid_idisposable(std::string& message);
bool wrpPye_is_not_valid_iterable(std::string& message);
bool wrpPye_is_not_valid_ilist(std::string& message);
bool wrpPye_is_not_valid_icollection(std::string& message);
bool wrpPye_is_not_valid_colbase(std::string& message);

// Context manager, untyped iteration.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);

// The untyped list-base shape.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyClrObject* self);
PyObject* wrpPye_bltp_icol_length(PyClrObject* self, void* closure);
PYSEQ_COMMON(PYSEQ_DECLARE, ilist)
PYSEQ_GROWING(PYSEQ_DECLARE, ilist)
PYSEQ_INDEX_BY(PYSEQ_DECLARE, ilist)

namespace wrp {

// The untyped converters as the signature templates take them.
inline int conv_stream(PyObject* v, VariantArg* out) { return wrpPye_conv_py_to_clr_stream(v, out); }
inline int conv_arrlist(PyObject* v, VariantArg* out) { return wrpPye_conv_py_to_clr_arrlist(v, out); }
inline int conv_icollection(PyObject* v, VariantArg* out) { return wrpPye_conv_py_to_clr_icollection(v, out); }
inline int conv_iter(PyObject* v, VariantArg* out) { return wrpPye_conv_py_to_clr_iter(v, out); }

}  // namespace wrp
