#pragma once
// Olist table: a Python list (or subclass) used as a CLR list. The list is borrowed; an item the CLR
// side passes in is a new reference that the callback consumes on every path. Statuses 0 success, -1
// error pending, -2 index out of range (IndexError pending) unless a slot says otherwise.

#include <Python.h>

#include <cstdint>

#include "py_records.h"

extern "C" {
// Item `index` (0 <= index < length, no counting from the end) converted into `out`; its payload is
// borrowed from the list.
int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* out);
// Replaces item `index` (0 <= index < length).
int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* item);
// Appends; the list's new length, or -1.
int32_t fn_clbk_olist_add(PyObject* list, PyObject* item);
// Inserts before `index` as list.insert does (counting from the end, clamped).
int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* item);
// list.remove(item): 0, or -1 (ValueError when the item is not there).
int32_t fn_clbk_olist_remove(PyObject* list, PyObject* item);
// 1 found, 0 not found, -1 error (list.index, its ValueError cleared).
int32_t fn_clbk_olist_contains(PyObject* list, PyObject* item);
// The index, -1 not found, -2 error (an index beyond the Int32 range raises IndexError).
int32_t fn_clbk_olist_index_of(PyObject* list, PyObject* item);
// Stores `item` (its reference taken over) in slot `index` of a list made by the create-fast-list
// callbacks; checks nothing.
void fn_clbk_olist_set_fast_item(PyObject** slots, int32_t index, PyObject* item);
}
