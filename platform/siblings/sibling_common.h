#pragma once
// What the sibling packages share: their version type and attributes, capsules, the objects that
// hold a CLR handle, and the test controls that change them.

#include <Python.h>

#include <cstdint>

namespace sibling {

// Instance layout of the version type: the same in every package of the family, which read each
// other's version objects by it.
struct VersionObject {
    // clang-format off
    PyObject_HEAD
    int32_t major;
    // clang-format on
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view;
};

// Adds `_ModuleVersionType`, `VERSION` and `_BACKWARD_COMPATIBILITY_THRESHOLD` of `package` to its
// module, changed as the test controls say. 0, or -1 with an error set.
int add_version_attributes(PyObject* module, const char* package, const char* version, const char* threshold);

// True, with ImportError set, when the test controls refuse the import of `package`.
bool import_refused(const char* package);

// Adds the capsule `name` ("<package>.<attribute>") over `table` as the attribute, unless the test
// controls remove it. 0, or -1 with an error set.
int add_capsule(PyObject* module, const char* name, void** table);

// Readies `type` and adds it to `module` under the part of its name after the last dot.
int add_type(PyObject* module, PyTypeObject* type);

// An object that stands for a CLR object: the header and the CLR handle it holds.
struct HandleObject {
    // clang-format off
    PyObject_HEAD
    void* handle;
    // clang-format on
};

// Fills a handle type: not callable from Python nor subclassable, compared and hashed by handle.
void init_handle_type(PyTypeObject* type, const char* name, const char* doc, PyTypeObject* base = nullptr);

// The part of a type's name after the last dot.
const char* short_name(const PyTypeObject* type);

// Converters of a handle type T, as the package's C API offers them.
// To CLR: nonzero with the handle (lent, still held by the object); 0 with TypeError set.
template <PyTypeObject* T>
int handle_to_clr(PyObject* object, void** out) {
    if (PyObject_TypeCheck(object, T)) {
        *out = reinterpret_cast<HandleObject*>(object)->handle;
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build %s from '%s'", short_name(T), Py_TYPE(object)->tp_name);
    return 0;
}

// Transfer to CLR: as handle_to_clr, but 0 without an error for any other object.
template <PyTypeObject* T>
int handle_transfer_to_clr(PyObject* object, void** out) {
    if (!PyObject_TypeCheck(object, T))
        return 0;
    *out = reinterpret_cast<HandleObject*>(object)->handle;
    return 1;
}

// From CLR: a new object owning the handle, None for a null handle, or null with an error set.
template <PyTypeObject* T>
PyObject* handle_to_py(void* handle) {
    if (handle == nullptr)
        Py_RETURN_NONE;
    PyObject* object = T->tp_alloc(T, 0);
    if (object != nullptr)
        reinterpret_cast<HandleObject*>(object)->handle = handle;
    return object;
}

}  // namespace sibling
