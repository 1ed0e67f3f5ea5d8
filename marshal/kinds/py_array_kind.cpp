#include "py_array_kind.h"

#include "py_sequence_kind.h"

PYE_SEQUENCE_KIND(array, PyUntypedArrayKind, PyHost_ph_Array, pye_array::ArraySeq, wrpPye_tyds_ArrayWrapper,
                  "orvane.tabrix._lynkfab._interop._ArrayWrapper", PYSEQ_NO_ROWS, PYE_ARRAY_METHODS,
                  PYE_ARRAY_SLOTS)
