#include "py_version_attr.h"

#include <cstring>

namespace {

PyShVersionObject* as_version(PyObject* self) { return reinterpret_cast<PyShVersionObject*>(self); }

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

// 32-bit FNV-1a over the four numbers, each little-endian.
Py_hash_t version_hash(PyObject* self) {
    const PyShVersionObject* v = as_version(self);
    const int32_t numbers[4] = {v->major, v->minor, v->patch, v->sub};
    uint32_t hash = 2166136261u;
    for (int32_t number : numbers) {
        const uint32_t bits = static_cast<uint32_t>(number);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    }
    const Py_hash_t result = static_cast<int32_t>(hash);
    return result == -1 ? -2 : result;
}

int compare(const PyShVersionNumbers& a, const PyShVersionObject* b) {
    const int32_t left[4] = {a.major, a.minor, a.patch, a.sub};
    const int32_t right[4] = {b->major, b->minor, b->patch, b->sub};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    return 0;
}

PyObject* version_richcompare(PyObject* a, PyObject* b, int op) {
    if (Py_TYPE(a) != &wrpPye_tyds_FFFFFFFF_ModuleVersion || Py_TYPE(b) != &wrpPye_tyds_FFFFFFFF_ModuleVersion)
        Py_RETURN_NOTIMPLEMENTED;
    const PyShVersionObject* va = as_version(a);
    const int c = compare({va->major, va->minor, va->patch, va->sub}, as_version(b));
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

PyGetSetDef g_getset[] = {
    {const_cast<char*>("major"), get_major, nullptr, nullptr, nullptr},
    {const_cast<char*>("minor"), get_minor, nullptr, nullptr, nullptr},
    {const_cast<char*>("patch"), get_patch, nullptr, nullptr, nullptr},
    {const_cast<char*>("sub"), get_sub, nullptr, nullptr, nullptr},
    {const_cast<char*>("view"), get_view, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._ModuleVersionType";
    type.tp_basicsize = sizeof(PyShVersionObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = version_dealloc;
    type.tp_repr = version_repr;
    type.tp_str = version_str;
    type.tp_hash = version_hash;
    type.tp_richcompare = version_richcompare;
    type.tp_getset = g_getset;
    return type;
}

const char kTypeShortName[] = "_ModuleVersionType";

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_ModuleVersion = make_type();

PyObject* PyShVersionAttr_Create(int32_t major, int32_t minor, int32_t patch, int32_t sub, const char* text) {
    PyTypeObject* type = &wrpPye_tyds_FFFFFFFF_ModuleVersion;
    if (!(type->tp_flags & Py_TPFLAGS_READY) && PyType_Ready(type) < 0)
        return nullptr;
    PyObject* object = PyType_GenericAlloc(type, 0);
    if (object == nullptr)
        return nullptr;
    PyShVersionObject* v = as_version(object);
    v->major = major;
    v->minor = minor;
    v->patch = patch;
    v->sub = sub;
    v->view = PyUnicode_FromString(text);
    if (v->view == nullptr) {
        Py_DECREF(object);
        return nullptr;
    }
    return object;
}

int PyShVersionAttr_Compare(const PyShVersionNumbers& reference, PyObject* version) {
    return compare(reference, as_version(version));
}

PyObject* PyShVersionAttr_GetView(PyObject* version) { return as_version(version)->view; }

bool PyShVersionAttr_IsVersionObject(PyObject* object) {
    const PyTypeObject* type = Py_TYPE(object);
    if (type != &wrpPye_tyds_FFFFFFFF_ModuleVersion) {
        const char* dot = std::strrchr(type->tp_name, '.');
        const char* name = dot != nullptr ? dot + 1 : type->tp_name;
        if (std::strcmp(name, kTypeShortName) != 0 || type->tp_basicsize != sizeof(PyShVersionObject) ||
            type->tp_itemsize != 0)
            return false;
    }
    PyObject* view = as_version(object)->view;
    return view != nullptr && PyUnicode_Check(view);
}
