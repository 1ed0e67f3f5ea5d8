#pragma once
// Host of the untyped interop class of CLR enumerators (IEnumerator).

#include <string>

#include "py_kind_protocols.h"

// MoveNext: 0 with the next element (a new reference) in `element`, 1 at the end, other: an error is
// pending.
#define PYHOST_PH_ITER_DELEGATES(X)                                         \
    X(MoveNext, int32_t, (void* self, PyObject** element), (self, element)) \
    PYHOST_PH_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_Iter, "Orvane.Lynkfab.Interop.SiApiEnumerator", PYHOST_PH_ITER_DELEGATES);

// True, with the binding message assigned, when the enumerator host is not valid.
bool wrpPye_is_not_valid_iter(std::string& message);
