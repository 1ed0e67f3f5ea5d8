/*
 * Converts between uuid.UUID objects and the 16 bytes of a Guid. Both reading paths end in
 * copy_bytes_le, but only the converter tests the object's type first; both writing paths end in
 * one constructor call. The class is looked up through one shared module reference.
 */
#include "py_uuid_convert.h"

#include <cstring>

#include "py_intern_id.h"
#include "py_siblings.h"

namespace {

const Py_ssize_t k_guid_size = 16;

PyShModuleRef g_uuid_module = {{"uuid", nullptr}, nullptr};

// Copies bytes_le into `out`; false with TypeError when it is not a 16-byte bytes object.
bool copy_bytes_le(PyObject* object, uint8_t* out) {
    PyObject* bytes = PyObject_GetAttr(object, PyWrpIdUuid_BytesLe);
    if (bytes == nullptr)
        return false;
    // The size is tested before the copy, as memcpy reads 16 bytes whatever the object holds.
    const bool ok = PyBytes_Check(bytes) && PyBytes_GET_SIZE(bytes) == k_guid_size;
    if (ok)
        std::memcpy(out, PyBytes_AS_STRING(bytes), k_guid_size);
    else
        PyErr_Format(PyExc_TypeError, "can't build Guid from '%s': bytes_le must give 16 bytes, not '%s'",
                     Py_TYPE(object)->tp_name, Py_TYPE(bytes)->tp_name);
    Py_DECREF(bytes);
    return ok;
}

}  // namespace

PyObject* fn_import_py_uuid_type() {
    return PyShImport_ImportTypeFrom(g_uuid_module, PyWrpIdTypeName_Uuid);
}

PyShModuleRef& fn_py_uuid_module() { return g_uuid_module; }

int fn_conv_py_uuid_to_clr_guid(PyObject* object, void* target) {
    PyObject* uuid_type = fn_import_py_uuid_type();
    if (uuid_type == nullptr)
        return 0;
    const int is_uuid = PyShObject_IsInstance(object, uuid_type);
    Py_DECREF(uuid_type);
    // A failed test, unlike a plain no, already has its exception set.
    if (is_uuid < 0)
        return 0;
    if (is_uuid == 0) {
        PyErr_Format(PyExc_TypeError, "can't build Guid from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return copy_bytes_le(object, static_cast<uint8_t*>(target)) ? 1 : 0;
}

PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t* bytes) {
    PyObject* uuid_type = fn_import_py_uuid_type();
    if (uuid_type == nullptr)
        return nullptr;
    PyObject* result = nullptr;
    PyObject* value = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes), k_guid_size);
    PyObject* no_args = PyTuple_New(0);
    PyObject* keywords = PyDict_New();
    // bytes_le goes by keyword because the first positional parameter of UUID is hex. If an
    // allocation or the insert failed, the call is skipped and null is returned with that error
    // pending.
    if (value != nullptr && no_args != nullptr && keywords != nullptr &&
        PyDict_SetItem(keywords, PyWrpIdUuid_BytesLe, value) == 0)
        result = PyObject_Call(uuid_type, no_args, keywords);
    Py_XDECREF(keywords);
    Py_XDECREF(no_args);
    Py_XDECREF(value);
    Py_DECREF(uuid_type);
    return result;
}

void fn_read_py_guid(PyObject* object, uint8_t* out) {
    // A failed attribute read ends here too, so the pending exception need not be a TypeError.
    if (!copy_bytes_le(object, out))
        std::memset(out, 0, k_guid_size);
}

PyObject* fn_write_py_guid(const uint8_t* bytes) {
    return fn_conv_clr_guid_to_py_uuid(bytes);
}
