#pragma once
// Pieces the modules of the orvane.tabrix._lynkfab package share: the _interop module's types and
// validity queries (marshal/), and the _generic module (generic/).

#include <Python.h>

#include <string>

// The untyped array wrapper "orvane.tabrix._lynkfab._interop._ArrayWrapper", base of the typed arrays.
extern PyTypeObject wrpPye_tyds_ArrayWrapper;
bool wrpPye_is_not_valid_array(std::string& message);

// The module "orvane.tabrix._lynkfab._generic": a new reference, or NULL with ImportError pending.
PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers();
