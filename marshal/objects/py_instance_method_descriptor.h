#pragma once
// The instance-method descriptor "orvane.tabrix._InstanceMethodDescrType": read through the class it
// gives a new unbound method object, through an instance a new method object bound to it.

#include <Python.h>

struct PyShInstanceMethodDescrObject {
    // clang-format off
    PyObject_HEAD
    PyTypeObject* m_owner;  // owned
    // clang-format on
    PyMethodDef* m_def;  // not owned
};

// Readied on the first PyShDescr_NewInstanceMethod, added to no module.
extern PyTypeObject wrpPye_tyds_FFFFFFFF_InstanceMethodDescr;

PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* def);
