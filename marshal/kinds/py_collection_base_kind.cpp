#include "py_collection_base_kind.h"

#include "py_collection_kind.h"
#include "py_enumerable_kind.h"
#include "py_list_kind.h"

PYE_CLASSLIKE_KIND(colbase, PyUntypedColBaseKind, PyHost_ph_ColBase, &wrpPye_is_not_valid_ilist,
                   &wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable)

PYE_LIST_TYPE(colbase, PyUntypedColBaseKind, fn_classlike_type_object, wrpPye_tyds_ColBaseWrapper,
              "orvane.tabrix._lynkfab._interop._ColBaseWrapper")
