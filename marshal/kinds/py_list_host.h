#pragma once
// Host of the untyped interop class of CLR lists (IList). Indices, counts and steps are Int32; values
// are variant records. Statuses: 0 done, 2 index out of range ("Pop" also 1 for an empty list); the
// bulk delegates SqInplaceConcat and MpSetItems answer 1 when they did the work. After every call a
// pending Python error is the failure.

#include <string>

#include "py_kind_protocols.h"

#define PYHOST_PH_ILIST_DELEGATES(X)                                                                        \
    X(SqGetItem, int32_t, (void* self, int32_t index, PyObject** element), (self, index, element))          \
    X(SqGetItemNoCheck, PyObject*, (void* self, int32_t index), (self, index))                              \
    X(SqSetItem, int32_t, (void* self, int32_t index, const VariantArg* value), (self, index, value))       \
    X(SqSetItemNoCheck, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))   \
    X(Add, void, (void* self, const VariantArg* value), (self, value))                                      \
    X(Insert, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))             \
    X(Remove, int32_t, (void* self, const VariantArg* value), (self, value))                                \
    X(RemoveAt, int32_t, (void* self, int32_t index), (self, index))                                        \
    X(Pop, int32_t, (void* self, int32_t has_index, int32_t index, PyObject** element),                     \
      (self, has_index, index, element))                                                                    \
    X(Clear, void, (void* self), (self))                                                                    \
    X(SqInplaceConcat, int32_t, (void* self, const VariantArg* other), (self, other))                       \
    X(SqInplaceRepeat, void, (void* self, int32_t count), (self, count))                                    \
    X(MpSetItems, int32_t, (void* self, const VariantArg* other, int32_t start, int32_t count, int32_t step), \
      (self, other, start, count, step))                                                                    \
    X(MpRemoveItems, void, (void* self, int32_t start, int32_t count, int32_t step), (self, start, count, step)) \
    X(Reverse, void, (void* self), (self))                                                                  \
    X(Sort, void, (void* self, int32_t reverse), (self, reverse))                                           \
    X(IndexBy, int32_t,                                                                                     \
      (void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, const VariantArg* value), \
      (self, has_start, start, has_stop, stop, value))                                                      \
    X(SqContains, int32_t, (void* self, const VariantArg* value), (self, value))                            \
    X(CountOf, int32_t, (void* self, const VariantArg* value), (self, value))                               \
    X(CreateInstanceFromPyList, void*, (PyObject* list), (list))                                            \
    X(CreateInstanceFromPySequence, void*, (PyObject* sequence), (sequence))                                \
    PYHOST_PH_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_IList, "Orvane.Lynkfab.Interop.SiApiCntList", PYHOST_PH_ILIST_DELEGATES);

// True, with the binding message assigned, when the list host is not valid.
bool wrpPye_is_not_valid_ilist(std::string& message);
