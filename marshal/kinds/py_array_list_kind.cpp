#include "py_array_list_kind.h"

#include "py_sequence_kind.h"

PYE_SEQUENCE_KIND(arrlist, PyUntypedArrListKind, PyHost_ph_ArrList, pye_array::ArrListSeq,
                  wrpPye_tyds_ArrListWrapper, "orvane.tabrix._lynkfab._interop._ArrListWrapper", PYSEQ_GROWING,
                  PYE_ARRAY_LIST_METHODS, PYE_ARRAY_LIST_SLOTS)
