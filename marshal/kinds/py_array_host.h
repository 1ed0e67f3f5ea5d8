#pragma once
// Host of the untyped interop class of CLR arrays (System.Array). Indices, counts and steps are
// Int32; values are variant records. Statuses: 0 done, 2 index out of range; MpSetItems answers 1
// when it assigned the whole slice. After every call a pending Python error is the failure. The
// unchecked setter is spelled "SqSetItemNoChek" by the interop class.

#include <string>

#include "py_classlike_kind.h"

#define PYHOST_PH_ARRAY_DELEGATES(X)                                                                        \
    X(SqLength, int32_t, (void* self), (self))                                                              \
    X(SqContains, int32_t, (void* self, const VariantArg* value), (self, value))                            \
    X(SqGetItem, int32_t, (void* self, int32_t index, PyObject** element), (self, index, element))          \
    X(SqGetItemNoCheck, PyObject*, (void* self, int32_t index), (self, index))                              \
    X(SqSetItem, int32_t, (void* self, int32_t index, const VariantArg* value), (self, index, value))       \
    X(SqSetItemNoChek, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))    \
    X(MpSetItems, int32_t, (void* self, const VariantArg* other, int32_t start, int32_t count, int32_t step), \
      (self, other, start, count, step))                                                                    \
    X(Reverse, void, (void* self), (self))                                                                  \
    X(Sort, void, (void* self, int32_t reverse), (self, reverse))                                           \
    X(IndexBy, int32_t,                                                                                     \
      (void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, const VariantArg* value), \
      (self, has_start, start, has_stop, stop, value))                                                      \
    X(CountOf, int32_t, (void* self, const VariantArg* value), (self, value))                               \
    X(CreateInstanceFromPyList, void*, (PyObject* list), (list))                                            \
    X(CreateInstanceFromPySequence, void*, (PyObject* sequence), (sequence))                                \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_Array, "Orvane.Lynkfab.Interop.SiApiArray", PYHOST_PH_ARRAY_DELEGATES);
