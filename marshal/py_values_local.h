#pragma once
// Local equivalents used by the value conversions until the shared start-up helpers are in place:
// the standard-type import helper, the interned identifiers and the host-mark test. Each one keeps
// the behaviour of the shared helper it stands for; switching over means replacing the calls.

#include <Python.h>

#include "py_exception_chaining.h"

namespace values_local {

// Interned identifier, created on first use and held for the life of the process.
#define VALUES_LOCAL_ID(function, text)                                  \
    inline PyObject* function() {                                        \
        static PyObject* const identifier = PyUnicode_InternFromString(text); \
        return identifier;                                               \
    }

VALUES_LOCAL_ID(id_uuid, "UUID")
VALUES_LOCAL_ID(id_decimal, "Decimal")
VALUES_LOCAL_ID(id_decimal_tuple, "DecimalTuple")
VALUES_LOCAL_ID(id_datetime, "datetime")
VALUES_LOCAL_ID(id_timezone, "timezone")
VALUES_LOCAL_ID(id_bytes_le, "bytes_le")
VALUES_LOCAL_ID(id_exponent, "exponent")
VALUES_LOCAL_ID(id_sign, "sign")
VALUES_LOCAL_ID(id_digits, "digits")
VALUES_LOCAL_ID(id_as_tuple, "as_tuple")
VALUES_LOCAL_ID(id_tzinfo, "tzinfo")
VALUES_LOCAL_ID(id_utcoffset, "utcoffset")
VALUES_LOCAL_ID(id_utc, "utc")
VALUES_LOCAL_ID(id_orvane_clr_host, "_orvane_clr_host")

#undef VALUES_LOCAL_ID

// New reference to `module`.`attribute`, or null with ImportError set (chained to the cause).
inline PyObject* import_type(const char* module, PyObject* attribute) {
    if (attribute == nullptr)
        return nullptr;
    PyObject* imported = PyImport_ImportModule(module);
    if (imported == nullptr) {
        PyShlErr_UnableToImportModule(module);
        return nullptr;
    }
    PyObject* result = PyObject_GetAttr(imported, attribute);
    Py_DECREF(imported);
    if (result == nullptr)
        PyShlErr_UnableToImportType(attribute, module);
    return result;
}

// True when the host mark in the object's own type dictionary is None (is_struct 0) or Ellipsis
// (is_struct 1); never raises.
inline bool is_instance_has_host_markattr(PyObject* object, int* is_struct) {
    PyObject* dict = Py_TYPE(object)->tp_dict;
    PyObject* key = id_orvane_clr_host();
    if (dict == nullptr || key == nullptr)
        return false;
    PyObject* mark = PyDict_GetItem(dict, key);  // borrowed; never raises
    if (mark == Py_None) {
        *is_struct = 0;
        return true;
    }
    if (mark == Py_Ellipsis) {
        *is_struct = 1;
        return true;
    }
    return false;
}

}  // namespace values_local
