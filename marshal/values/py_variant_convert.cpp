#include "py_variant_convert.h"

#include <datetime.h>

#include <utility>

#include "py_clr_object.h"
#include "py_date_convert.h"
#include "py_decimal_convert.h"
#include "py_fetch_stamp.h"
#include "py_intern_id.h"
#include "py_markattrs.h"
#include "py_siblings.h"
#include "py_uuid_convert.h"

namespace {

// 1 instance, 0 not, -1 error; releases `type`, a new reference (NULL with the import's error).
int is_instance_releasing_type(PyObject* value, PyObject* type) {
    if (type == nullptr)
        return -1;
    const int result = PyShObject_IsInstance(value, type);
    Py_DECREF(type);
    return result;
}

// The code of an instance test that matched, 0 for no match, -1 for an error; releases `type`.
int match_releasing_type(PyObject* value, PyObject* type, int32_t code) {
    const int result = is_instance_releasing_type(value, type);
    return result < 0 ? -1 : (result > 0 ? code : 0);
}

// The standard types the tests below compare with, in their order, and their codes.
constexpr size_t kStandardTypes = 3;
constexpr size_t kBuiltinTypes = 7;
constexpr int32_t kStandardCodes[kStandardTypes] = {VAR_DECIMAL_TUPLE, VAR_DECIMAL, VAR_UUID};

// What an exact str, list, tuple, datetime, date, time and timedelta convert to, kept while the
// standard types and the datetime capsule would be fetched the same again (the stamp): the API the
// capsule held when kept is the one a fetch would give (whose types are the datetime ones).
// Kept only when every standard type is a plain class: an instance test of an exact built-in value
// against one is then its type's subtype test, which no change to the class can alter (the type's
// own order of bases is fixed, and a plain class cannot take another metaclass).
struct BuiltinCodes {
    PyShFetchStamp stamp;
    void* api = nullptr;
    int32_t codes[kBuiltinTypes] = {};  // by builtin_index; 0 while none is kept
};
BuiltinCodes g_builtin;

// The API's datetime, date, time and timedelta types with their codes, at places 3 to 6 (datetime
// before date, its base, so that the first whose subtype a type is gives its code).
struct DatetimeType {
    PyTypeObject* type;
    int32_t code;
};
constexpr size_t kDatetimeTypes = kBuiltinTypes - 3;
void datetime_types(const PyDateTime_CAPI* api, DatetimeType* out) {
    out[0] = {api->DateTimeType, VAR_DATETIME};
    out[1] = {api->DateType, VAR_DATE};
    out[2] = {api->TimeType, VAR_TIME};
    out[3] = {api->DeltaType, VAR_TIMEDELTA};
}

// The place of an exact str, list, tuple or (of the API given) datetime, date, time or timedelta
// in BuiltinCodes::codes, else -1.
int builtin_index(PyTypeObject* type, const PyDateTime_CAPI* api) {
    if (type == &PyUnicode_Type)
        return 0;
    if (type == &PyList_Type)
        return 1;
    if (type == &PyTuple_Type)
        return 2;
    if (api == nullptr)
        return -1;
    DatetimeType dates[kDatetimeTypes];
    datetime_types(api, dates);
    for (size_t i = 0; i < kDatetimeTypes; ++i)
        if (type == dates[i].type)
            return int(3 + i);
    return -1;
}

// The code the tests below give a value of `type` (an exact type of builtin_index), over these
// standard types and datetime API.
int32_t builtin_code(PyTypeObject* type, PyObject* const* standard, const PyDateTime_CAPI* api) {
    for (size_t i = 0; i < kStandardTypes; ++i)
        if (PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(standard[i])))
            return kStandardCodes[i];
    DatetimeType dates[kDatetimeTypes];
    datetime_types(api, dates);
    for (const DatetimeType& entry : dates)
        if (PyType_IsSubtype(type, entry.type))
            return entry.code;
    return type == &PyUnicode_Type ? VAR_STR : type == &PyList_Type ? VAR_LIST
                                                                    : VAR_TUPLE;
}

// Called after a full conversion of an exact built-in value, with no error pending.
void keep_builtin_codes() {
    g_builtin = BuiltinCodes{};
    PyShCapsuleRef& capsule = fn_py_datetime_capsule();
    const PyShStampedRead reads[kStandardTypes + 1] = {{&fn_py_decimal_module(), PyWrpIdTypeName_DecimalTuple},
                                                       {&fn_py_decimal_module(), PyWrpIdTypeName_Decimal},
                                                       {&fn_py_uuid_module(), PyWrpIdTypeName_Uuid},
                                                       {&capsule.module, capsule.attribute.name}};
    PyObject* values[kStandardTypes + 1] = {};
    BuiltinCodes kept;
    if (!PyShImport_TakeStamp(kept.stamp, reads, kStandardTypes + 1, values))
        return;
    for (size_t i = 0; i < kStandardTypes; ++i)
        if (Py_TYPE(values[i]) != &PyType_Type)
            return;
    PyObject* const held = values[kStandardTypes];
    kept.api = PyCapsule_CheckExact(held) ? PyCapsule_GetPointer(held, capsule.name) : nullptr;
    if (kept.api == nullptr) {
        PyErr_Clear();
        return;
    }
    const auto* api = static_cast<const PyDateTime_CAPI*>(kept.api);
    PyTypeObject* const types[3] = {&PyUnicode_Type, &PyList_Type, &PyTuple_Type};
    for (size_t i = 0; i < 3; ++i)
        kept.codes[i] = builtin_code(types[i], values, api);
    DatetimeType dates[kDatetimeTypes];
    datetime_types(api, dates);
    for (size_t i = 0; i < kDatetimeTypes; ++i)
        kept.codes[3 + i] = builtin_code(dates[i].type, values, api);
    g_builtin = kept;
}

// The kept code of an exact built-in value by its place, 0 when there is none or it may no longer hold.
int32_t kept_builtin_code(int index) {
    if (g_builtin.codes[index] == 0 || !PyShImport_StampIsCurrent(g_builtin.stamp))
        return 0;
    return g_builtin.codes[index];
}

}  // namespace

int fn_conv_py_variant_to_clr_variant(PyObject* value, void* target) {
    VariantArg* out = static_cast<VariantArg*>(target);
    out->m_payload = value;
    PyTypeObject* type = Py_TYPE(value);
    // An exact str, list, tuple or type of the datetime module is none of the first four kinds;
    // its answer may be kept. An exact datetime is asked first: rows of dates meet it most.
    const auto* kept_api = static_cast<const PyDateTime_CAPI*>(g_builtin.api);
    int builtin = kept_api != nullptr && type == kept_api->DateTimeType ? 3 : builtin_index(type, nullptr);
    int32_t code = -1;
    if (builtin < 0) {
        if (value == Py_None)
            code = VAR_NONE;
        else if (type == &PyBool_Type)
            code = VAR_BOOL;
        else if (PyLong_Check(value))
            code = VAR_INT;
        else if (PyFloat_Check(value))
            code = VAR_FLOAT;
        else
            builtin = builtin_index(type, static_cast<const PyDateTime_CAPI*>(g_builtin.api));
    }
    if (builtin >= 0) {
        const int32_t kept = kept_builtin_code(builtin);
        if (kept != 0)
            code = kept;
    }
    if (code >= 0) {
        out->m_code = code;
        return 1;
    }

    // The standard types are fetched anew on every call that gets this far.
    int matched = match_releasing_type(value, fn_import_py_decimal_tuple_type(), VAR_DECIMAL_TUPLE);
    if (matched == 0)
        matched = match_releasing_type(value, fn_import_py_decimal_type(), VAR_DECIMAL);
    if (matched == 0)
        matched = match_releasing_type(value, fn_import_py_uuid_type(), VAR_UUID);
    if (matched < 0)
        return 0;
    if (matched == 0) {
        PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(fn_import_py_datetime_capi());
        if (PyDateTimeAPI == nullptr)
            return 0;
        if (PyDelta_Check(value))
            matched = VAR_TIMEDELTA;
        else if (PyDateTime_Check(value))
            matched = VAR_DATETIME;
        else if (PyDate_Check(value))
            matched = VAR_DATE;
        else if (PyTime_Check(value))
            matched = VAR_TIME;
        if (matched != 0 && builtin < 0)
            builtin = builtin_index(type, PyDateTimeAPI);
    }
    if (matched == 0) {
        if (PyUnicode_Check(value))
            matched = VAR_STR;
        else if ((PyBytes_Check(value) || PyByteArray_Check(value) || type == &PyMemoryView_Type) &&
                 PyObject_CheckBuffer(value))
            matched = VAR_BYTES;
        else if (type == &PyList_Type)
            matched = VAR_LIST;
        else if (type == &PyTuple_Type)
            matched = VAR_TUPLE;
    }
    if (matched != 0) {
        if (builtin >= 0)
            keep_builtin_codes();
        out->m_code = matched;
        return 1;
    }

    // Wrappers of CLR objects (code 1) and values (code 2), recognised by the host mark of their own
    // type; one whose handle is still null is not a value.
    int is_struct = 0;
    if (fn_is_instance_has_host_markattr(value, &is_struct) && fn_clr_handle_of(value) != nullptr) {
        out->m_code = is_struct + 1;
        out->m_payload = fn_clr_handle_of(value);
        return 1;
    }
    PyErr_SetString(PyExc_TypeError, "unknown variant type");
    return 0;
}

int fn_py_unknown_to_clr_unknown(PyObject* wrapper, void** out) {
    *out = fn_clr_handle_of(wrapper);
    return 1;
}
