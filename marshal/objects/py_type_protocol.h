#pragma once
// The shared face of every wrapper type: the slot functions installed in the type objects (release of
// the handle, equality, hash and string form through the object service, the constructor fault and
// get_type), the wrapping of result handles, and the tests by which the module recognises its own
// objects. Reference types use the wrapClrObject_ functions, the one value type the wrapClrStruct_
// twins, which differ only in the service operation they call.
//
// Installing a slot: `reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc)`, `(hashfunc)`,
// `(reprfunc)`; get_type goes into the method table as a METH_NOARGS entry (PyCFunction cast).

#include <Python.h>

#include "py_clr_object.h"
#include "py_host_state.h"

// tp_dealloc: releases the handle once (FreeInstance / FreeStruct), then tp_free.
void wrapClrObject_tp_dealloc(PyClrObject* self);
void wrapClrStruct_tp_dealloc(PyClrObject* self);

// tp_richcompare: == and != through the CLR Equals of self; NotImplemented for other operators and
// for an `other` that is neither None nor a marked wrapper.
PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op);
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op);

// tp_hash: the CLR hash code, -1 mapped to -2; -1 with the CLR side's error pending.
Py_hash_t wrapClrObject_hash(PyClrObject* self);
Py_hash_t wrapClrStruct_hash(PyClrObject* self);

// tp_repr: the CLR ToString(), or "<%s object at %p>" when it gives nothing without an error. An
// error pending before the call is kept and restored.
PyObject* wrapClrObject_str(PyClrObject* self);
PyObject* wrapClrStruct_str(PyClrObject* self);

// tp_init of a type without a public constructor: TypeError "type has no available constructor".
int wrapClrObject_tp_init_fault(PyObject* self, PyObject* args, PyObject* kwargs);

// get_type() (METH_NOARGS): the mirrex Type object of the run-time CLR type.
PyObject* wrapClrObject_get_type(PyClrObject* self, PyObject* unused);
PyObject* wrapClrStruct_get_type(PyClrObject* self, PyObject* unused);

// A new wrapper of exactly `type` owning `handle` (made by type->tp_new(type, NULL, NULL)); when no
// wrapper can be made the handle is released at once and NULL returned with tp_new's error.
PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type);
// Class-typed results: None for a null handle, otherwise fn_py_clr_type_generic_new.
PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* declared_type);
// The same for a bound type whose tp_new is fn_py_clr_type_checked_new over `state()`, without the
// round through tp_new.
PyObject* fn_conv_clr_clsobj_to_py_checked(void* handle, PyTypeObject* type, const PyHostState& (*state)());
// A new reference to None.
PyObject* fn_py_return_none();

// Releases a CLR handle that no wrapper owns, keeping the error that is pending (if any).
void fn_release_unowned_handle(void* handle);
// The System.Type wrapper of a type handle a CLR call gave out: with an error pending (the call's)
// or no Type converter loaded, the handle is released and null returned.
PyObject* fn_py_type_of_handle(void* type_handle);

// tp_new of a wrapper type: the validity check of `state` (TypeError, chained for a dependency),
// then a new object of `type` with a null handle. The arguments are not looked at.
PyObject* fn_py_clr_type_checked_new(PyTypeObject* type, const PyHostState& state);

// Result of a CLR predicate (btp_IsAssignable and the like): NULL when the call left a Python error
// pending, else a new reference to the bool of `value`.
PyObject* fn_conv_clr_predicate_to_py_bool(int value);

// The object is one of the module's wrappers, by the tp_dealloc of its type: is_struct gets 0 for a
// reference type, 1 for the value type; untouched on false.
bool fn_is_this_module_clr_instance(PyObject* object, int* is_struct);
// Only the reference-type wrappers.
bool fn_is_this_module_clr_object(PyObject* object);

// The type has a length slot (sequence or mapping).
bool PyShlObject_HasLength(PyObject* object);
// The type has tp_iter, or the object is a sequence.
bool PyShlObject_HasIter(PyObject* object);
