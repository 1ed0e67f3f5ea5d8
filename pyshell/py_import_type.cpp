// Kept apart from the sibling imports so that the value conversions can link it alone.
#include <cstring>

#include "py_exception_chaining.h"
#include "py_siblings.h"

namespace {

// The interned str of `ref`, made on first use; null with the error set.
PyObject* interned(PyShNameRef& ref) {
    if (ref.name == nullptr)
        ref.name = PyUnicode_InternFromString(ref.text);
    return ref.name;
}

PyShNameRef g_spec_name = {"__spec__", nullptr};
PyShNameRef g_initializing_name = {"_initializing", nullptr};

// True when `module` is still being imported (its `__spec__._initializing` is true), read as the
// import machinery reads it: a missing or unreadable flag means it is not.
bool is_initializing(PyObject* module) {
    if (interned(g_spec_name) == nullptr || interned(g_initializing_name) == nullptr)
        return true;
    PyObject* spec = PyObject_GetAttr(module, g_spec_name.name);
    int initializing = 0;
    if (spec != nullptr && spec != Py_None) {
        PyObject* flag = PyObject_GetAttr(spec, g_initializing_name.name);
        if (flag != nullptr) {
            initializing = PyObject_IsTrue(flag);
            Py_DECREF(flag);
        }
    }
    Py_XDECREF(spec);
    PyErr_Clear();
    return initializing > 0;
}

// New reference to sys.modules[name], or null (an error may be set).
PyObject* modules_entry(PyObject* name) {
    PyObject* modules = PyImport_GetModuleDict();
#if PY_VERSION_HEX >= 0x03070000
    if (!PyDict_CheckExact(modules))
        return PyImport_GetModule(name);
#endif
    PyObject* found = PyDict_GetItemWithError(modules, name);
    Py_XINCREF(found);
    return found;
}

// New reference to sys.modules[ref's name] when that is a module whose import has finished;
// otherwise null with no error set, and the caller goes through the full import (which raises as it
// does). A module seen finished once is known by identity after that: its import does not start
// again.
PyObject* loaded_module(PyShModuleRef& ref) {
    PyObject* name = interned(ref.name);
    PyObject* found = name != nullptr ? modules_entry(name) : nullptr;
    if (found == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (found == ref.module)
        return found;
    if (!PyModule_Check(found) || is_initializing(found)) {
        Py_DECREF(found);
        return nullptr;
    }
    Py_INCREF(found);
    Py_XSETREF(ref.module, found);
    return found;
}

// New reference to the attribute `name` of `module`, or null with the error set. A plain module's
// attribute with no leading underscore is no name of the module type's own descriptors, so it is the
// entry of the module's dict when there is one; anything else is read as any attribute is.
PyObject* module_attribute(PyObject* module, PyObject* name) {
    if (PyModule_CheckExact(module) && PyUnicode_GET_LENGTH(name) > 0 && PyUnicode_READ_CHAR(name, 0) != '_') {
        PyObject* dict = PyModule_GetDict(module);
        PyObject* value = dict != nullptr ? PyDict_GetItemWithError(dict, name) : nullptr;
        if (value != nullptr) {
            Py_INCREF(value);
            return value;
        }
        PyErr_Clear();
    }
    return PyObject_GetAttr(module, name);
}

// The modules asked for by text, with their names copied: a handful (the standard and sibling
// modules the conversions and start-up read). Held for the life of the process, like the interned ids.
struct KnownModule {
    char text[48];
    PyShModuleRef ref;
};
KnownModule g_known[16];
size_t g_known_count = 0;

// The kept reference of `module`, made on first use; null when the table is full or the name long.
PyShModuleRef* known(const char* module) {
    for (size_t i = 0; i < g_known_count; ++i)
        if (std::strcmp(g_known[i].text, module) == 0)
            return &g_known[i].ref;
    const size_t length = std::strlen(module);
    if (g_known_count == sizeof g_known / sizeof g_known[0] || length >= sizeof g_known[0].text)
        return nullptr;
    KnownModule& entry = g_known[g_known_count++];
    std::memcpy(entry.text, module, length + 1);
    entry.ref = PyShModuleRef{{entry.text, nullptr}, nullptr};
    return &entry.ref;
}

PyObject* import_type(PyShModuleRef* ref, const char* module, PyObject* attribute) {
    PyObject* imported = ref != nullptr ? loaded_module(*ref) : nullptr;
    if (imported == nullptr)
        imported = PyImport_ImportModule(module);
    if (imported == nullptr) {
        PyShlErr_UnableToImportModule(module);
        return nullptr;
    }
    PyObject* value = module_attribute(imported, attribute);
    Py_DECREF(imported);
    if (value == nullptr)
        PyShlErr_UnableToImportType(attribute, module);
    return value;
}

}  // namespace

PyObject* PyShImport_ImportType(const char* module, PyObject* attribute) {
    return import_type(known(module), module, attribute);
}

PyObject* PyShImport_ImportTypeFrom(PyShModuleRef& module, PyObject* attribute) {
    return import_type(&module, module.name.text, attribute);
}

void* PyShImport_ImportCapsuleFrom(PyShCapsuleRef& capsule) {
    PyObject* found = loaded_module(capsule.module);
    if (found != nullptr) {
        PyObject* attribute = interned(capsule.attribute);
        PyObject* object = attribute != nullptr ? module_attribute(found, attribute) : nullptr;
        Py_DECREF(found);
        void* pointer = object != nullptr && PyCapsule_CheckExact(object) ? PyCapsule_GetPointer(object, capsule.name)
                                                                          : nullptr;
        Py_XDECREF(object);
        if (pointer != nullptr)
            return pointer;
        PyErr_Clear();
    }
    return PyCapsule_Import(capsule.name, 0);
}
