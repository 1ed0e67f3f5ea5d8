#pragma once
// Host of the untyped interop class of CLR enumerables (IEnumerable).

#include <string>

#include "py_host_delegates.h"
#include "py_kind_protocols.h"

// GetEnumerator: negative with an error pending, else the enumerator's handle (null for none) and
// run-time type key in `out`. CreateInstanceFromPyIterable is bound but never called here.
// clang-format off
#define PYHOST_PH_ITERABLE_DELEGATES(X)                                                                     \
    X(GetEnumerator, int32_t, (void* self, PyObjectOutArg* out), (self, out))                               \
    PYHOST_ROW_CreateInstanceFromPyIterable(X)                                                              \
    PYHOST_PH_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_Iterable, "Orvane.Lynkfab.Interop.SiApiEnumerable", PYHOST_PH_ITERABLE_DELEGATES);

// True, with the binding message assigned, when the enumerable host is not valid.
bool wrpPye_is_not_valid_iterable(std::string& message);
