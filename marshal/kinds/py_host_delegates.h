#pragma once
// The host delegates that several untyped kinds bind, each row written once: PYHOST_ROW_<delegate>(X)
// is the X(name, result, parameters, arguments) row of a host's delegate table (PYHOST_PH_DECLARE).
// A host lists its rows in its own binding order, which is its interop class's contract.

// clang-format off
#define PYHOST_ROW_Add(X) X(Add, void, (void* self, const VariantArg* value), (self, value))
#define PYHOST_ROW_Clear(X) X(Clear, void, (void* self), (self))
#define PYHOST_ROW_CountOf(X) X(CountOf, int32_t, (void* self, const VariantArg* value), (self, value))
#define PYHOST_ROW_CreateInstanceFromPyIterable(X) \
    X(CreateInstanceFromPyIterable, void*, (PyObject* iterable), (iterable))
#define PYHOST_ROW_CreateInstanceFromPyList(X) X(CreateInstanceFromPyList, void*, (PyObject* list), (list))
#define PYHOST_ROW_CreateInstanceFromPySequence(X) \
    X(CreateInstanceFromPySequence, void*, (PyObject* sequence), (sequence))
#define PYHOST_ROW_IndexBy(X)                                                                                  \
    X(IndexBy, int32_t,                                                                                        \
      (void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, const VariantArg* value), \
      (self, has_start, start, has_stop, stop, value))
#define PYHOST_ROW_Insert(X) \
    X(Insert, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))
#define PYHOST_ROW_MpRemoveItems(X) \
    X(MpRemoveItems, void, (void* self, int32_t start, int32_t count, int32_t step), (self, start, count, step))
#define PYHOST_ROW_MpSetItems(X)                                                                              \
    X(MpSetItems, int32_t, (void* self, const VariantArg* other, int32_t start, int32_t count, int32_t step), \
      (self, other, start, count, step))
#define PYHOST_ROW_Pop(X)                                                               \
    X(Pop, int32_t, (void* self, int32_t has_index, int32_t index, PyObject** element), \
      (self, has_index, index, element))
#define PYHOST_ROW_Remove(X) X(Remove, int32_t, (void* self, const VariantArg* value), (self, value))
#define PYHOST_ROW_RemoveAt(X) X(RemoveAt, int32_t, (void* self, int32_t index), (self, index))
#define PYHOST_ROW_Reverse(X) X(Reverse, void, (void* self), (self))
#define PYHOST_ROW_Sort(X) X(Sort, void, (void* self, int32_t reverse), (self, reverse))
#define PYHOST_ROW_SqContains(X) X(SqContains, int32_t, (void* self, const VariantArg* value), (self, value))
#define PYHOST_ROW_SqGetItem(X) \
    X(SqGetItem, int32_t, (void* self, int32_t index, PyObject** element), (self, index, element))
#define PYHOST_ROW_SqGetItemNoCheck(X) X(SqGetItemNoCheck, PyObject*, (void* self, int32_t index), (self, index))
#define PYHOST_ROW_SqInplaceConcat(X) \
    X(SqInplaceConcat, int32_t, (void* self, const VariantArg* other), (self, other))
#define PYHOST_ROW_SqInplaceRepeat(X) X(SqInplaceRepeat, void, (void* self, int32_t count), (self, count))
#define PYHOST_ROW_SqLength(X) X(SqLength, int32_t, (void* self), (self))
#define PYHOST_ROW_SqSetItem(X) \
    X(SqSetItem, int32_t, (void* self, int32_t index, const VariantArg* value), (self, index, value))
#define PYHOST_ROW_SqSetItemNoChek(X) \
    X(SqSetItemNoChek, void, (void* self, int32_t index, const VariantArg* value), (self, index, value))
// The rows the list hosts (the array list, the list) bind in this order after their removing rows:
// in-place growth, slice assignment and removal, reordering and the search by range.
#define PYHOST_ROWS_LIST_EDITS(X) \
    PYHOST_ROW_SqInplaceConcat(X) \
    PYHOST_ROW_SqInplaceRepeat(X) \
    PYHOST_ROW_MpSetItems(X)      \
    PYHOST_ROW_MpRemoveItems(X)   \
    PYHOST_ROW_Reverse(X)         \
    PYHOST_ROW_Sort(X)            \
    PYHOST_ROW_IndexBy(X)
// The element access rows of the indexed hosts (the array, the array list), in this order.
#define PYHOST_ROWS_ITEM_ACCESS(X)  \
    PYHOST_ROW_SqContains(X)        \
    PYHOST_ROW_SqGetItem(X)         \
    PYHOST_ROW_SqGetItemNoCheck(X)  \
    PYHOST_ROW_SqSetItem(X)         \
    PYHOST_ROW_SqSetItemNoChek(X)
// The factories of the list-like hosts, from a Python list and from another sequence, in this order.
#define PYHOST_ROWS_FROM_PY_LIST(X)            \
    PYHOST_ROW_CreateInstanceFromPyList(X)     \
    PYHOST_ROW_CreateInstanceFromPySequence(X)
// clang-format on
