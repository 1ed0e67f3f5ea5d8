#pragma once
// Host of the untyped interop class of CLR collections (ICollection).

#include <string>

#include "py_kind_protocols.h"

// SqLength: the count, negative with an error pending. SqContains: nonzero when the value is in the
// collection. CountOf: the number of occurrences. Errors of both through the pending Python error.
// The two CreateInstance delegates are bound but never called here.
#define PYHOST_PH_ICOL_DELEGATES(X)                                                      \
    X(SqLength, int32_t, (void* self), (self))                                           \
    X(SqContains, int32_t, (void* self, const VariantArg* value), (self, value))         \
    X(CountOf, int32_t, (void* self, const VariantArg* value), (self, value))            \
    X(CreateInstanceFromPyList, void*, (PyObject* list), (list))                         \
    X(CreateInstanceFromPyIterable, void*, (PyObject* iterable), (iterable))             \
    PYHOST_PH_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_ICol, "Orvane.Lynkfab.Interop.SiApiCntCollection", PYHOST_PH_ICOL_DELEGATES);

// True, with the binding message assigned, when the collection host is not valid.
bool wrpPye_is_not_valid_icollection(std::string& message);
