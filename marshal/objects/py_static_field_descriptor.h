#pragma once
// The static-field descriptor "orvane.tabrix._FieldDescrType": a class-level read-only property whose
// getter is called with no instance, through the class and through instances alike.

#include <Python.h>

struct PyShFieldDescrObject {
    // clang-format off
    PyObject_HEAD
    PyTypeObject* m_owner;  // owned
    // clang-format on
    PyGetSetDef* m_def;  // not owned (static data); its setter is never called
};

// Readied and added to the root module by its init (as "_FieldDescrType").
extern PyTypeObject wrpPye_tyds_FFFFFFFF_FieldDescr;

// A new descriptor of `def` for `owner`, or NULL with the error set.
PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def);
