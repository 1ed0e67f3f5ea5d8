// _tabrix_probe: a test-only extension module that runs the value converters, readers and writers
// on Python objects and C values, and hands back the C values and record fields they produce.

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "datetime_arg_builder.h"
#include "py_bool_convert.h"
#include "py_buffer_convert.h"
#include "py_bytes_arg_builder.h"
#include "py_char_convert.h"
#include "py_date_convert.h"
#include "py_decimal_convert.h"
#include "py_float_convert.h"
#include "py_index_limits.h"
#include "py_intern_id.h"
#include "py_long_convert.h"
#include "py_nullable_convert.h"
#include "py_output_parameters.h"
#include "py_records.h"
#include "py_uuid_convert.h"
#include "py_variant_convert.h"
#include "ten_pow.h"
#include "timespan_arg_builder.h"

namespace {

// ---- boxing of C values ------------------------------------------------------------------------

PyObject* box(uint8_t v) { return PyLong_FromUnsignedLong(v); }
// The overloads are chosen by exact argument width and signedness, so box_as<T> picks the right
// one from T alone. Each returns a new reference, or null with the error set.
PyObject* box(int8_t v) { return PyLong_FromLong(v); }
PyObject* box(int16_t v) { return PyLong_FromLong(v); }
PyObject* box(uint16_t v) { return PyLong_FromUnsignedLong(v); }
PyObject* box(int32_t v) { return PyLong_FromLong(v); }
PyObject* box(uint32_t v) { return PyLong_FromUnsignedLong(v); }
PyObject* box(int64_t v) { return PyLong_FromLongLong(v); }
PyObject* box(uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
PyObject* box(float v) { return PyFloat_FromDouble(v); }
PyObject* box(double v) { return PyFloat_FromDouble(v); }

// The "k" format reads an unsigned long from the variable arguments. A uint32_t passed as it is
// would have the wrong size where long is 64 bits, hence the casts. Words come out in memory
// order, w[0] first.
PyObject* box_words(const uint32_t* w) {
    return Py_BuildValue("(kkkk)", static_cast<unsigned long>(w[0]), static_cast<unsigned long>(w[1]),
                         static_cast<unsigned long>(w[2]), static_cast<unsigned long>(w[3]));
}

// "L" expects long long, while int64_t is plain long on some platforms, so the casts keep the
// variable arguments matching the format.
PyObject* box_pair(const int64_t* r) {
    return Py_BuildValue("(LL)", static_cast<long long>(r[0]), static_cast<long long>(r[1]));
}

// ---- argument converters -----------------------------------------------------------------------

using Converter = int (*)(PyObject*, void*);

// Target storage large enough and aligned for any converter's C value.
union Target {
    // Guid results are read through this member, decimals as four 32-bit words and date-time
    // offsets as two 64-bit words. Narrower results occupy the first bytes of the union, which is
    // where box_as looks for them.
    uint8_t bytes[16];
    int64_t words64[2];
    uint32_t words32[4];
    double real;
    float single;
};

// Ties a converter to the function that turns its output back into a Python object. The two must
// agree on the width and layout of what lands in the Target, because nothing checks it at run
// time.
struct ArgKind {
    const char* name;
    Converter converter;
    PyObject* (*boxer)(const Target&);
};

// Copies only the first sizeof(T) bytes of the target, so no inactive union member is read. For
// Int16 that is two bytes; the other fourteen are ignored even if the converter wrote there.
template <typename T>
PyObject* box_as(const Target& t) {
    T value;
    std::memcpy(&value, &t, sizeof value);
    return box(value);
}

// Hands back the sixteen bytes in memory order with no regrouping, so a test sees the exact layout
// the converter wrote.
PyObject* box_guid(const Target& t) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(t.bytes), 16);
}
PyObject* box_decimal(const Target& t) { return box_words(t.words32); }
PyObject* box_offset(const Target& t) { return box_pair(t.words64); }

// Lookup table for arg, byref and nullable. Boolean boxes as an int rather than a bool, so a byte
// other than 0 or 1 stays visible, and Char boxes as its 16-bit unit. The several Decimal rows let
// a test call one conversion route directly instead of going through the general converter.
const ArgKind k_arg_kinds[] = {
    {"Boolean", fn_conv_py_bool_to_clr_bool, box_as<uint8_t>},
    {"SByte", fn_conv_py_long_to_clr_int8, box_as<int8_t>},
    {"Byte", fn_conv_py_ulong_to_clr_uint8, box_as<uint8_t>},
    {"Int16", fn_conv_py_long_to_clr_int16, box_as<int16_t>},
    {"UInt16", fn_conv_py_ulong_to_clr_uint16, box_as<uint16_t>},
    {"Int32", fn_conv_py_long_to_clr_int32, box_as<int32_t>},
    {"UInt32", fn_conv_py_ulong_to_clr_uint32, box_as<uint32_t>},
    {"Int64", fn_conv_py_long_to_clr_int64, box_as<int64_t>},
    {"UInt64", fn_conv_py_ulong_to_clr_uint64, box_as<uint64_t>},
    {"Single", fn_conv_py_float_to_clr_float<float>, box_as<float>},
    {"Double", fn_conv_py_float_to_clr_float<double>, box_as<double>},
    {"Char", fn_conv_py_string_to_clr_char, box_as<uint16_t>},
    {"Guid", fn_conv_py_uuid_to_clr_guid, box_guid},
    {"Decimal", fn_conv_py_decimal_to_clr_decimal, box_decimal},
    {"DecimalTuple", fn_conv_py_decimal_tuple_to_clr_decimal, box_decimal},
    {"DecimalObject", fn_conv_py_decimal_obj_to_clr_decimal, box_decimal},
    {"DecimalFromInt", fn_conv_py_long_to_clr_decimal, box_decimal},
    {"DecimalFromFloat", fn_conv_py_float_to_clr_decimal, box_decimal},
    {"DateTime", fn_conv_py_datetime_to_clr_datetime, box_as<int64_t>},
    {"DateTimeOffset", fn_conv_py_datetime_to_clr_datetimeoffset, box_offset},
    {"TimeSpan", fn_conv_py_datetimedelta_to_clr_timespan, box_as<int64_t>},
};

// Exact, case-sensitive match by linear search. The result points into the static table, so
// callers never free it; on null the KeyError is already set and they just return.
const ArgKind* find_kind(const char* name) {
    for (const ArgKind& kind : k_arg_kinds)
        if (std::strcmp(kind.name, name) == 0)
            return &kind;
    PyErr_Format(PyExc_KeyError, "no converter '%s'", name);
    return nullptr;
}

// arg(kind, value): the C value the converter produces.
PyObject* probe_arg(PyObject*, PyObject* args) {
    const char* name;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &name, &value))
        return nullptr;
    const ArgKind* kind = find_kind(name);
    if (kind == nullptr)
        return nullptr;
    Target target;
    // Filled with a recognisable pattern so that a converter which reports success without writing
    // is noticed: an untouched Byte comes back as 165 and an untouched UInt16 as 42405, not as a
    // plausible zero.
    std::memset(&target, 0xA5, sizeof target);
    // Converters follow the "O&" convention of PyArg_ParseTuple: 1 means success, and anything
    // else is a failure whose exception the converter has set. Returning null passes that
    // exception on to the test.
    if (kind->converter(value, &target) != 1)
        return nullptr;
    return kind->boxer(target);
}

// byref(kind, argument, default): (list seen by the record, value of the target after conversion).
PyObject* probe_byref(PyObject*, PyObject* args) {
    const char* name;
    PyObject* argument;
    PyObject* default_value;
    if (!PyArg_ParseTuple(args, "sOO", &name, &argument, &default_value))
        return nullptr;
    const ArgKind* kind = find_kind(name);
    if (kind == nullptr)
        return nullptr;
    Target target;
    // The default is converted into the target before the record is built, since the record points
    // at this same storage. If the by-reference conversion leaves the target alone, the boxed
    // value is therefore the default.
    if (kind->converter(default_value, &target) != 1)
        return nullptr;
    PyParamByRef record{nullptr, kind->converter, &target};
    if (fn_conv_py_parbyref_to_clr_parbyref(argument, &record) != 1)
        return nullptr;
    // Boxed and checked separately, so that a failed boxing returns before the result tuple is
    // attempted.
    PyObject* value = kind->boxer(target);
    if (value == nullptr)
        return nullptr;
    // "O" takes its own reference to the list, which is treated as borrowed from the record, while
    // "N" hands over the reference to the freshly boxed value. Swapping the two would leak one
    // object and over-release the other. A null list is reported as None.
    return Py_BuildValue("(ON)", record.m_list != nullptr ? record.m_list : Py_None, value);
}

// nullable(kind, argument): (has_value, value or None).
PyObject* probe_nullable(PyObject*, PyObject* args) {
    const char* name;
    PyObject* argument;
    if (!PyArg_ParseTuple(args, "sO", &name, &argument))
        return nullptr;
    const ArgKind* kind = find_kind(name);
    if (kind == nullptr)
        return nullptr;
    Target target;
    // Zeroed so the target has defined contents before the nullable converter runs, whether or not
    // that converter writes a value.
    std::memset(&target, 0, sizeof target);
    PyNullableArg record{0, 0, kind->converter, &target};
    if (fn_conv_py_nullable_to_clr_nullable(argument, &record) != 1)
        return nullptr;
    // Without a value the target means nothing, so it is not boxed and None stands in its place.
    if (record.m_has_value == 0)
        return Py_BuildValue("(iO)", 0, Py_None);
    // m_has_value is returned as the raw number, so a test can tell 1 from some other nonzero
    // flag. "N" passes ownership of the boxed value to the tuple.
    return Py_BuildValue("(iN)", record.m_has_value, kind->boxer(target));
}

// push_outvalue(list, value): the status; the probe's own reference to value goes in.
PyObject* probe_push_outvalue(PyObject*, PyObject* args) {
    PyObject* list;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "O!O", &PyList_Type, &list, &value))
        return nullptr;
    // PyArg_ParseTuple gives only a borrowed reference, while the push takes over the one it is
    // given. Without this increment the list and the caller would share a single count.
    Py_INCREF(value);
    const int status = fn_push_parbyref_outvalue(list, value);
    // A nonzero status means the reference was not taken, so it is dropped here and the pending
    // error is raised. The number returned below is consequently always 0.
    if (status != 0) {
        Py_DECREF(value);
        return nullptr;
    }
    return PyLong_FromLong(status);
}

// bytes_arg(value): (held, length, address, copy of the bytes) of the builder; the builder is gone
// (and its view released) when this returns.
PyObject* probe_bytes_arg(PyObject*, PyObject* value) {
    // The builder lives on the stack, so whatever it holds ends with this function. The content is
    // copied out before that, and the address is returned purely as a number to compare.
    PyBytesArgBuilder builder;
    if (fn_conv_py_bytes_to_clr_bytes(value, &builder) != 1)
        return nullptr;
    const PyBytesArg* info = builder.get_info();
    // A negative length means there are no bytes at all and gives None, whereas length 0 gives an
    // empty bytes object, so tests can tell the two apart. Both branches yield an owned reference,
    // as the "N" below requires; that is why None is incremented.
    PyObject* content = info->m_length >= 0
                            ? PyBytes_FromStringAndSize(static_cast<const char*>(info->m_data), info->m_length)
                            : (Py_INCREF(Py_None), Py_None);
    if (content == nullptr)
        return nullptr;
    return Py_BuildValue("(iiKN)", info->m_held, info->m_length,
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(info->m_data)), content);
}

// variant(value): (code, payload): the handle as an int for codes 1 and 2, else the payload object.
PyObject* probe_variant(PyObject*, PyObject* value) {
    // The code starts at -1 and the payload at null, so the record has known contents before the
    // converter fills it.
    VariantArg record{-1, 0, nullptr};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return nullptr;
    // For these two codes the payload is a raw handle and not a Python object. Passing it to "O"
    // would touch a reference count at an arbitrary address, so it is returned as an integer.
    if (record.m_code == VAR_CLR_OBJECT || record.m_code == VAR_CLR_STRUCT)
        return Py_BuildValue("(iK)", record.m_code,
                             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record.m_payload)));
    // For the remaining codes the payload is a Python object that the record does not own as far
    // as this function is concerned; "O" adds the reference the tuple needs.
    return Py_BuildValue("(iO)", record.m_code, static_cast<PyObject*>(record.m_payload));
}

// Reports the status as data instead of acting on it. The handle starts at null, so a call that
// leaves it unwritten shows up as 0.
PyObject* probe_unknown_to_clr(PyObject*, PyObject* value) {
    void* handle = nullptr;
    const int status = fn_py_unknown_to_clr_unknown(value, &handle);
    return Py_BuildValue("(iK)", status, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
}

// ---- read slots ----------------------------------------------------------------------------------

// Each returns the slot's status with what it wrote; a 0 status must come with a pending error,
// which the probe then raises.
PyObject* status_or_error(int32_t status, PyObject* result) {
    // Takes ownership of result, which may be null if building it failed. Callers build the result
    // before the status is examined, so a failed read reaches this point with an object that has
    // to be dropped.
    if (status == 0) {
        Py_XDECREF(result);
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_AssertionError, "status 0 without a pending error");
        return nullptr;
    }
    // A nonzero status with an error still pending also ends in the error, whether the slot left
    // it behind or building the result failed. CPython does not allow a function to return an
    // object while an exception is set.
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        return nullptr;
    }
    return result;
}

// Prefill for the two-word record in read_wall_clock. A second word that still equals it after the
// call is taken as not written.
const int64_t k_untouched = 0x5A5A5A5A5A5A5A5ALL;

// This slot's return value is itself the answer, so the raw number is boxed and does not pass
// through status_or_error as a 0 status would.
PyObject* read_bool(PyObject* value) {
    return PyLong_FromLong(fn_read_py_bool(value));
}
PyObject* read_vers_long(PyObject* value) {
    uint64_t out = 0;
    const int32_t status = fn_read_py_vers_long(value, &out);
    return status_or_error(status, Py_BuildValue("(iK)", status, static_cast<unsigned long long>(out)));
}
PyObject* read_double(PyObject* value) {
    double out = 0;
    const int32_t status = fn_read_py_double(value, &out);
    return status_or_error(status, Py_BuildValue("(id)", status, out));
}
// Only the four words are returned; the status is checked by status_or_error and then dropped.
// After a failure the boxed words are discarded, so their contents never reach the test.
PyObject* read_decimal(PyObject* value) {
    uint32_t words[4];
    const int32_t status = fn_read_py_decimal(value, words);
    return status_or_error(status, box_words(words));
}
PyObject* read_decimal_tuple(PyObject* value) {
    uint32_t words[4];
    const int32_t status = fn_read_py_decimal_tuple(value, words);
    return status_or_error(status, box_words(words));
}
// Shared by the datetime and time slots, which differ only in the reader passed in. The result is
// (status, first word, second word), with None for the second word when the reader did not write
// it; the status shows which form the reader chose.
PyObject* read_wall_clock(int32_t (*reader)(PyObject*, int64_t*), PyObject* value) {
    int64_t record[2] = {k_untouched, k_untouched};
    const int32_t status = reader(value, record);
    PyObject* offset = record[1] == k_untouched ? (Py_INCREF(Py_None), Py_None) : box(record[1]);
    return status_or_error(status, Py_BuildValue("(iLN)", status, static_cast<long long>(record[0]), offset));
}
PyObject* read_vers_datetime(PyObject* value) { return read_wall_clock(fn_read_py_vers_datetime, value); }
PyObject* read_vers_time(PyObject* value) { return read_wall_clock(fn_read_py_vers_time, value); }
PyObject* read_vers_date(PyObject* value) {
    int64_t ticks = 0;
    const int32_t status = fn_read_py_vers_date(value, &ticks);
    return status_or_error(status, box(ticks));
}
PyObject* read_datetimedelta(PyObject* value) {
    int64_t ticks = 0;
    const int32_t status = fn_read_py_datetimedelta(value, &ticks);
    return status_or_error(status, box(ticks));
}
// The output is prefilled with a pattern so that a slot which fails without writing can be told
// from one that wrote zeros.
PyObject* read_guid(PyObject* value) {
    uint8_t out[16];
    std::memset(out, 0xA5, sizeof out);
    fn_read_py_guid(value, out);
    PyObject* bytes = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(out), 16);
    if (PyErr_Occurred()) {
        // The slot has no status: hand back what it wrote together with the pending error's text.
        PyObject *type, *error, *traceback;
        // Fetching clears the pending error, which has to happen before a normal result can be
        // returned.
        PyErr_Fetch(&type, &error, &traceback);
        // An error may be stored as a type and a bare message. Normalizing turns it into an
        // exception instance, and that instance is what goes into the tuple.
        PyErr_NormalizeException(&type, &error, &traceback);
        PyObject* result = Py_BuildValue("(NO)", bytes, error != nullptr ? error : Py_None);
        // The three fetched references belong to this function. The tuple took its own to the
        // error through "O", so dropping these leaves it valid.
        Py_XDECREF(type);
        Py_XDECREF(error);
        Py_XDECREF(traceback);
        return result;
    }
    return Py_BuildValue("(NO)", bytes, Py_None);
}
PyObject* read_buffer_view(PyObject* value) {
    Py_buffer view;
    // The record is initialised before the read, and info starts as not held, length -1 and no
    // address, so a failed read reports known values.
    fn_create_py_byffer(&view);
    PyBytesArg info{0, -1, nullptr};
    const int32_t status = fn_read_py_buffer_view(value, &view, &info);
    // Built while the view is still held, because the address and length are read from info. After
    // the release below the address is only a number for comparison and must not be followed.
    PyObject* result = Py_BuildValue("(iiiK)", status, info.m_held, info.m_length,
                                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(info.m_data)));
    if (info.m_held != 0) {
        // Releasing a buffer can run the exporter's own code, which could disturb a pending error.
        // The error is set aside during the release and restored, because status_or_error depends
        // on it when the status is 0.
        PyObject *type, *error, *traceback;
        PyErr_Fetch(&type, &error, &traceback);
        fn_release_py_buffer(&view);
        PyErr_Restore(type, error, traceback);
    }
    return status_or_error(status, result);
}

// One named probe for a slot: run takes a single Python object and returns a new reference, or
// null with an error set. The write table below uses the same type.
struct ReadSlot {
    const char* name;
    PyObject* (*run)(PyObject*);
};

const ReadSlot k_read_slots[] = {
    {"bool", read_bool},
    {"vers_long", read_vers_long},
    {"double", read_double},
    {"decimal", read_decimal},
    {"decimal_tuple", read_decimal_tuple},
    {"vers_datetime", read_vers_datetime},
    {"vers_date", read_vers_date},
    {"vers_time", read_vers_time},
    {"datetimedelta", read_datetimedelta},
    {"guid", read_guid},
    {"buffer_view", read_buffer_view},
};

// Finds the slot by exact name and returns its result unchanged, including null with the slot's
// own exception. An unknown name raises KeyError.
PyObject* probe_read(PyObject*, PyObject* args) {
    const char* name;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &name, &value))
        return nullptr;
    for (const ReadSlot& slot : k_read_slots)
        if (std::strcmp(slot.name, name) == 0)
            return slot.run(value);
    PyErr_Format(PyExc_KeyError, "no read slot '%s'", name);
    return nullptr;
}

// ---- write slots ---------------------------------------------------------------------------------

PyObject* write_bool(PyObject* v) {
    // The error check has to ask PyErr_Occurred, since the value returned on failure is also a
    // legal result. The conversion rejects negative numbers before the slot is called.
    const unsigned long value = PyLong_AsUnsignedLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_bool(static_cast<uint8_t>(value));
}
PyObject* write_long(PyObject* v) {
    // -1 is both a valid input and the failure return of PyLong_AsLong, so only PyErr_Occurred can
    // tell them apart. The same holds for the long long and double variants below.
    const long value = PyLong_AsLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_long(static_cast<int32_t>(value));
}
PyObject* write_ulong(PyObject* v) {
    const unsigned long value = PyLong_AsUnsignedLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_ulong(static_cast<uint32_t>(value));
}
PyObject* write_longlong(PyObject* v) {
    const long long value = PyLong_AsLongLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_longlong(value);
}
PyObject* write_ulonglong(PyObject* v) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_ulonglong(value);
}
PyObject* write_double(PyObject* v) {
    const double value = PyFloat_AsDouble(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_double(value);
}
// decimal: (Decimal, the words after the call), so that a test sees they were not changed.
PyObject* write_decimal(PyObject* v) {
    uint32_t words[4];
    if (!PyArg_ParseTuple(v, "kkkk", &words[0], &words[1], &words[2], &words[3]))
        return nullptr;
    PyObject* decimal = fn_write_py_decimal(words);
    if (decimal == nullptr)
        return nullptr;
    return Py_BuildValue("(NN)", decimal, box_words(words));
}
// Unpacks a two-item tuple into a two-word record. The record is written only on success, and
// callers test the result before passing it on.
bool parse_pair(PyObject* v, int64_t* record) {
    // "L" stores through a long long pointer, which need not be the same type as int64_t, so the
    // values pass through locals.
    long long first, second;
    if (!PyArg_ParseTuple(v, "LL", &first, &second))
        return false;
    record[0] = first;
    record[1] = second;
    return true;
}
PyObject* write_date_time(PyObject* v) {
    int64_t record[2];
    return parse_pair(v, record) ? fn_write_py_date_time(record) : nullptr;
}
PyObject* write_date_time_offset(PyObject* v) {
    int64_t record[2];
    return parse_pair(v, record) ? fn_write_py_date_time_offset(record) : nullptr;
}
PyObject* write_datetimedelta(PyObject* v) {
    const long long ticks = PyLong_AsLongLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_datetimedelta(ticks);
}
PyObject* write_guid(PyObject* v) {
    // The slot receives a bare pointer with no length, so the size must be checked here. The type
    // test comes first because PyBytes_GET_SIZE does not check its argument.
    if (!PyBytes_Check(v) || PyBytes_GET_SIZE(v) != 16) {
        PyErr_SetString(PyExc_ValueError, "16 bytes expected");
        return nullptr;
    }
    return fn_write_py_guid(reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(v)));
}
PyObject* write_char(PyObject* v) {
    // The slot takes a single 16-bit unit, so inputs must stay within 0 to 0xFFFF to arrive
    // unchanged.
    const unsigned long unit = PyLong_AsUnsignedLong(v);
    return PyErr_Occurred() ? nullptr : fn_write_py_char(static_cast<uint16_t>(unit));
}
PyObject* write_bytes(PyObject* v) {
    if (!PyBytes_Check(v)) {
        PyErr_SetString(PyExc_ValueError, "bytes expected");
        return nullptr;
    }
    // The pointer is into the bytes object itself and stays valid during the call because the
    // caller's argument tuple keeps that object alive.
    return fn_conv_clr_bytes_to_py_bytes(PyBytes_AS_STRING(v), static_cast<int32_t>(PyBytes_GET_SIZE(v)));
}

// A separate namespace from the read table: names such as "decimal" and "guid" occur in both and
// lead to different functions.
const ReadSlot k_write_slots[] = {
    {"bool", write_bool},
    {"long", write_long},
    {"ulong", write_ulong},
    {"longlong", write_longlong},
    {"ulonglong", write_ulonglong},
    {"double", write_double},
    {"decimal", write_decimal},
    {"date_time", write_date_time},
    {"date_time_offset", write_date_time_offset},
    {"datetimedelta", write_datetimedelta},
    {"guid", write_guid},
    {"char", write_char},
    {"bytes", write_bytes},
};

PyObject* probe_write(PyObject*, PyObject* args) {
    const char* name;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &name, &value))
        return nullptr;
    for (const ReadSlot& slot : k_write_slots)
        if (std::strcmp(slot.name, name) == 0)
            return slot.run(value);
    PyErr_Format(PyExc_KeyError, "no write slot '%s'", name);
    return nullptr;
}

// ---- buffer slots --------------------------------------------------------------------------------

// buffer_slots(): (size reported, whether create zeroes a dirty record).
PyObject* probe_buffer_slots(PyObject*, PyObject*) {
    Py_buffer view;
    // Dirtied first, so that zero bytes found afterwards can only come from the create call.
    std::memset(&view, 0xCD, sizeof view);
    fn_create_py_byffer(&view);
    bool zeroed = true;
    // Checks the raw bytes of the whole structure, padding included, so a create that set only the
    // named fields to null would be reported as False.
    for (size_t i = 0; i < sizeof view; ++i)
        zeroed = zeroed && reinterpret_cast<const unsigned char*>(&view)[i] == 0;
    return Py_BuildValue("(iO)", fn_get_sizeof_py_byffer(), zeroed ? Py_True : Py_False);
}

// Capsule destructor, run when the last reference to the capsule goes. The name given to
// PyCapsule_GetPointer must equal the one used at creation, or the lookup fails and nothing is
// freed.
void release_held_view(PyObject* capsule) {
    Py_buffer* view = static_cast<Py_buffer*>(PyCapsule_GetPointer(capsule, "probe.view"));
    if (view != nullptr) {
        // A non-null obj marks a view that is still held. The test keeps a view already given back
        // by release_buffer from being released again, and relies on the release clearing obj, as
        // PyBuffer_Release does. The memory is freed in both cases.
        if (view->obj != nullptr)
            fn_release_py_buffer(view);
        PyMem_Free(view);
    }
}

// hold_buffer(value): a capsule holding the view the read slot took (released by release_buffer or
// when the capsule goes).
PyObject* probe_hold_buffer(PyObject*, PyObject* value) {
    // Allocated on the heap because the view has to outlive this call; the capsule takes charge of
    // it on success.
    Py_buffer* view = static_cast<Py_buffer*>(PyMem_Malloc(sizeof(Py_buffer)));
    if (view == nullptr)
        return PyErr_NoMemory();
    fn_create_py_byffer(view);
    PyBytesArg info{0, -1, nullptr};
    if (fn_read_py_buffer_view(value, view, &info) != 1) {
        // A read can fail after it has taken the view, so m_held decides whether to release. That
        // must come before the memory is freed, since the release reads the structure.
        if (info.m_held != 0)
            fn_release_py_buffer(view);
        PyMem_Free(view);
        return nullptr;
    }
    return PyCapsule_New(view, "probe.view", release_held_view);
}

PyObject* probe_release_buffer(PyObject*, PyObject* capsule) {
    Py_buffer* view = static_cast<Py_buffer*>(PyCapsule_GetPointer(capsule, "probe.view"));
    if (view == nullptr)
        return nullptr;
    // Gives back the buffer but keeps the structure allocated: the capsule still points to it, and
    // its destructor frees it later.
    if (view->obj != nullptr)
        fn_release_py_buffer(view);
    Py_RETURN_NONE;
}

// ---- index helpers and range checks --------------------------------------------------------------

PyObject* probe_obj_to_ssize_t(PyObject*, PyObject* value) {
    // An unlikely starting value, so a conversion that claims success without storing anything
    // comes back as -7.
    Py_ssize_t out = -7;
    if (fn_conv_py_obj_to_ssize_t(value, &out) != 1)
        return nullptr;
    return PyLong_FromSsize_t(out);
}

// optional_to_ssize_t(args, default)
PyObject* probe_optional_to_ssize_t(PyObject*, PyObject* args) {
    PyObject* call_args;
    // Serves as input and output: parsing stores the caller's default here, and the converter may
    // replace it. If it does not, the default is what the test gets back.
    Py_ssize_t out;
    if (!PyArg_ParseTuple(args, "O!n", &PyTuple_Type, &call_args, &out))
        return nullptr;
    if (!fn_conv_py_optional_to_ssize_t(call_args, &out))
        return nullptr;
    return PyLong_FromSsize_t(out);
}

// check_args_count(count, name or None, min, max): False, or the TypeError.
PyObject* probe_check_args_count(PyObject*, PyObject* args) {
    Py_ssize_t count, min, max;
    // The "z" format accepts None and stores a null pointer, which is how a test exercises the
    // check without a function name.
    const char* name;
    if (!PyArg_ParseTuple(args, "nznn", &count, &name, &min, &max))
        return nullptr;
    // True means the count was rejected and the TypeError is already set, so null is returned to
    // raise it.
    if (fn_check_args_count_out_of_range(count, name, min, max))
        return nullptr;
    Py_RETURN_FALSE;
}

// One named range check. True means an exception is pending, either from the range check itself or
// from reading the value.
struct LimitCheck {
    const char* name;
    bool (*check)(PyObject* value);
};

// Reads through a 64-bit type and then narrows to C without a range check of its own. With C =
// uint8_t, 300 becomes 44 before any check sees it; with C = uint64_t it stays 300. A negative int
// for an unsigned C already fails in the conversion with OverflowError. On false, *out must not be
// used.
template <typename C>
bool read_c(PyObject* value, C* out) {
    if (std::is_signed<C>::value) {
        const long long v = PyLong_AsLongLong(value);
        *out = static_cast<C>(v);
    } else {
        const unsigned long long v = PyLong_AsUnsignedLongLong(value);
        *out = static_cast<C>(v);
    }
    return !PyErr_Occurred();
}

// A failed read counts as true, so the caller returns null and the conversion's own error surfaces
// instead of IndexError. The short circuit also keeps the range check from seeing an unusable v.
template <typename Subj, typename C, typename Clr>
bool check_signed(PyObject* value) {
    C v;
    return !read_c(value, &v) || is_clong_value_out_of_clr_range<Subj, C, Clr>(v, PyExc_IndexError);
}
template <typename Subj, typename C, typename Clr>
bool check_unsigned(PyObject* value) {
    C v;
    return !read_c(value, &v) || is_uclong_value_out_of_clr_range<Subj, C, Clr>(v, PyExc_IndexError);
}
// The helper tests only for negative values. To get one there C must be signed, as in the int64_t
// row of the table; with an unsigned C, read_c fails on it first.
template <typename Subj, typename C, typename Clr>
bool check_negative(PyObject* value) {
    C v;
    return !read_c(value, &v) || is_uclong_value_negative<Subj, C, Clr>(v, PyExc_IndexError);
}

// Names read as CLR type "in" C type: the limit comes from the first and the value is carried in
// the second. Only the rows with a wider C type can carry a positive value beyond the CLR range as
// far as the check.
const LimitCheck k_limit_checks[] = {
    // instances the system has: C type and CLR type alike
    {"index Int32 in Int32", check_signed<IndexSubjTrait, int32_t, int32_t>},
    {"count Int32 in Int32", check_signed<CountSubjTrait, int32_t, int32_t>},
    {"index Int16 in Int16", check_signed<IndexSubjTrait, int16_t, int16_t>},
    {"index SByte in SByte", check_signed<IndexSubjTrait, int8_t, int8_t>},
    {"index negative UInt64 in UInt64", check_negative<IndexSubjTrait, uint64_t, uint64_t>},
    {"index UInt32 in UInt32", check_unsigned<IndexSubjTrait, uint32_t, uint32_t>},
    {"index negative UInt32 in UInt32", check_negative<IndexSubjTrait, uint32_t, uint32_t>},
    {"index UInt16 in UInt16", check_unsigned<IndexSubjTrait, uint16_t, uint16_t>},
    {"index Byte in Byte", check_unsigned<IndexSubjTrait, uint8_t, uint8_t>},
    // wider C values
    {"index Int32 in Int64", check_signed<IndexSubjTrait, int64_t, int32_t>},
    {"count Int32 in Int64", check_signed<CountSubjTrait, int64_t, int32_t>},
    {"index Byte in UInt64", check_unsigned<IndexSubjTrait, uint64_t, uint8_t>},
    {"index negative UInt32 in Int64", check_negative<IndexSubjTrait, int64_t, uint32_t>},
};

// out_of_range(check, value): whether the check reports the value (raising IndexError when it does).
PyObject* probe_out_of_range(PyObject*, PyObject* args) {
    const char* name;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &name, &value))
        return nullptr;
    for (const LimitCheck& check : k_limit_checks)
        if (std::strcmp(check.name, name) == 0) {
            // The check has set an exception whenever it returns true, so null is the only valid
            // return here; False is the answer for a value that passes.
            if (check.check(value))
                return nullptr;
            Py_RETURN_FALSE;
        }
    PyErr_Format(PyExc_KeyError, "no check '%s'", name);
    return nullptr;
}

// ---- builders ------------------------------------------------------------------------------------

PyObject* probe_ten_pow(PyObject*, PyObject* value) {
    // Negative numbers and those beyond 64 bits raise here, before TenPow is called. The result is
    // returned as an unsigned 64-bit number, and the largest power of ten that fits one is 10 to
    // the 19th.
    const unsigned long long n = PyLong_AsUnsignedLongLong(value);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromUnsignedLongLong(TenPow::pow(n));
}

// datetime_to_ticks(kind, year, month, day, hour, minute, second, microsecond): the word, or None.
PyObject* probe_datetime_to_ticks(PyObject*, PyObject* args) {
    DateTimeArgBuilder builder;
    // "I" stores through an unsigned int pointer, so these two are parsed into locals and then
    // assigned, which lets the compiler convert them to the builder's field types.
    unsigned int kind, microsecond;
    if (!PyArg_ParseTuple(args, "IiiiiiiI", &kind, &builder.m_year, &builder.m_month, &builder.m_day,
                          &builder.m_hour, &builder.m_minute, &builder.m_second, &microsecond))
        return nullptr;
    builder.m_kind = kind;
    builder.m_microsecond = microsecond;
    int64_t ticks = 0;
    // Refusal by the builder is an expected outcome and is reported as None, not as an exception.
    // The parser checks only that year to second fit an int, so a month of 13 reaches to_ticks and
    // is judged there.
    if (!builder.to_ticks(ticks))
        Py_RETURN_NONE;
    return box(ticks);
}

// datetime_from_ticks(word): (kind, year, month, day, hour, minute, second, microsecond).
PyObject* probe_datetime_from_ticks(PyObject*, PyObject* value) {
    const long long word = PyLong_AsLongLong(value);
    if (PyErr_Occurred())
        return nullptr;
    // Splits the word in the builder's constructor. The fields are returned in the argument order
    // of datetime_to_ticks, so a test can unpack one result into the other for a round trip.
    const DateTimeArgBuilder b(word);
    return Py_BuildValue("(IiiiiiiI)", b.m_kind, b.m_year, b.m_month, b.m_day, b.m_hour, b.m_minute, b.m_second,
                         b.m_microsecond);
}

// timespan_from_ticks(ticks): (days, seconds, microseconds) of the builder.
PyObject* probe_timespan_from_ticks(PyObject*, PyObject* value) {
    const long long ticks = PyLong_AsLongLong(value);
    if (PyErr_Occurred())
        return nullptr;
    // The constructor takes the tick count and the three accessors give the parts, in the order of
    // the arguments of Python's timedelta.
    const TimeSpanArgBuilder b(ticks);
    return Py_BuildValue("(iii)", b.days(), b.seconds(), b.microseconds());
}

// ---- stand-in CLR wrappers -----------------------------------------------------------------------

// The layout of every CLR wrapper: the object header, then the handle.
struct ProbeClrObject {
    // clang-format off
    PyObject_HEAD
    void* m_handle;
    // clang-format on
};

// The handle is an optional positional integer that defaults to 0. It is stored as a pointer value
// but never followed here, so tests can use arbitrary numbers and compare them later.
int probe_wrapper_init(PyObject* self, PyObject* args, PyObject*) {
    unsigned long long handle = 0;
    if (!PyArg_ParseTuple(args, "|K", &handle))
        return -1;
    reinterpret_cast<ProbeClrObject*>(self)->m_handle = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
    return 0;
}

// Runs during static initialisation, before the module's init function, so it only fills in fields
// and calls nothing in the interpreter. The base type and dictionary are left for PyType_Ready.
// The name must outlive the type because tp_name keeps the pointer; string literals satisfy that.
PyTypeObject make_wrapper_type(const char* name) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(ProbeClrObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_init = probe_wrapper_init;
    type.tp_new = PyType_GenericNew;
    return type;
}

// The three types are built alike and differ in name and in the mark that add_wrapper_type puts in
// their dictionaries. They are static, so they must not be deallocated.
PyTypeObject g_ref_wrapper_type = make_wrapper_type("_tabrix_probe.RefWrapper");
PyTypeObject g_struct_wrapper_type = make_wrapper_type("_tabrix_probe.StructWrapper");
PyTypeObject g_unmarked_wrapper_type = make_wrapper_type("_tabrix_probe.UnmarkedWrapper");

// METH_O functions receive the argument itself, while METH_VARARGS functions receive a tuple to
// parse. A function's flag must therefore change together with how it reads its second parameter.
// The null row ends the table.
PyMethodDef g_methods[] = {
    {"arg", probe_arg, METH_VARARGS, "arg(kind, value): the C value the kind's converter produces"},
    {"byref", probe_byref, METH_VARARGS, "byref(kind, argument, default): (list, target value)"},
    {"nullable", probe_nullable, METH_VARARGS, "nullable(kind, argument): (has_value, value)"},
    {"push_outvalue", probe_push_outvalue, METH_VARARGS, "push_outvalue(list, value): status"},
    {"bytes_arg", probe_bytes_arg, METH_O, "bytes_arg(value): (held, length, address, bytes)"},
    {"variant", probe_variant, METH_O, "variant(value): (code, payload)"},
    {"unknown_to_clr", probe_unknown_to_clr, METH_O, "unknown_to_clr(wrapper): (status, handle)"},
    {"read", probe_read, METH_VARARGS, "read(slot, value): what the read slot produces"},
    {"write", probe_write, METH_VARARGS, "write(slot, value): what the write slot builds"},
    {"buffer_slots", probe_buffer_slots, METH_NOARGS, "buffer_slots(): (size, create zeroes)"},
    {"hold_buffer", probe_hold_buffer, METH_O, "hold_buffer(value): capsule holding a view"},
    {"release_buffer", probe_release_buffer, METH_O, "release_buffer(capsule)"},
    {"obj_to_ssize_t", probe_obj_to_ssize_t, METH_O, "obj_to_ssize_t(value)"},
    {"optional_to_ssize_t", probe_optional_to_ssize_t, METH_VARARGS, "optional_to_ssize_t(args, default)"},
    {"check_args_count", probe_check_args_count, METH_VARARGS, "check_args_count(count, name, min, max)"},
    {"out_of_range", probe_out_of_range, METH_VARARGS, "out_of_range(check, value)"},
    {"ten_pow", probe_ten_pow, METH_O, "ten_pow(n)"},
    {"datetime_to_ticks", probe_datetime_to_ticks, METH_VARARGS, "datetime_to_ticks(kind, y, m, d, h, mi, s, us)"},
    {"datetime_from_ticks", probe_datetime_from_ticks, METH_O, "datetime_from_ticks(word)"},
    {"timespan_from_ticks", probe_timespan_from_ticks, METH_O, "timespan_from_ticks(ticks)"},
    {nullptr, nullptr, 0, nullptr},
};

// Size -1 declares that the module keeps its state in globals, here the static wrapper types, and
// does not support separate copies per interpreter.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "_tabrix_probe", "Runs the value conversions directly.", -1,
                        g_methods};

bool add_wrapper_type(PyObject* module, PyTypeObject* type, const char* name, PyObject* mark) {
    // Has to come first, since it creates the tp_dict that the mark is written into.
    if (PyType_Ready(type) < 0)
        return false;
    // Written straight into the dictionary because setting an attribute on a static type from
    // outside is refused. A null mark leaves the type without the attribute, which is the unmarked
    // case.
    if (mark != nullptr && PyDict_SetItemString(type->tp_dict, "_orvane_clr_host", mark) < 0)
        return false;
    // Direct changes to tp_dict bypass the attribute cache, so it is invalidated here; otherwise a
    // lookup could miss the new mark.
    PyType_Modified(type);
    // PyModule_AddObject takes over a reference only when it succeeds. One is added for it
    // beforehand and removed again on the failure path.
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
        Py_DECREF(type);
        return false;
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tabrix_probe() {
    // The conversions read the interned identifiers, as they do in the module proper.
    if (!fn_intern_identifiers())
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (module == nullptr)
        return nullptr;
    // None marks the reference wrapper and Ellipsis the struct wrapper, while the third type gets
    // no mark, which gives tests a wrapper with the same layout but without the attribute.
    // Evaluation stops at the first failure, with its exception pending.
    if (!add_wrapper_type(module, &g_ref_wrapper_type, "RefWrapper", Py_None) ||
        !add_wrapper_type(module, &g_struct_wrapper_type, "StructWrapper", Py_Ellipsis) ||
        !add_wrapper_type(module, &g_unmarked_wrapper_type, "UnmarkedWrapper", nullptr)) {
        // Dropping the module also drops the references it holds to wrapper types already added.
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
