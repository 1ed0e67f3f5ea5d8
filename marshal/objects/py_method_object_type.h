#pragma once
// The method object "orvane.tabrix._MethodObjectType": a PyMethodDef of the generated code bound to
// an instance, or not bound, called with the calling convention of its definition. Made by the
// descriptors of py_instance_method_descriptor.h, py_static_method_descriptor.h and py_mixed_method_descriptor.h.

#include <Python.h>

struct PyShCMethodObject;
using PyShCMethodCall = PyObject* (*)(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);

struct PyShCMethodObject {
    // clang-format off
    PyObject_HEAD
    PyMethodDef* m_def;        // not owned (static data)
    // clang-format on
    PyObject* m_instance;  // owned; null: not bound
    PyObject* m_weakreflist;
    PyTypeObject* m_owner;   // owned
    PyShCMethodCall m_call;  // one of the six forms below, chosen at creation
};

// "orvane.tabrix._MethodObjectType"; readied on the first PyShCMethod_New, added to no module.
extern PyTypeObject wrpPye_tyds_FFFFFFFF_MethodObject;

// A new method object for `def` of `owner`, bound to `instance` when it is not null (new references to
// owner and instance). The form is chosen from the flags (METH_NOARGS, then METH_O, else arguments):
// linked when an instance is given or the flags hold METH_STATIC, unbound otherwise. NULL on failure.
PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* def, PyObject* instance);

// The call slot, and the six forms it forwards to.
PyObject* wrpPye_tybm_tp_call(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_no_args_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_o_arg_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_with_args_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_no_args_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_o_arg_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_tybm_tp_call_with_args_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs);

// Shared by the descriptor types: "__doc__" of a definition's doc (None when null or empty), the
// requirement that the owner argument of a descriptor get is a type, and the instance test.
PyObject* fn_py_descr_doc(const char* doc);
bool fn_py_descr_require_type(const char* name, PyObject* type);
bool fn_py_descr_check_instance(const char* name, PyTypeObject* owner, PyObject* instance);
// Readies `type` when it is not ready yet; false with the error set.
bool fn_py_descr_ready(PyTypeObject* type);
