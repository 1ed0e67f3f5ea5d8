#pragma once
// Host of the untyped interop class of CLR collections (ICollection).

#include <string>

#include "py_host_delegates.h"
#include "py_kind_protocols.h"

// SqLength: the count, negative with an error pending. SqContains: nonzero when the value is in the
// collection. CountOf: the number of occurrences. Errors of both through the pending Python error.
// The two CreateInstance delegates are bound but never called here.
// clang-format off
#define PYHOST_PH_ICOL_DELEGATES(X)                                                                         \
    PYHOST_ROW_SqLength(X)                                                                                  \
    PYHOST_ROW_SqContains(X)                                                                                \
    PYHOST_ROW_CountOf(X)                                                                                   \
    PYHOST_ROW_CreateInstanceFromPyList(X)                                                                  \
    PYHOST_ROW_CreateInstanceFromPyIterable(X)                                                              \
    PYHOST_PH_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_ICol, "Orvane.Lynkfab.Interop.SiApiCntCollection", PYHOST_PH_ICOL_DELEGATES);

// True, with the binding message assigned, when the collection host is not valid.
bool wrpPye_is_not_valid_icollection(std::string& message);
