#pragma once
// The mixed descriptor "orvane.tabrix._MixMethodDescrType": a static method read through the class,
// an instance method read through an instance.

#include <Python.h>

#include "py_method_object_type.h"

struct PyShMixMethodDescrObject {
    // clang-format off
    PyObject_HEAD
    PyTypeObject* m_owner;               // owned
    // clang-format on
    PyShCMethodObject* m_static_method;  // owned: PyShCMethod_New(owner, static_def, NULL)
    PyMethodDef* m_instance_def;         // not owned
};

// Readied and added to the root module by its init (as "_MixMethodDescrType").
extern PyTypeObject wrpPye_tyds_FFFFFFFF_MixMethodDescr;

PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def);
