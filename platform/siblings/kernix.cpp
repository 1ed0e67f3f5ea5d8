// orvane.kernix: the package's version pair and the cast result of the CLR cast built-ins.

#include <Python.h>

#include "sibling_common.h"

namespace {

const char kPackage[] = "orvane.kernix";

// Outcome of a CLR cast: the built-in's status and the cast value (null for none).
struct CastResultObject {
    // clang-format off
    PyObject_HEAD
    int status;
    // clang-format on
    PyObject* value;
};

PyTypeObject g_cast_result_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

CastResultObject* as_result(PyObject* self) { return reinterpret_cast<CastResultObject*>(self); }

// Slot 0 of the C API: a new cast result keeping its own reference to `value`.
PyObject* cast_result_new(int status, PyObject* value) {
    PyObject* object = PyType_GenericAlloc(&g_cast_result_type, 0);
    if (object == nullptr)
        return nullptr;
    as_result(object)->status = status;
    Py_XINCREF(value);
    as_result(object)->value = value;
    return object;
}

int cast_result_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(as_result(self)->value);
    return 0;
}

int cast_result_clear(PyObject* self) {
    Py_CLEAR(as_result(self)->value);
    return 0;
}

void cast_result_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    cast_result_clear(self);
    Py_TYPE(self)->tp_free(self);
}

PyObject* cast_result_repr(PyObject* self) {
    PyObject* value = as_result(self)->value;
    return PyUnicode_FromFormat("<%s status=%d value=%R>", Py_TYPE(self)->tp_name, as_result(self)->status,
                                value != nullptr ? value : Py_None);
}

int cast_result_bool(PyObject* self) { return as_result(self)->status != 0; }

PyObject* get_status(PyObject* self, void*) { return PyLong_FromLong(as_result(self)->status); }

PyObject* get_value(PyObject* self, void*) {
    PyObject* value = as_result(self)->value;
    if (value == nullptr)
        value = Py_None;
    Py_INCREF(value);
    return value;
}

PyGetSetDef g_cast_result_getset[] = {
    {const_cast<char*>("status"), get_status, nullptr,
     const_cast<char*>("Status of the CLR cast; 0 when the object could not be cast."), nullptr},
    {const_cast<char*>("value"), get_value, nullptr, const_cast<char*>("The cast object, or None."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyNumberMethods g_cast_result_number = {};

void* g_capi[] = {reinterpret_cast<void*>(cast_result_new)};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kPackage, "Core types shared by the orvane packages.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_kernix() {
    if (sibling::import_refused(kPackage))
        return nullptr;
    g_cast_result_number.nb_bool = cast_result_bool;
    g_cast_result_type.tp_name = "orvane.kernix.CastResult";
    g_cast_result_type.tp_doc =
        "Result of a CLR cast: its status and the cast object.\n\n"
        "True when the cast succeeded (a nonzero status).";
    g_cast_result_type.tp_basicsize = sizeof(CastResultObject);
    g_cast_result_type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    g_cast_result_type.tp_dealloc = cast_result_dealloc;
    g_cast_result_type.tp_traverse = cast_result_traverse;
    g_cast_result_type.tp_clear = cast_result_clear;
    g_cast_result_type.tp_repr = cast_result_repr;
    g_cast_result_type.tp_as_number = &g_cast_result_number;
    g_cast_result_type.tp_getset = g_cast_result_getset;

    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr)
        return nullptr;
    if (sibling::add_version_attributes(module, kPackage, "23.2.0.0", "22.6.0.0") < 0 ||
        sibling::add_type(module, &g_cast_result_type) < 0 ||
        sibling::add_capsule(module, "orvane.kernix._C_APIF", g_capi) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
