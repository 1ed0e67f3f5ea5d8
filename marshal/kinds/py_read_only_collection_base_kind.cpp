/*
 * Instantiates the ReadOnlyCollectionBase wrapper: the collection and enumerable queries complete
 * its validity record, and the shared collection macro builds its type object.
 */
#include "py_read_only_collection_base_kind.h"

#include "py_collection_kind.h"
#include "py_enumerable_kind.h"

PYE_CLASSLIKE_KIND(rocolbase, PyUntypedRoColBaseKind, PyHost_ph_RoColBase, &wrpPye_is_not_valid_icollection,
                   &wrpPye_is_not_valid_iterable)

PYE_COLLECTION_TYPE(rocolbase, PyUntypedRoColBaseKind, fn_classlike_type_object, wrpPye_tyds_RoColBaseWrapper,
                    "orvane.tabrix._lynkfab._interop._RoColBaseWrapper")
