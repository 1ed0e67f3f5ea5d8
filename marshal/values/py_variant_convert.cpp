#include "py_variant_convert.h"

#include <datetime.h>

#include "py_clr_object.h"
#include "py_date_convert.h"
#include "py_decimal_convert.h"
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

}  // namespace

int fn_conv_py_variant_to_clr_variant(PyObject* value, void* target) {
    VariantArg* out = static_cast<VariantArg*>(target);
    out->m_payload = value;
    PyTypeObject* type = Py_TYPE(value);
    int32_t code = -1;
    if (value == Py_None)
        code = VAR_NONE;
    else if (type == &PyBool_Type)
        code = VAR_BOOL;
    else if (PyLong_Check(value))
        code = VAR_INT;
    else if (PyFloat_Check(value))
        code = VAR_FLOAT;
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
