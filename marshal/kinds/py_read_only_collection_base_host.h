#pragma once
// Host of the untyped interop class "Orvane.Lynkfab.Interop.SiApiReadOnlyCollectionBase": the type built-ins only; the
// wrapper's sequence functions reach the CLR object through the list, collection and enumerable hosts.

#include <string>

#include "py_classlike_kind.h"
#include "py_host_delegates.h"

// clang-format off
#define PYHOST_PH_ROCOLBASE_DELEGATES(X)                                                                    \
    PYHOST_ROWS_FROM_PY_LIST(X)                                                                             \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_RoColBase, "Orvane.Lynkfab.Interop.SiApiReadOnlyCollectionBase", PYHOST_PH_ROCOLBASE_DELEGATES);
