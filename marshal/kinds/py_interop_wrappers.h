#pragma once
// The module "orvane.tabrix._lynkfab._interop": the eleven untyped interop wrapper types, each readied,
// marked and added in its turn.

#include <Python.h>

// A new reference to the finished module, or NULL with ImportError pending.
PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers();
