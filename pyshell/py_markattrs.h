#pragma once
// Mark attributes: entries in the own dictionary of a type that stands for a CLR type. Setters run
// after PyType_Ready and return false with the error set; tests never raise and read the type's own
// dictionary only, never its bases.

#include <Python.h>

#include <cstdarg>

bool fn_set_obj_type_host_markattr(PyTypeObject* type);
bool fn_set_stc_type_host_markattr(PyTypeObject* type);
bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value);
bool fn_set_additional_ifcs_markattr(PyTypeObject* type, int count, ...);
bool fn_set_implicit_ifcs_markattr(PyTypeObject* type, int count, ...);
bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* key, int count, va_list types);
bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor);

// The object wraps a CLR reference object (host mark None).
bool fn_is_refobj_has_host_markattr(PyObject* object);
// The object wraps a CLR object or value; `struct_flag` gets 0 (reference) or 1 (value).
bool fn_is_instance_has_host_markattr(PyObject* object, int* struct_flag);
bool fn_has_external_ancestor_markattr(PyObject* object, PyTypeObject* ancestor);
bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* key, PyTypeObject* interface_type);
bool fn_contains_additional_ifc_markattr(PyObject* object, PyTypeObject* interface_type);
bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface_type);
