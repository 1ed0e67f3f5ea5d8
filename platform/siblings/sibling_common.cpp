#include "sibling_common.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin_control.h"

namespace sibling {
namespace {

const char kVersion[] = "VERSION";
const char kThreshold[] = "_BACKWARD_COMPATIBILITY_THRESHOLD";

// ---- version type -------------------------------------------------------------------------------

std::string g_version_type_name;
PyTypeObject g_version_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

VersionObject* as_version(PyObject* self) { return reinterpret_cast<VersionObject*>(self); }

void version_dealloc(PyObject* self) {
    Py_XDECREF(as_version(self)->view);
    Py_TYPE(self)->tp_free(self);
}

PyObject* version_repr(PyObject* self) {
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, as_version(self)->view);
}

PyObject* version_str(PyObject* self) {
    Py_INCREF(as_version(self)->view);
    return as_version(self)->view;
}

Py_hash_t version_hash(PyObject* self) {
    const VersionObject* v = as_version(self);
    const int32_t numbers[4] = {v->major, v->minor, v->patch, v->sub};
    uint32_t hash = 2166136261u;
    for (int32_t number : numbers) {
        uint32_t bits = static_cast<uint32_t>(number);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    }
    Py_hash_t result = static_cast<int32_t>(hash);
    return result == -1 ? -2 : result;
}

int compare_numbers(const VersionObject* a, const VersionObject* b) {
    const int32_t left[4] = {a->major, a->minor, a->patch, a->sub};
    const int32_t right[4] = {b->major, b->minor, b->patch, b->sub};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

PyObject* version_richcompare(PyObject* a, PyObject* b, int op) {
    if (Py_TYPE(a) != &g_version_type || Py_TYPE(b) != &g_version_type)
        Py_RETURN_NOTIMPLEMENTED;
    int c = compare_numbers(as_version(a), as_version(b));
    bool result;
    switch (op) {
    case Py_LT: result = c < 0; break;
    case Py_LE: result = c <= 0; break;
    case Py_EQ: result = c == 0; break;
    case Py_NE: result = c != 0; break;
    case Py_GT: result = c > 0; break;
    case Py_GE: result = c >= 0; break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(result);
}

PyObject* get_major(PyObject* self, void*) { return PyLong_FromLong(as_version(self)->major); }
PyObject* get_minor(PyObject* self, void*) { return PyLong_FromLong(as_version(self)->minor); }
PyObject* get_patch(PyObject* self, void*) { return PyLong_FromLong(as_version(self)->patch); }
PyObject* get_sub(PyObject* self, void*) { return PyLong_FromLong(as_version(self)->sub); }
PyObject* get_view(PyObject* self, void*) { return version_str(self); }

PyGetSetDef g_version_getset[] = {
    {const_cast<char*>("major"), get_major, nullptr, nullptr, nullptr},
    {const_cast<char*>("minor"), get_minor, nullptr, nullptr, nullptr},
    {const_cast<char*>("patch"), get_patch, nullptr, nullptr, nullptr},
    {const_cast<char*>("sub"), get_sub, nullptr, nullptr, nullptr},
    {const_cast<char*>("view"), get_view, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int ready_version_type(const char* package) {
    if (g_version_type.tp_flags & Py_TPFLAGS_READY)
        return 0;
    g_version_type_name = std::string(package) + "._ModuleVersionType";
    g_version_type.tp_name = g_version_type_name.c_str();
    g_version_type.tp_basicsize = sizeof(VersionObject);
    g_version_type.tp_flags = Py_TPFLAGS_DEFAULT;
    g_version_type.tp_dealloc = version_dealloc;
    g_version_type.tp_repr = version_repr;
    g_version_type.tp_str = version_str;
    g_version_type.tp_hash = version_hash;
    g_version_type.tp_richcompare = version_richcompare;
    g_version_type.tp_getset = g_version_getset;
    return PyType_Ready(&g_version_type);
}

// "a.b.c.d", four decimal int32 numbers.
bool parse_version(const std::string& text, int32_t numbers[4]) {
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *p++ != '.')
            return false;
        if (!(*p == '-' || (*p >= '0' && *p <= '9')))
            return false;
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(p, &end, 10);
        if (errno != 0 || end == p || value < INT32_MIN || value > INT32_MAX)
            return false;
        numbers[i] = static_cast<int32_t>(value);
        p = end;
    }
    return *p == '\0';
}

PyObject* make_version(const std::string& text) {
    int32_t numbers[4];
    if (!parse_version(text, numbers)) {
        PyErr_Format(PyExc_ImportError, "'%s' is not a version text (four numbers joined by '.')", text.c_str());
        return nullptr;
    }
    PyObject* object = PyType_GenericAlloc(&g_version_type, 0);
    if (object == nullptr)
        return nullptr;
    VersionObject* v = as_version(object);
    v->major = numbers[0];
    v->minor = numbers[1];
    v->patch = numbers[2];
    v->sub = numbers[3];
    v->view = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (v->view == nullptr) {
        Py_DECREF(object);
        return nullptr;
    }
    return object;
}

// ---- a look-alike that is not of the shared layout (test controls) ----------------------------------

struct ShortVersionObject {
    // clang-format off
    PyObject_HEAD
    int32_t numbers[4];
    // clang-format on
};

PyTypeObject g_short_version_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyObject* make_short_version(const std::string& text) {
    if (!(g_short_version_type.tp_flags & Py_TPFLAGS_READY)) {
        g_short_version_type.tp_name = "standin._ModuleVersionType";
        g_short_version_type.tp_basicsize = sizeof(ShortVersionObject);
        g_short_version_type.tp_flags = Py_TPFLAGS_DEFAULT;
        if (PyType_Ready(&g_short_version_type) < 0)
            return nullptr;
    }
    PyObject* object = PyType_GenericAlloc(&g_short_version_type, 0);
    if (object != nullptr) {
        ShortVersionObject* v = reinterpret_cast<ShortVersionObject*>(object);
        if (!parse_version(text, v->numbers))
            std::memset(v->numbers, 0, sizeof v->numbers);
    }
    return object;
}

// ---- test controls ------------------------------------------------------------------------------

const standin::SiblingAttr* find_attr(const std::vector<standin::SiblingAttr>& list, const char* package,
                                      const char* attribute) {
    const standin::SiblingAttr* found = nullptr;
    for (const standin::SiblingAttr& item : list)
        if (item.package == package && item.attribute == attribute)
            found = &item;  // the last directive wins
    return found;
}

bool listed(const std::vector<std::string>& list, const char* name) {
    for (const std::string& item : list)
        if (item == name)
            return true;
    return false;
}

int add_version_attribute(PyObject* module, const char* package, const char* attribute, const char* text) {
    const standin::Control& control = standin::control();
    if (find_attr(control.sibling_missing_attrs, package, attribute) != nullptr)
        return 0;
    std::string version = text;
    if (const standin::SiblingAttr* changed = find_attr(control.sibling_versions, package, attribute))
        version = changed->value;
    PyObject* value;
    if (const standin::SiblingAttr* bad = find_attr(control.sibling_bad_attrs, package, attribute)) {
        if (bad->value == "layout")
            value = make_short_version(version);
        else
            value = PyUnicode_FromString(version.c_str());
    } else {
        value = make_version(version);
    }
    if (value == nullptr)
        return -1;
    if (PyModule_AddObject(module, attribute, value) < 0) {
        Py_DECREF(value);
        return -1;
    }
    return 0;
}

// ---- handle objects -----------------------------------------------------------------------------

HandleObject* as_handle(PyObject* self) { return reinterpret_cast<HandleObject*>(self); }

// The stand-in packages never reach the runtime, so a handle stays with the runtime's own table.
void handle_dealloc(PyObject* self) { Py_TYPE(self)->tp_free(self); }

PyObject* handle_repr(PyObject* self) {
    return PyUnicode_FromFormat("<%s handle=%p>", Py_TYPE(self)->tp_name, as_handle(self)->handle);
}

Py_hash_t handle_hash(PyObject* self) {
    uintptr_t bits = reinterpret_cast<uintptr_t>(as_handle(self)->handle);
    Py_hash_t hash = static_cast<Py_hash_t>((bits >> 4) | (bits << (8 * sizeof(uintptr_t) - 4)));
    return hash == -1 ? -2 : hash;
}

PyObject* handle_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || !(PyObject_TypeCheck(b, Py_TYPE(a)) || PyObject_TypeCheck(a, Py_TYPE(b))))
        Py_RETURN_NOTIMPLEMENTED;
    bool same = as_handle(a)->handle == as_handle(b)->handle;
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

}  // namespace

int add_version_attributes(PyObject* module, const char* package, const char* version, const char* threshold) {
    if (ready_version_type(package) < 0)
        return -1;
    Py_INCREF(&g_version_type);
    if (PyModule_AddObject(module, "_ModuleVersionType", reinterpret_cast<PyObject*>(&g_version_type)) < 0) {
        Py_DECREF(&g_version_type);
        return -1;
    }
    if (add_version_attribute(module, package, kVersion, version) < 0)
        return -1;
    return add_version_attribute(module, package, kThreshold, threshold);
}

bool import_refused(const char* package) {
    if (!listed(standin::control().sibling_failed_imports, package))
        return false;
    PyErr_Format(PyExc_ImportError, "the %s package refuses to be imported (ORVANE_STANDIN_CONTROL)", package);
    return true;
}

int add_capsule(PyObject* module, const char* name, void** table) {
    if (listed(standin::control().sibling_missing_capsules, name))
        return 0;
    PyObject* capsule = PyCapsule_New(table, name, nullptr);
    if (capsule == nullptr)
        return -1;
    const char* attribute = std::strrchr(name, '.');
    if (PyModule_AddObject(module, attribute != nullptr ? attribute + 1 : name, capsule) < 0) {
        Py_DECREF(capsule);
        return -1;
    }
    return 0;
}

const char* short_name(const PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot != nullptr ? dot + 1 : type->tp_name;
}

int add_type(PyObject* module, PyTypeObject* type) {
    if (PyType_Ready(type) < 0)
        return -1;
    Py_INCREF(type);
    if (PyModule_AddObject(module, short_name(type), reinterpret_cast<PyObject*>(type)) < 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

void init_handle_type(PyTypeObject* type, const char* name, const char* doc, PyTypeObject* base) {
    type->tp_name = name;
    type->tp_doc = doc;
    type->tp_base = base;
    type->tp_basicsize = sizeof(HandleObject);
    type->tp_flags = Py_TPFLAGS_DEFAULT;
    type->tp_dealloc = handle_dealloc;
    type->tp_repr = handle_repr;
    type->tp_hash = handle_hash;
    type->tp_richcompare = handle_richcompare;
}

}  // namespace sibling
