#include "py_date_convert.h"

#include <datetime.h>

#include <cstddef>

#include "datetime_arg_builder.h"
#include "py_fetch_stamp.h"
#include "py_intern_id.h"
#include "py_siblings.h"
#include "timespan_arg_builder.h"

namespace {

const char k_datetime_overflow[] = "value too large or too small for .Net DateTime";
const char k_datetimeoffset_overflow[] = "value too large or too small for .Net DateTimeOffset";
const char k_read_datetimeoffset_overflow[] = "value too large or too small for .Net DateTimeOffSet";
const char k_timespan_overflow[] = "value too large or too small for .Net TimeSpan";

PyShCapsuleRef g_datetime_capi = {{{"datetime", nullptr}, nullptr}, {"datetime_CAPI", nullptr}, PyDateTime_CAPSULE_NAME};

// The API as fetched last, kept while a fetch would read the same capsule from the same module
// (the stamp), so that the values of a bulk call fetch it once.
struct KeptApi {
    PyShFetchStamp stamp;
    PyDateTime_CAPI* api = nullptr;
};
KeptApi g_kept_api;

// Fetches the datetime C API anew and keeps it with its stamp; false with the import's error.
__attribute__((noinline)) bool fetch_datetime_api() {
    g_kept_api = KeptApi{};
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(fn_import_py_datetime_capi());
    if (PyDateTimeAPI == nullptr)
        return false;
    const PyShStampedRead read{&g_datetime_capi.module, g_datetime_capi.attribute.name};
    PyObject* capsule = nullptr;
    PyShFetchStamp stamp;
    if (PyShImport_TakeStamp(stamp, &read, 1, &capsule) && PyCapsule_CheckExact(capsule)) {
        void* pointer = PyCapsule_GetPointer(capsule, g_datetime_capi.name);
        if (pointer == nullptr)
            PyErr_Clear();
        else if (pointer == PyDateTimeAPI)
            g_kept_api = KeptApi{stamp, PyDateTimeAPI};
    }
    return true;
}

// The datetime C API in this unit's pointer: the one kept while its stamp holds, else fetched.
inline bool import_datetime_api() {
    if (g_kept_api.api != nullptr && PyShImport_StampIsCurrent(g_kept_api.stamp)) {
        PyDateTimeAPI = g_kept_api.api;
        return true;
    }
    return fetch_datetime_api();
}

// For the reads of a value whose variant code found it a datetime, date or time: the API fetched
// last (the fields read need none; it tells an exact type from a subclass) or, before any, anew.
bool datetime_api_for_reads() { return PyDateTimeAPI != nullptr || import_datetime_api(); }

void copy_py_date(PyObject* object, DateTimeArgBuilder& builder) {
    builder.m_year = PyDateTime_GET_YEAR(object);
    builder.m_month = PyDateTime_GET_MONTH(object);
    builder.m_day = PyDateTime_GET_DAY(object);
}

void copy_py_time(PyObject* object, DateTimeArgBuilder& builder) {
    builder.m_hour = PyDateTime_TIME_GET_HOUR(object);
    builder.m_minute = PyDateTime_TIME_GET_MINUTE(object);
    builder.m_second = PyDateTime_TIME_GET_SECOND(object);
    builder.m_microsecond = static_cast<uint32_t>(PyDateTime_TIME_GET_MICROSECOND(object));
}

void copy_py_datetime(PyObject* object, DateTimeArgBuilder& builder) {
    copy_py_date(object, builder);
    builder.m_hour = PyDateTime_DATE_GET_HOUR(object);
    builder.m_minute = PyDateTime_DATE_GET_MINUTE(object);
    builder.m_second = PyDateTime_DATE_GET_SECOND(object);
    builder.m_microsecond = static_cast<uint32_t>(PyDateTime_DATE_GET_MICROSECOND(object));
}

TimeSpanArgBuilder copy_py_datetimedelta(PyObject* object) {
    return TimeSpanArgBuilder(PyDateTime_DELTA_GET_DAYS(object), PyDateTime_DELTA_GET_SECONDS(object),
                              PyDateTime_DELTA_GET_MICROSECONDS(object));
}

// Whether an exact datetime or time has its tzinfo field (the headers before 3.10 keep their macro
// for the interpreter's own build).
bool has_tzinfo_field(PyObject* object) {
    return reinterpret_cast<_PyDateTime_BaseTZInfo*>(object)->hastzinfo != 0;
}

// The UTC offset of a datetime or time in ticks; false with the exception. `has_offset` is false for
// a naive value (no tzinfo, or utcoffset() answering None).
bool get_utc_offset(PyObject* object, bool& has_offset, int64_t& offset) {
    has_offset = false;
    // An exact datetime or time holds its tzinfo where the attribute reads it; a subclass may
    // answer otherwise.
    bool naive;
    if (Py_TYPE(object) == PyDateTimeAPI->DateTimeType) {
        naive = !has_tzinfo_field(object) || reinterpret_cast<PyDateTime_DateTime*>(object)->tzinfo == Py_None;
    } else if (Py_TYPE(object) == PyDateTimeAPI->TimeType) {
        naive = !has_tzinfo_field(object) || reinterpret_cast<PyDateTime_Time*>(object)->tzinfo == Py_None;
    } else {
        PyObject* tzinfo = PyObject_GetAttr(object, PyWrpIdDateTime_Tzinfo);
        if (tzinfo == nullptr)
            return false;
        naive = tzinfo == Py_None;
        Py_DECREF(tzinfo);
    }
    if (naive)
        return true;
    PyObject* delta = PyObject_CallMethodObjArgs(object, PyWrpIdDateTime_UtcOffset, nullptr);
    if (delta == nullptr)
        return false;
    bool ok = true;
    if (delta == Py_None) {
    } else if (!PyDelta_Check(delta)) {
        PyErr_SetString(PyExc_TypeError, "instance utcoffset() return wrong value");
        ok = false;
    } else if (!copy_py_datetimedelta(delta).to_ticks(offset)) {
        PyErr_SetString(PyExc_OverflowError, "value too large or too small utc offset");
        ok = false;
    } else {
        has_offset = true;
    }
    Py_DECREF(delta);
    return ok;
}

// A naive datetime made as the type's own constructor makes one, without its argument checks: the
// allocation of the size without a tzinfo, the hash not yet taken, the fields packed big-endian as
// the header's getters read them, fold 0 (which the naive size holds, as the constructor sets it).
// Every header of 3.6 to 3.11 lays the object out so; another layout takes the API's constructor.
constexpr bool k_naive_layout_known =
    PY_VERSION_HEX < 0x030C0000 && _PyDateTime_DATETIME_DATASIZE == 10 &&
    offsetof(_PyDateTime_BaseDateTime, hashcode) == offsetof(PyDateTime_DateTime, hashcode) &&
    offsetof(_PyDateTime_BaseDateTime, hastzinfo) == offsetof(PyDateTime_DateTime, hastzinfo) &&
    offsetof(_PyDateTime_BaseDateTime, data) == offsetof(PyDateTime_DateTime, data) &&
    offsetof(PyDateTime_DateTime, fold) < sizeof(_PyDateTime_BaseDateTime);

// The fields must be those of a valid datetime (ticks up to the largest one).
PyObject* new_naive_datetime(const DateTimeArgBuilder& b) {
    PyTypeObject* type = PyDateTimeAPI->DateTimeType;
    if (!k_naive_layout_known)
        return PyDateTimeAPI->DateTime_FromDateAndTime(b.m_year, b.m_month, b.m_day, b.m_hour, b.m_minute,
                                                       b.m_second, static_cast<int>(b.m_microsecond), Py_None,
                                                       type);
    auto* self = reinterpret_cast<PyDateTime_DateTime*>(type->tp_alloc(type, 0));
    if (self == nullptr)
        return nullptr;
    self->hashcode = -1;
    self->hastzinfo = 0;
    unsigned char* data = self->data;
    data[0] = static_cast<unsigned char>(b.m_year >> 8);
    data[1] = static_cast<unsigned char>(b.m_year);
    data[2] = static_cast<unsigned char>(b.m_month);
    data[3] = static_cast<unsigned char>(b.m_day);
    data[4] = static_cast<unsigned char>(b.m_hour);
    data[5] = static_cast<unsigned char>(b.m_minute);
    data[6] = static_cast<unsigned char>(b.m_second);
    data[7] = static_cast<unsigned char>(b.m_microsecond >> 16);
    data[8] = static_cast<unsigned char>(b.m_microsecond >> 8);
    data[9] = static_cast<unsigned char>(b.m_microsecond);
    self->fold = 0;
    return reinterpret_cast<PyObject*>(self);
}

int raise_overflow(const char* message) {
    PyErr_SetString(PyExc_OverflowError, message);
    return 0;
}

// An aware datetime of the builder's fields in `zone`.
PyObject* create_py_datetime_from_zone(const DateTimeArgBuilder& builder, PyObject* zone) {
    PyObject* datetime_type = PyShImport_ImportTypeFrom(g_datetime_capi.module, PyWrpIdTypeName_DateTime);
    if (datetime_type == nullptr)
        return nullptr;
    PyObject* result = PyObject_CallFunction(datetime_type, "iiiiiiiO", builder.m_year, builder.m_month,
                                             builder.m_day, builder.m_hour, builder.m_minute, builder.m_second,
                                             static_cast<int>(builder.m_microsecond), zone);
    Py_DECREF(datetime_type);
    return result;
}

// An aware datetime of the builder's fields in a timezone of the given offset.
PyObject* create_py_datetime_from_tz_ticks(const DateTimeArgBuilder& builder, int64_t offset_ticks) {
    const TimeSpanArgBuilder span(offset_ticks);
    PyObject* delta = PyDelta_FromDSU(span.days(), span.seconds(), span.microseconds());
    if (delta == nullptr)
        return nullptr;
    PyObject* timezone_type = PyShImport_ImportTypeFrom(g_datetime_capi.module, PyWrpIdTypeName_TimeZone);
    PyObject* zone = timezone_type != nullptr ? PyObject_CallFunctionObjArgs(timezone_type, delta, nullptr) : nullptr;
    Py_XDECREF(timezone_type);
    Py_DECREF(delta);
    if (zone == nullptr)
        return nullptr;
    PyObject* result = create_py_datetime_from_zone(builder, zone);
    Py_DECREF(zone);
    return result;
}

// A datetime or time: wall-clock ticks (kind 0) and the offset; 1 naive, 2 aware, 0 error.
int32_t read_wall_clock(PyObject* object, bool is_datetime, int64_t* record) {
    bool has_offset = false;
    int64_t offset = 0;
    if (!get_utc_offset(object, has_offset, offset))
        return 0;
    DateTimeArgBuilder builder;
    if (is_datetime)
        copy_py_datetime(object, builder);
    else
        copy_py_time(object, builder);
    int64_t ticks = 0;
    if (!builder.to_ticks(ticks))
        return raise_overflow(has_offset ? k_read_datetimeoffset_overflow : k_datetime_overflow);
    record[0] = ticks;
    if (!has_offset)
        return 1;
    record[1] = offset;
    return 2;
}

}  // namespace

void* fn_import_py_datetime_capi() { return PyShImport_ImportCapsuleFrom(g_datetime_capi); }

PyShCapsuleRef& fn_py_datetime_capsule() { return g_datetime_capi; }

int fn_conv_py_datetime_to_clr_datetime(PyObject* object, void* target) {
    if (!import_datetime_api())
        return 0;
    int64_t* ticks = static_cast<int64_t*>(target);
    DateTimeArgBuilder builder;
    if (PyDateTime_Check(object)) {
        bool has_offset = false;
        int64_t offset = 0;
        if (!get_utc_offset(object, has_offset, offset))
            return 0;
        copy_py_datetime(object, builder);
        bool ok;
        if (has_offset) {
            builder.m_kind = DateTimeArgBuilder::k_utc;
            ok = builder.to_utc_ticks(offset, *ticks);
        } else {
            ok = builder.to_ticks(*ticks);
        }
        return ok ? 1 : raise_overflow(k_datetime_overflow);
    }
    if (PyDate_Check(object)) {
        copy_py_date(object, builder);
        return builder.to_ticks(*ticks) ? 1 : raise_overflow(k_datetime_overflow);
    }
    if (PyTime_Check(object)) {
        bool has_offset = false;
        int64_t offset = 0;
        if (!get_utc_offset(object, has_offset, offset))
            return 0;
        copy_py_time(object, builder);
        if (has_offset) {
            builder.m_kind = DateTimeArgBuilder::k_utc;
            builder.to_time_ticks(offset, *ticks);
            return 1;
        }
        return builder.to_ticks(*ticks) ? 1 : raise_overflow(k_datetime_overflow);
    }
    PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* object, void* target) {
    if (!import_datetime_api())
        return 0;
    int64_t* record = static_cast<int64_t*>(target);
    DateTimeArgBuilder builder;
    const bool is_datetime = PyDateTime_Check(object);
    if (is_datetime || PyTime_Check(object)) {
        bool has_offset = false;
        int64_t offset = 0;
        if (!get_utc_offset(object, has_offset, offset))
            return 0;
        if (is_datetime)
            copy_py_datetime(object, builder);
        else
            copy_py_time(object, builder);
        builder.m_kind = has_offset ? DateTimeArgBuilder::k_unspecified : DateTimeArgBuilder::k_local;
        if (!builder.to_ticks(record[0]))
            return raise_overflow(k_datetime_overflow);
        record[1] = has_offset ? offset : 0;
        return 1;
    }
    if (PyDate_Check(object)) {
        copy_py_date(object, builder);
        builder.m_kind = DateTimeArgBuilder::k_local;
        if (!builder.to_ticks(record[0]))
            return raise_overflow(k_datetimeoffset_overflow);
        record[1] = 0;
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* object, void* target) {
    if (!import_datetime_api())
        return 0;
    if (!PyDelta_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build TimeSpan from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return fn_read_py_datetimedelta(object, static_cast<int64_t*>(target));
}

PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t* record) {
    if (!import_datetime_api())
        return nullptr;
    const DateTimeArgBuilder builder(record[0]);
    switch (builder.m_kind) {
    case DateTimeArgBuilder::k_unspecified:
        if ((static_cast<uint64_t>(record[0]) & DateTimeArgBuilder::k_ticks_mask) <=
            static_cast<uint64_t>(DateTimeArgBuilder::k_max_ticks))
            return new_naive_datetime(builder);
        return PyDateTimeAPI->DateTime_FromDateAndTime(builder.m_year, builder.m_month, builder.m_day, builder.m_hour,
                                                       builder.m_minute, builder.m_second,
                                                       static_cast<int>(builder.m_microsecond), Py_None,
                                                       PyDateTimeAPI->DateTimeType);
    case DateTimeArgBuilder::k_utc: {
        PyObject* timezone_type = PyShImport_ImportTypeFrom(g_datetime_capi.module, PyWrpIdTypeName_TimeZone);
        if (timezone_type == nullptr)
            return nullptr;
        PyObject* utc = PyObject_GetAttr(timezone_type, PyWrpIdDateTime_Utc);
        Py_DECREF(timezone_type);
        if (utc == nullptr)
            return nullptr;
        PyObject* result = create_py_datetime_from_zone(builder, utc);
        Py_DECREF(utc);
        return result;
    }
    default:
        return create_py_datetime_from_tz_ticks(builder, record[1]);
    }
}

PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t* record) {
    if (!import_datetime_api())
        return nullptr;
    return create_py_datetime_from_tz_ticks(DateTimeArgBuilder(record[0]), record[1]);
}

PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks) {
    if (!import_datetime_api())
        return nullptr;
    const TimeSpanArgBuilder span(ticks);
    return PyDelta_FromDSU(span.days(), span.seconds(), span.microseconds());
}

int32_t fn_read_py_vers_datetime(PyObject* object, int64_t* record) {
    if (!datetime_api_for_reads())
        return 0;
    // An exact datetime without a tzinfo field, what rows of dates hold most, is naive at once.
    if (Py_TYPE(object) == PyDateTimeAPI->DateTimeType && !has_tzinfo_field(object)) {
        DateTimeArgBuilder builder;
        copy_py_datetime(object, builder);
        return builder.to_ticks(record[0]) ? 1 : raise_overflow(k_datetime_overflow);
    }
    return read_wall_clock(object, true, record);
}

int32_t fn_read_py_vers_date(PyObject* object, int64_t* ticks) {
    if (!datetime_api_for_reads())
        return 0;
    DateTimeArgBuilder builder;
    copy_py_date(object, builder);
    return builder.to_ticks(*ticks) ? 1 : raise_overflow(k_datetime_overflow);
}

int32_t fn_read_py_vers_time(PyObject* object, int64_t* record) {
    if (!datetime_api_for_reads())
        return 0;
    return read_wall_clock(object, false, record);
}

int32_t fn_read_py_datetimedelta(PyObject* object, int64_t* ticks) {
    if (!import_datetime_api())
        return 0;
    int64_t value = 0;
    if (!copy_py_datetimedelta(object).to_ticks(value))
        return raise_overflow(k_timespan_overflow);
    *ticks = value;
    return 1;
}

PyObject* fn_write_py_date_time(const int64_t* record) {
    return fn_conv_clr_datetime_to_py_datetime(record);
}

PyObject* fn_write_py_date_time_offset(const int64_t* record) {
    return fn_conv_clr_datetimeoffset_to_py_datetime(record);
}

PyObject* fn_write_py_datetimedelta(int64_t ticks) {
    return fn_conv_clr_timespan_to_py_datetimedelta(ticks);
}
