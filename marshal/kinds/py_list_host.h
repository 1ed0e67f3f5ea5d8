#pragma once
// Host of the untyped interop class of CLR lists (IList). Indices, counts and steps are Int32; values
// are variant records. Statuses: 0 done, 2 index out of range ("Pop" also 1 for an empty list); the
// bulk delegates SqInplaceConcat and MpSetItems answer 1 when they did the work. After every call a
// pending Python error is the failure.

#include <string>

#include "py_host_delegates.h"
#include "py_kind_protocols.h"

// clang-format off
#define PYHOST_PH_ILIST_DELEGATES(X)                                                                        \
    PYHOST_ROW_SqGetItem(X)                                                                                 \
    PYHOST_ROW_SqGetItemNoCheck(X)                                                                          \
    PYHOST_ROW_SqSetItem(X)                                                                                 \
    X(SqSetItemNoCheck, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))   \
    PYHOST_ROW_Add(X)                                                                                       \
    PYHOST_ROW_Insert(X)                                                                                    \
    PYHOST_ROW_Remove(X)                                                                                    \
    PYHOST_ROW_RemoveAt(X)                                                                                  \
    PYHOST_ROW_Pop(X)                                                                                       \
    PYHOST_ROW_Clear(X)                                                                                     \
    PYHOST_ROWS_LIST_EDITS(X)                                                                               \
    PYHOST_ROW_SqContains(X)                                                                                \
    PYHOST_ROW_CountOf(X)                                                                                   \
    PYHOST_ROWS_FROM_PY_LIST(X)                                                                             \
    PYHOST_PH_CAST_DELEGATES(X)
// clang-format on

PYHOST_PH_DECLARE(PyHost_ph_IList, "Orvane.Lynkfab.Interop.SiApiCntList", PYHOST_PH_ILIST_DELEGATES);

// True, with the binding message assigned, when the list host is not valid.
bool wrpPye_is_not_valid_ilist(std::string& message);
