#pragma once
// Ucol table: lengths, removal, clearing, iteration, list building and UTF-16 text over the Python
// objects the CLR side was handed. Containers are borrowed; statuses 0 success, -1 error pending,
// -2 index out of range (IndexError pending).

#include <Python.h>

#include <cstdint>

extern "C" {
// Lengths of a list, a sequence and any sized object. The Int32 forms raise OverflowError for a
// length beyond the Int32 range (-1), never cut it.
int32_t fn_clbk_ucol_list_length(PyObject* list);
int64_t fn_clbk_ucol_list_longlength(PyObject* list);
int32_t fn_clbk_ucol_sequence_length(PyObject* sequence);
int64_t fn_clbk_ucol_sequence_longlength(PyObject* sequence);
int32_t fn_clbk_ucol_object_length(PyObject* object);

// object.pop(index), the popped item released: 0, -2 for IndexError, -1 for another error.
int32_t fn_clbk_ucol_remove_at(PyObject* object, int32_t index);
// object.clear(): 0 or -1.
int32_t fn_clbk_ucol_clear(PyObject* object);
// iter(object): a new iterator for the CLR side, or null with the error (TypeError "No iterator in
// '%s'" when the result cannot be stepped).
PyObject* fn_clbk_ucol_get_enumerator(PyObject* object);

// A new list of `count` empty slots through `out_list`, and the address of its slot array (never
// null for a list made; with a count of 0 it must not be written). Every slot is filled through
// fn_clbk_olist_set_fast_item before the list reaches Python code. Null, with the list out null and
// the error pending, when no list can be made.
PyObject** fn_clbk_ucol_create_fast_list(int32_t count, PyObject** out_list);
PyObject** fn_clbk_ucol_create_fast_longlist(int64_t count, PyObject** out_list);

// The UTF-16 units of a str, lent from a bytes object (`keep`, a new reference for the CLR side)
// that keeps them alive: `length` units at `data`, after the byte-order mark. 1, or 0 with TypeError.
int32_t fn_clbk_ucol_get_unicode_bytes(PyObject* text, PyObject** keep, int32_t* length, const char16_t** data);
}
