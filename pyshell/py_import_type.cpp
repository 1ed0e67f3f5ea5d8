// Kept apart from the sibling imports so that the value conversions can link it alone.
#include <cstring>

#include "py_exception_chaining.h"
#include "py_siblings.h"

namespace {

// Interned names of the modules and attributes asked for by text. A handful: the value conversions
// ask for the same few on every call. Held for the life of the process, like the interned ids.
PyObject* g_names[16];
size_t g_name_count = 0;

// New reference to the interned str `text`; null with the error set.
PyObject* name_of(const char* text) {
    for (size_t i = 0; i < g_name_count; ++i) {
        const char* known = PyUnicode_AsUTF8(g_names[i]);
        if (known != nullptr && std::strcmp(known, text) == 0) {
            Py_INCREF(g_names[i]);
            return g_names[i];
        }
    }
    PyObject* name = PyUnicode_InternFromString(text);
    if (name != nullptr && g_name_count < sizeof g_names / sizeof g_names[0]) {
        Py_INCREF(name);
        g_names[g_name_count++] = name;
    }
    return name;
}

PyObject* g_spec_name = nullptr;
PyObject* g_initializing_name = nullptr;

PyObject* interned(PyObject*& slot, const char* text) {
    if (slot == nullptr)
        slot = PyUnicode_InternFromString(text);
    return slot;
}

// True when `module` is still being imported (its `__spec__._initializing` is true), read as the
// import machinery reads it: a missing or unreadable flag means it is not.
bool is_initializing(PyObject* module) {
    PyObject* spec_name = interned(g_spec_name, "__spec__");
    PyObject* flag_name = interned(g_initializing_name, "_initializing");
    if (spec_name == nullptr || flag_name == nullptr)
        return true;
    PyObject* spec = PyObject_GetAttr(module, spec_name);
    int initializing = 0;
    if (spec != nullptr && spec != Py_None) {
        PyObject* flag = PyObject_GetAttr(spec, flag_name);
        if (flag != nullptr) {
            initializing = PyObject_IsTrue(flag);
            Py_DECREF(flag);
        }
    }
    Py_XDECREF(spec);
    PyErr_Clear();
    return initializing > 0;
}

// New reference to sys.modules[module] when that is a module whose import has finished; otherwise
// null with no error set, and the caller goes through the full import (which raises as it does).
PyObject* loaded_module(const char* module) {
    PyObject* name = name_of(module);
    if (name == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
#if PY_VERSION_HEX >= 0x03070000
    PyObject* found = PyImport_GetModule(name);
#else
    PyObject* found = PyDict_GetItem(PyImport_GetModuleDict(), name);
    Py_XINCREF(found);
#endif
    Py_DECREF(name);
    if (found == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (!PyModule_Check(found) || is_initializing(found)) {
        Py_DECREF(found);
        return nullptr;
    }
    return found;
}

// New reference to the module, from sys.modules when it is there, else by the full import; null with
// the import's error set.
PyObject* import_module(const char* module) {
    PyObject* found = loaded_module(module);
    return found != nullptr ? found : PyImport_ImportModule(module);
}

// The pointer of the capsule `name` ("module.attribute") when its module is already loaded; null
// with no error set otherwise (a longer path, a missing attribute or an invalid capsule included).
void* loaded_capsule_pointer(const char* name) {
    const char* dot = std::strchr(name, '.');
    char module[64];
    if (dot == nullptr || std::strchr(dot + 1, '.') != nullptr || static_cast<size_t>(dot - name) >= sizeof module)
        return nullptr;
    std::memcpy(module, name, static_cast<size_t>(dot - name));
    module[dot - name] = '\0';
    PyObject* found = loaded_module(module);
    if (found == nullptr)
        return nullptr;
    PyObject* attribute = name_of(dot + 1);
    PyObject* object = attribute != nullptr ? PyObject_GetAttr(found, attribute) : nullptr;
    Py_XDECREF(attribute);
    Py_DECREF(found);
    void* pointer = nullptr;
    if (object != nullptr && PyCapsule_IsValid(object, name))
        pointer = PyCapsule_GetPointer(object, name);
    Py_XDECREF(object);
    PyErr_Clear();
    return pointer;
}

}  // namespace

PyObject* PyShImport_ImportType(const char* module, PyObject* attribute) {
    PyObject* imported = import_module(module);
    if (imported == nullptr) {
        PyShlErr_UnableToImportModule(module);
        return nullptr;
    }
    PyObject* value = PyObject_GetAttr(imported, attribute);
    Py_DECREF(imported);
    if (value == nullptr)
        PyShlErr_UnableToImportType(attribute, module);
    return value;
}

void* PyShImport_ImportCapsule(const char* name) {
    void* pointer = loaded_capsule_pointer(name);
    return pointer != nullptr ? pointer : PyCapsule_Import(name, 0);
}
