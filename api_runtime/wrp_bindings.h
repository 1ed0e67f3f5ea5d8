#pragma once
// What every generated source includes: the runtime, the object model it stands on, and the two
// spellings the generated tables use.

#include "wrp_python.h"

#include <string>

#include "py_markattrs.h"
#include "py_module_protocol.h"
#include "py_type_protocol.h"
#include "py_types_map.h"
#include "wrp_calls.h"
#include "wrp_core.h"
#include "wrp_pieces.h"

// A C function of any of CPython's method conventions, as a method-table entry.
#define WRP_FN(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&f))
// A method row X(name, function, flags) of a table of rows (PYSEQ_LIST_METHODS) as a PyMethodDef.
#define WRP_METHOD_ROW(name, function, flags) {name, WRP_FN(function), flags, nullptr},
// A name of a getset record (a non-const char* before CPython 3.7).
#define WRP_NAME(s) const_cast<char*>(s)

namespace wrp {

// `_cast_from` of every bound type and enumeration: the failed cast result, whatever the argument.
PyObject* cast_from_method(PyObject* self, PyObject* value);

}  // namespace wrp
