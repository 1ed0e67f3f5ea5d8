#pragma once
// The package "orvane.tabrix._lynkfab": the _interop module and, when the generic wrappers are part of
// the build, the _generic module.

#include <Python.h>

// Builds the package into `root` under "_lynkfab": the package, borrowed from the root module's
// dictionary, or NULL with ImportError pending.
PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* root);
