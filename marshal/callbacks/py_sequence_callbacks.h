#pragma once
// Oseq table: a Python sequence that is not a list, read by the CLR side. The sequence is borrowed;
// an item argument is a new reference that the callback consumes on every path.

#include <Python.h>

#include <cstdint>

#include "py_records.h"

extern "C" {
// Item `index` through the sequence protocol (negative counts from the end) converted into `out`:
// 0, -2 for IndexError, -1 for another error. For every code but 1 and 2 the payload is the item
// itself, a new reference that passes to the CLR side. For codes 1 and 2 (a CLR handle) the callback
// releases the item itself: at once when the sequence (or anyone else) still holds it, otherwise
// when the next item is read, so the handle stays valid while the CLR side reads the record.
int32_t fn_clbk_oseq_get_item(PyObject* sequence, int32_t index, VariantArg* out);
// 1 found, 0 not found, -1 error (the length queried before each step).
int32_t fn_clbk_oseq_contains(PyObject* sequence, PyObject* item);
// The first equal item's index, -1 not found (no error), -2 error.
int32_t fn_clbk_oseq_index_of(PyObject* sequence, PyObject* item);
}
