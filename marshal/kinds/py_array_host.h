#pragma once
// Host of the untyped interop class of CLR arrays (System.Array). Indices, counts and steps are
// Int32; values are variant records. Statuses: 0 done, 2 index out of range; MpSetItems answers 1
// when it assigned the whole slice. After every call a pending Python error is the failure. The
// unchecked setter is spelled "SqSetItemNoChek" by the interop class.

#include <string>

#include "py_classlike_kind.h"
#include "py_host_delegates.h"

// clang-format off
#define PYHOST_PH_ARRAY_DELEGATES(X)                                                                        \
    PYHOST_ROW_SqLength(X)                                                                                  \
    PYHOST_ROWS_ITEM_ACCESS(X)                                                                              \
    PYHOST_ROW_MpSetItems(X)                                                                                \
    PYHOST_ROW_Reverse(X)                                                                                   \
    PYHOST_ROW_Sort(X)                                                                                      \
    PYHOST_ROW_IndexBy(X)                                                                                   \
    PYHOST_ROW_CountOf(X)                                                                                   \
    PYHOST_ROWS_FROM_PY_LIST(X)                                                                             \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_Array, "Orvane.Lynkfab.Interop.SiApiArray", PYHOST_PH_ARRAY_DELEGATES);
