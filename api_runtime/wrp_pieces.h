#pragma once
// The untyped interop pieces the generated bindings install or call: wrapper types of the interop
// module, their argument converters, validity queries, slots and methods, declared as marshal/
// declares them. They are linked weakly: a piece that is not part of this build reads as null, and
// the bindings then use the fallback below (converters, context manager, declared result types) or
// leave the slot, method or dependency out. A piece declared otherwise than here is not found, so
// its declaration and this one change together.
//
// The per-element-tag pieces of the typed collections, enumerables and arrays are declared, by C
// name, in the generated header wrp_generic_pieces.h.

#include "wrp_python.h"

#include <string>

#include "py_clr_object.h"
#include "py_records.h"

#define WRP_WEAK __attribute__((weak))

// Wrapper types of orvane.tabrix._lynkfab._interop.
extern PyTypeObject wrpPye_tyds_IterWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_IterableWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_IColWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_IListWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_IDisposableWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_ArrListWrapper WRP_WEAK;
extern PyTypeObject wrpPye_tyds_StreamWrapper WRP_WEAK;

// Readies the interop wrapper types with their own marks (until the _interop module does).
int wrpPye_ready_untyped_wrapper_types() WRP_WEAK;

// "O&" converters of untyped parameters (a VariantArg out): 1, or 0 with an exception set.
int wrpPye_conv_py_to_clr_stream(PyObject* value, void* out) WRP_WEAK;
int wrpPye_conv_py_to_clr_arrlist(PyObject* value, void* out) WRP_WEAK;
int wrpPye_conv_py_to_clr_icollection(PyObject* value, void* out) WRP_WEAK;
int wrpPye_conv_py_to_clr_iter(PyObject* value, void* out) WRP_WEAK;

// Validity queries of the untyped hosts.
bool wrpPye_is_not_valid_idisposable(std::string& message) WRP_WEAK;
bool wrpPye_is_not_valid_iterable(std::string& message) WRP_WEAK;
bool wrpPye_is_not_valid_ilist(std::string& message) WRP_WEAK;
bool wrpPye_is_not_valid_icollection(std::string& message) WRP_WEAK;
bool wrpPye_is_not_valid_colbase(std::string& message) WRP_WEAK;

// Context manager, untyped iteration.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* unused) WRP_WEAK;
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args) WRP_WEAK;
PyObject* wrpPye_bltp_iterable_iter(PyObject* self) WRP_WEAK;

// The untyped list-base shape.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyClrObject* self) WRP_WEAK;
PyObject* wrpPye_bltp_icol_length(PyClrObject* self, void* closure) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t count) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index) WRP_WEAK;
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) WRP_WEAK;
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t count) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) WRP_WEAK;
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused) WRP_WEAK;
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused) WRP_WEAK;

namespace wrp {

// The stand-in declared type of results whose wrapper type is not part of this build: a plain
// wrapper owning the handle ("orvane.tabrix._ClrObject"), with the base object's slots.
PyTypeObject* fallback_object_type();

inline PyTypeObject* type_or_fallback(PyTypeObject* type) { return type != nullptr ? type : fallback_object_type(); }

// Fallback converters: the steps of the untyped converters that need no interop host.
int fallback_stream_in(PyObject* value, VariantArg* out);
int fallback_arrlist_in(PyObject* value, VariantArg* out);
int fallback_icollection_in(PyObject* value, VariantArg* out);
int fallback_iter_in(PyObject* value, VariantArg* out);
int fallback_array_in(PyObject* value, VariantArg* out);

inline int conv_stream(PyObject* v, VariantArg* out) {
    return &wrpPye_conv_py_to_clr_stream != nullptr ? wrpPye_conv_py_to_clr_stream(v, out) : fallback_stream_in(v, out);
}
inline int conv_arrlist(PyObject* v, VariantArg* out) {
    return &wrpPye_conv_py_to_clr_arrlist != nullptr ? wrpPye_conv_py_to_clr_arrlist(v, out)
                                                     : fallback_arrlist_in(v, out);
}
inline int conv_icollection(PyObject* v, VariantArg* out) {
    return &wrpPye_conv_py_to_clr_icollection != nullptr ? wrpPye_conv_py_to_clr_icollection(v, out)
                                                         : fallback_icollection_in(v, out);
}
inline int conv_iter(PyObject* v, VariantArg* out) {
    return &wrpPye_conv_py_to_clr_iter != nullptr ? wrpPye_conv_py_to_clr_iter(v, out) : fallback_iter_in(v, out);
}

// Context-manager methods of the method tables: the interop pieces, or the fallbacks.
PyObject* ctx_enter(PyObject* self, PyObject* unused);
PyObject* ctx_exit(PyObject* self, PyObject* args);

// Declared types of untyped results.
inline PyTypeObject* iter_type() { return type_or_fallback(&wrpPye_tyds_IterWrapper); }
inline PyTypeObject* arrlist_type() { return type_or_fallback(&wrpPye_tyds_ArrListWrapper); }
inline PyTypeObject* stream_type() { return type_or_fallback(&wrpPye_tyds_StreamWrapper); }

}  // namespace wrp
