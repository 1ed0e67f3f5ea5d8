// Kept apart from the sibling imports so that the value conversions can link it alone.
#include <cstring>

#include "py_exception_chaining.h"
#include "py_fetch_stamp.h"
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
// `from_dict` tells which way it was read.
PyObject* module_attribute(PyObject* module, PyObject* name, bool* from_dict = nullptr) {
    if (from_dict != nullptr)
        *from_dict = false;
    if (PyModule_CheckExact(module) && PyUnicode_GET_LENGTH(name) > 0 && PyUnicode_READ_CHAR(name, 0) != '_') {
        PyObject* dict = PyModule_GetDict(module);
        PyObject* value = dict != nullptr ? PyDict_GetItemWithError(dict, name) : nullptr;
        if (value != nullptr) {
            Py_INCREF(value);
            if (from_dict != nullptr)
                *from_dict = true;
            return value;
        }
        PyErr_Clear();
    }
    return PyObject_GetAttr(module, name);
}

#if PY_VERSION_HEX < 0x030C0000
#define PYSH_KEEP_FETCHED 1

// A dict's version tag changes on every mutation of it. An attribute read from a plain module's dict,
// with that module the entry of sys.modules, is what a fresh read gives while the same two dicts keep
// their tags.
uint64_t version_tag(PyObject* dict) { return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag; }

// sys.modules and its tag before a fetch; `modules` null when it is no exact dict.
struct ModulesState {
    PyObject* modules;
    uint64_t tag;
};

ModulesState modules_state() {
    PyObject* modules = PyImport_GetModuleDict();
    if (modules == nullptr || !PyDict_CheckExact(modules))
        return ModulesState{nullptr, 0};
    return ModulesState{modules, version_tag(modules)};
}

// A fetched attribute and what it was read from; all references strong.
struct FetchedAttribute {
    const PyShModuleRef* ref;
    PyObject* attribute;
    PyObject* modules;
    uint64_t modules_tag;
    PyObject* module;
    PyObject* dict;
    uint64_t dict_tag;
    PyObject* value;
};
FetchedAttribute g_fetched[16];
size_t g_fetched_count = 0;

FetchedAttribute* fetched_entry(const PyShModuleRef& ref, PyObject* attribute) {
    for (size_t i = 0; i < g_fetched_count; ++i)
        if (g_fetched[i].ref == &ref && g_fetched[i].attribute == attribute)
            return &g_fetched[i];
    return nullptr;
}

// New reference to the attribute kept for `ref` when it is still what a fresh read gives; otherwise
// null with no error set.
PyObject* current_attribute(const PyShModuleRef& ref, PyObject* attribute) {
    const FetchedAttribute* entry = fetched_entry(ref, attribute);
    if (entry == nullptr)
        return nullptr;
    PyObject* modules = PyImport_GetModuleDict();
    if (modules != entry->modules || version_tag(modules) != entry->modules_tag || ref.module != entry->module ||
        !PyModule_CheckExact(entry->module) || PyModule_GetDict(entry->module) != entry->dict ||
        version_tag(entry->dict) != entry->dict_tag)
        return nullptr;
    Py_INCREF(entry->value);
    return entry->value;
}

// Keeps `value`, read from the dict of `module` when neither sys.modules (`before` the fetch) nor
// that dict (`dict_tag` before the read) changed meanwhile and `module` is the entry kept for `ref`.
void keep_attribute(const PyShModuleRef& ref, PyObject* attribute, const ModulesState& before, PyObject* module,
                    uint64_t dict_tag, PyObject* value) {
    if (before.modules == nullptr || PyImport_GetModuleDict() != before.modules ||
        version_tag(before.modules) != before.tag || module != ref.module || !PyModule_CheckExact(module))
        return;
    PyObject* dict = PyModule_GetDict(module);
    if (dict == nullptr || version_tag(dict) != dict_tag)
        return;
    FetchedAttribute* entry = fetched_entry(ref, attribute);
    if (entry == nullptr) {
        if (g_fetched_count == sizeof g_fetched / sizeof g_fetched[0])
            return;
        entry = &g_fetched[g_fetched_count++];
        *entry = FetchedAttribute{&ref, attribute, nullptr, 0, nullptr, nullptr, 0, nullptr};
        Py_INCREF(attribute);
    }
    Py_INCREF(before.modules);
    Py_INCREF(module);
    Py_INCREF(dict);
    Py_INCREF(value);
    Py_XSETREF(entry->modules, before.modules);
    Py_XSETREF(entry->module, module);
    Py_XSETREF(entry->dict, dict);
    Py_XSETREF(entry->value, value);
    entry->modules_tag = before.tag;
    entry->dict_tag = dict_tag;
}

// The tag of `module`'s dict when it is a plain module, else 0 (nothing is kept then).
uint64_t module_dict_tag(PyObject* module) {
    PyObject* dict = PyModule_CheckExact(module) ? PyModule_GetDict(module) : nullptr;
    return dict != nullptr ? version_tag(dict) : 0;
}

#endif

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
#ifdef PYSH_KEEP_FETCHED
    if (ref != nullptr) {
        PyObject* kept = current_attribute(*ref, attribute);
        if (kept != nullptr)
            return kept;
    }
    const ModulesState before = modules_state();
#endif
    PyObject* imported = ref != nullptr ? loaded_module(*ref) : nullptr;
    const bool loaded = imported != nullptr;
    if (imported == nullptr)
        imported = PyImport_ImportModule(module);
    if (imported == nullptr) {
        PyShlErr_UnableToImportModule(module);
        return nullptr;
    }
    bool from_dict = false;
#ifdef PYSH_KEEP_FETCHED
    const uint64_t dict_tag = module_dict_tag(imported);
#endif
    PyObject* value = module_attribute(imported, attribute, &from_dict);
#ifdef PYSH_KEEP_FETCHED
    if (value != nullptr && loaded && from_dict)
        keep_attribute(*ref, attribute, before, imported, dict_tag, value);
#else
    (void)loaded;
#endif
    Py_DECREF(imported);
    if (value == nullptr)
        PyShlErr_UnableToImportType(attribute, module);
    return value;
}

// The pointer of `object` when it is the capsule `name`; null with no error set otherwise.
void* capsule_pointer(PyObject* object, const char* name) {
    void* pointer = object != nullptr && PyCapsule_CheckExact(object) ? PyCapsule_GetPointer(object, name) : nullptr;
    if (pointer == nullptr)
        PyErr_Clear();
    return pointer;
}

}  // namespace

PyObject* PyShImport_ImportType(const char* module, PyObject* attribute) {
    return import_type(known(module), module, attribute);
}

PyObject* PyShImport_ImportTypeFrom(PyShModuleRef& module, PyObject* attribute) {
    return import_type(&module, module.name.text, attribute);
}

void* PyShImport_ImportCapsuleFrom(PyShCapsuleRef& capsule) {
    PyObject* attribute = interned(capsule.attribute);
    if (attribute == nullptr) {
        PyErr_Clear();
        return PyCapsule_Import(capsule.name, 0);
    }
#ifdef PYSH_KEEP_FETCHED
    PyObject* kept = current_attribute(capsule.module, attribute);
    if (kept != nullptr) {
        void* pointer = capsule_pointer(kept, capsule.name);
        Py_DECREF(kept);
        return pointer != nullptr ? pointer : PyCapsule_Import(capsule.name, 0);
    }
    const ModulesState before = modules_state();
#endif
    PyObject* found = loaded_module(capsule.module);
    if (found != nullptr) {
        bool from_dict = false;
#ifdef PYSH_KEEP_FETCHED
        const uint64_t dict_tag = module_dict_tag(found);
#endif
        PyObject* object = module_attribute(found, attribute, &from_dict);
        void* pointer = capsule_pointer(object, capsule.name);
#ifdef PYSH_KEEP_FETCHED
        if (pointer != nullptr && from_dict)
            keep_attribute(capsule.module, attribute, before, found, dict_tag, object);
#endif
        Py_DECREF(found);
        Py_XDECREF(object);
        if (pointer != nullptr)
            return pointer;
    }
    return PyCapsule_Import(capsule.name, 0);
}

bool PyShImport_TakeStamp(PyShFetchStamp& stamp, const PyShStampedRead* reads, size_t count, PyObject** values) {
    stamp = PyShFetchStamp{};
#ifdef PYSH_KEEP_FETCHED
    // Every read is a plain dict lookup, but a key of sys.modules or of a module's dict that is no
    // str may run code on comparison: the tags taken before and after must agree.
    PyShFetchStamp taken;
    const ModulesState before = modules_state();
    if (before.modules == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        PyShModuleRef* ref = reads[i].module;
        PyObject* attribute = reads[i].attribute;
        PyObject* module = ref->module;
        if (module == nullptr || ref->name.name == nullptr || attribute == nullptr || !PyModule_CheckExact(module) ||
            PyUnicode_GET_LENGTH(attribute) == 0 || PyUnicode_READ_CHAR(attribute, 0) == '_' ||
            PyDict_GetItemWithError(before.modules, ref->name.name) != module)
            break;
        PyObject* dict = PyModule_GetDict(module);
        const uint64_t dict_tag = dict != nullptr ? version_tag(dict) : 0;
        values[i] = dict != nullptr ? PyDict_GetItemWithError(dict, attribute) : nullptr;
        if (values[i] == nullptr || version_tag(dict) != dict_tag)
            break;
        size_t at = 0;
        while (at < taken.count && taken.sources[at].ref != ref)
            ++at;
        if (at == taken.count) {
            if (at == PyShFetchStamp::kMaxModules)
                break;
            taken.sources[taken.count++] = PyShFetchStamp::Source{ref, module, dict, dict_tag};
        } else if (taken.sources[at].dict_tag != dict_tag) {
            break;
        }
        if (i + 1 == count) {
            taken.modules = before.modules;
            taken.modules_tag = before.tag;
            if (PyShImport_StampIsCurrent(taken)) {
                stamp = taken;
                return true;
            }
        }
    }
    PyErr_Clear();
#else
    (void)reads;
    (void)count;
    (void)values;
#endif
    return false;
}

int PyShObject_IsInstance(PyObject* value, PyObject* cls) {
    // A plain class has no __instancecheck__ of its metaclass; the exact built-in types below have a
    // __class__ that is their type, so the subtype test is the whole answer.
    if (Py_TYPE(cls) == &PyType_Type) {
        PyTypeObject* type = Py_TYPE(value);
        if (type == &PyUnicode_Type || type == &PyBytes_Type || type == &PyList_Type || type == &PyTuple_Type ||
            type == &PyLong_Type || type == &PyFloat_Type || type == &PyBool_Type || value == Py_None)
            return PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(cls));
    }
    return PyObject_IsInstance(value, cls);
}
