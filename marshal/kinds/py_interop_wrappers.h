#pragma once
// The module "orvane.tabrix._lynkfab._interop": the eleven untyped interop wrapper types, each readied,
// marked and added in its turn.

#include <Python.h>

// A new reference to the finished module, or NULL with ImportError pending.
PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers();

// The marks of a wrapper type after PyType_Ready: both interface sets of its `count` interfaces (up
// to three; none for 0), then, when `marked`, the host mark None and the castable mark None. False
// with the ImportError of the failed step (-1017, -1018, -1016, -1021).
bool wrpPye_set_wrapper_marks(PyTypeObject* type, int count, PyTypeObject* const* interfaces, bool marked);
