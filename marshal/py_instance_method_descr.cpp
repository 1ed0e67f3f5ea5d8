#include "py_instance_method_descr.h"

#include "py_cmethod_type.h"

namespace {

PyShInstanceMethodDescrObject* as_descr(PyObject* object) {
    return reinterpret_cast<PyShInstanceMethodDescrObject*>(object);
}

void descr_dealloc(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Py_XDECREF(as_descr(object)->m_owner);
    PyObject_GC_Del(object);
}

int descr_traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(as_descr(object)->m_owner);
    return 0;
}

PyObject* descr_repr(PyObject* object) {
    PyShInstanceMethodDescrObject* self = as_descr(object);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", self->m_def->ml_name, self->m_owner->tp_name);
}

// Through the class: a new unbound method object; through an instance: a new bound one.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShInstanceMethodDescrObject* self = as_descr(object);
    if (instance == nullptr) {
        if (!fn_py_descr_require_type(self->m_def->ml_name, type))
            return nullptr;
        return PyShCMethod_New(self->m_owner, self->m_def, nullptr);
    }
    if (!fn_py_descr_check_instance(self->m_def->ml_name, self->m_owner, instance))
        return nullptr;
    return PyShCMethod_New(self->m_owner, self->m_def, instance);
}

PyObject* descr_doc(PyObject* object, void*) { return fn_py_descr_doc(as_descr(object)->m_def->ml_doc); }

PyGetSetDef g_getset[] = {
    {const_cast<char*>("__doc__"), descr_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._InstanceMethodDescrType";
    type.tp_basicsize = sizeof(PyShInstanceMethodDescrObject);
    type.tp_dealloc = descr_dealloc;
    type.tp_repr = descr_repr;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = descr_traverse;
    type.tp_getset = g_getset;
    type.tp_descr_get = descr_get;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_InstanceMethodDescr = make_type();

PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* def) {
    if (!fn_py_descr_ready(&wrpPye_tyds_FFFFFFFF_InstanceMethodDescr))
        return nullptr;
    auto* self = PyObject_GC_New(PyShInstanceMethodDescrObject, &wrpPye_tyds_FFFFFFFF_InstanceMethodDescr);
    if (self == nullptr)
        return nullptr;
    Py_INCREF(owner);
    self->m_owner = owner;
    self->m_def = def;
    PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
    return reinterpret_cast<PyObject*>(self);
}
