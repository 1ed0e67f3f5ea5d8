#pragma once
// Iter table: the CLR side steps a Python iterator it was handed (or got from the enumerator
// callback of the ucol table).

#include <Python.h>

#include <cstdint>

#include "py_records.h"

extern "C" {
// 0: the next item, converted into `out` (its payload the item itself, or the handle of a CLR
// wrapper), with the item's new reference in `keep` for the CLR side to release; 1: exhausted,
// nothing stored; 2: an error is pending (also "unknown variant type", the item released).
int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** keep, VariantArg* out);
}
