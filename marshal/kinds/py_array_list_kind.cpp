#include "py_array_list_kind.h"

#include "py_sequence_kind.h"

PYE_SEQUENCE_KIND(arrlist, PyUntypedArrListKind, PyHost_ph_ArrList, pye_array::ArrListSeq,
                  wrpPye_tyds_ArrListWrapper, "orvane.tabrix._lynkfab._interop._ArrListWrapper", PYSEQ_GROWING,
                  PYE_GROWING_METHOD_ENTRIES, PYE_GROWING_SLOTS)
