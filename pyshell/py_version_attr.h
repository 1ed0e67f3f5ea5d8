#pragma once
// The module version type `_ModuleVersionType`: a read-only four-part version with its text. The
// sibling packages define a type of the same name and instance layout and read each other's version
// objects by it, so the layout below is shared between the packages.

#include <Python.h>

#include <cstddef>
#include <cstdint>

struct PyShVersionObject {
    // clang-format off
    PyObject_HEAD
    int32_t major;
    // clang-format on
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view;  // str, owned
};

static_assert(sizeof(PyShVersionObject) == 40 && offsetof(PyShVersionObject, major) == 16 &&
                  offsetof(PyShVersionObject, sub) == 28 && offsetof(PyShVersionObject, view) == 32,
              "PyShVersionObject layout");

// Four version numbers, compared in order.
struct PyShVersionNumbers {
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
};

// "orvane.tabrix._ModuleVersionType": not callable from Python, not subclassable.
extern PyTypeObject wrpPye_tyds_FFFFFFFF_ModuleVersion;

// New version object with `view` decoded from UTF-8 `text`; null with the error set.
PyObject* PyShVersionAttr_Create(int32_t major, int32_t minor, int32_t patch, int32_t sub, const char* text);

// 1 when `reference` is greater than the numbers of `version`, 0 when equal, -1 when lower. `version`
// is read by the shared layout: test it with PyShVersionAttr_IsVersionObject first when it comes
// from another package.
int PyShVersionAttr_Compare(const PyShVersionNumbers& reference, PyObject* version);

// The `view` of a version object, borrowed.
PyObject* PyShVersionAttr_GetView(PyObject* version);

// True when `object` is a version object of the shared layout: of this module's type, or of a type
// named `_ModuleVersionType` with the same instance size and no items whose `view` is a str.
bool PyShVersionAttr_IsVersionObject(PyObject* object);
