#pragma once
// Host of the untyped interop class of CLR array lists (System.Collections.ArrayList): the array's
// delegates and the mutating list delegates, with EnsureCapacity. Statuses as for the array; "Pop"
// also answers 1 for an empty list, "RemoveAt" 2 for an index out of range, and SqInplaceConcat 1
// when it appended the CLR source.

#include <string>

#include "py_classlike_kind.h"

#define PYHOST_PH_ARRLIST_DELEGATES(X)                                                                      \
    X(SqLength, int32_t, (void* self), (self))                                                              \
    X(Add, void, (void* self, const VariantArg* value), (self, value))                                      \
    X(Remove, int32_t, (void* self, const VariantArg* value), (self, value))                                \
    X(Clear, void, (void* self), (self))                                                                    \
    X(SqContains, int32_t, (void* self, const VariantArg* value), (self, value))                            \
    X(SqGetItem, int32_t, (void* self, int32_t index, PyObject** element), (self, index, element))          \
    X(SqGetItemNoCheck, PyObject*, (void* self, int32_t index), (self, index))                              \
    X(SqSetItem, int32_t, (void* self, int32_t index, const VariantArg* value), (self, index, value))       \
    X(SqSetItemNoChek, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))    \
    X(Insert, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))             \
    X(RemoveAt, int32_t, (void* self, int32_t index), (self, index))                                        \
    X(Pop, int32_t, (void* self, int32_t has_index, int32_t index, PyObject** element),                     \
      (self, has_index, index, element))                                                                    \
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
    X(CountOf, int32_t, (void* self, const VariantArg* value), (self, value))                               \
    X(EnsureCapacity, void, (void* self, int32_t count), (self, count))                                     \
    X(CreateInstanceFromPyList, void*, (PyObject* list), (list))                                            \
    X(CreateInstanceFromPySequence, void*, (PyObject* sequence), (sequence))                                \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_ArrList, "Orvane.Lynkfab.Interop.SiApiArrayList", PYHOST_PH_ARRLIST_DELEGATES);
