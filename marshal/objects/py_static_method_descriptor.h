#pragma once
// The static-method descriptor "orvane.tabrix._StaticMethodDescrType": the same method object
// (built once, not bound) through the class and through instances.

#include <Python.h>

#include "py_method_object_type.h"

struct PyShStaticMethodDescrObject {
    // clang-format off
    PyObject_HEAD
    PyTypeObject* m_owner;         // owned
    // clang-format on
    PyMethodDef* m_def;           // not owned
    PyShCMethodObject* m_method;  // owned: PyShCMethod_New(owner, def, NULL)
};

// Readied on the first PyShDescr_NewStaticMethod, added to no module.
extern PyTypeObject wrpPye_tyds_FFFFFFFF_StaticMethodDescr;

PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* def);
