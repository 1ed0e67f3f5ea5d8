#pragma once
// datetime, date, time and timedelta of the datetime module to CLR DateTime, DateTimeOffset and
// TimeSpan ticks, and back. A DateTime result and a DateTimeOffset are two int64: the tick-and-kind
// word, then the UTC offset in ticks.

#include <Python.h>

#include <cstdint>

#include "py_siblings.h"

// The datetime C API (a PyDateTime_CAPI*), fetched anew on each call; null with the import's error.
void* fn_import_py_datetime_capi();
// The capsule it is, and the module it is fetched from.
PyShCapsuleRef& fn_py_datetime_capsule();

// "O&" converters: 1, or 0 with an exception set.
int fn_conv_py_datetime_to_clr_datetime(PyObject* object, void* target);        // int64
int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* object, void* target);  // int64[2]
int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* object, void* target);   // int64

// Results: new references, or NULL with the exception.
PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t* record);
PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t* record);
PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks);

extern "C" {
// Read slots. 1: a naive value (record[0] its wall-clock ticks, kind 0); 2: an aware value (record[1]
// its UTC offset as well); 0 with an exception.
int32_t fn_read_py_vers_datetime(PyObject* object, int64_t* record);
int32_t fn_read_py_vers_date(PyObject* object, int64_t* ticks);
int32_t fn_read_py_vers_time(PyObject* object, int64_t* record);
int32_t fn_read_py_datetimedelta(PyObject* object, int64_t* ticks);

// Write slots.
PyObject* fn_write_py_date_time(const int64_t* record);
PyObject* fn_write_py_date_time_offset(const int64_t* record);
PyObject* fn_write_py_datetimedelta(int64_t ticks);
}
