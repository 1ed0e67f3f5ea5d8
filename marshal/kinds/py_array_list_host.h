#pragma once
// Host of the untyped interop class of CLR array lists (System.Collections.ArrayList): the array's
// delegates and the mutating list delegates, with EnsureCapacity. Statuses as for the array; "Pop"
// also answers 1 for an empty list, "RemoveAt" 2 for an index out of range, and SqInplaceConcat 1
// when it appended the CLR source.

#include <string>

#include "py_classlike_kind.h"
#include "py_host_delegates.h"

// clang-format off
#define PYHOST_PH_ARRLIST_DELEGATES(X)                                                                      \
    PYHOST_ROW_SqLength(X)                                                                                  \
    PYHOST_ROW_Add(X)                                                                                       \
    PYHOST_ROW_Remove(X)                                                                                    \
    PYHOST_ROW_Clear(X)                                                                                     \
    PYHOST_ROWS_ITEM_ACCESS(X)                                                                              \
    PYHOST_ROW_Insert(X)                                                                                    \
    PYHOST_ROW_RemoveAt(X)                                                                                  \
    PYHOST_ROW_Pop(X)                                                                                       \
    PYHOST_ROWS_LIST_EDITS(X)                                                                               \
    PYHOST_ROW_CountOf(X)                                                                                   \
    X(EnsureCapacity, void, (void* self, int32_t count), (self, count))                                     \
    PYHOST_ROWS_FROM_PY_LIST(X)                                                                             \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_ArrList, "Orvane.Lynkfab.Interop.SiApiArrayList", PYHOST_PH_ARRLIST_DELEGATES);
