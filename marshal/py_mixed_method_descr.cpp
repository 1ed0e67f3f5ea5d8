#include "py_mixed_method_descr.h"

namespace {

PyShMixMethodDescrObject* as_descr(PyObject* object) { return reinterpret_cast<PyShMixMethodDescrObject*>(object); }

void descr_dealloc(PyObject* object) {
    PyShMixMethodDescrObject* self = as_descr(object);
    PyObject_GC_UnTrack(object);
    Py_XDECREF(self->m_owner);
    Py_XDECREF(self->m_static_method);
    PyObject_GC_Del(object);
}

int descr_traverse(PyObject* object, visitproc visit, void* arg) {
    PyShMixMethodDescrObject* self = as_descr(object);
    Py_VISIT(self->m_owner);
    Py_VISIT(self->m_static_method);
    return 0;
}

PyObject* descr_repr(PyObject* object) {
    PyShMixMethodDescrObject* self = as_descr(object);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", self->m_instance_def->ml_name,
                                self->m_owner->tp_name);
}

// Through the class: the static method object; through an instance: a new method object bound to it.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShMixMethodDescrObject* self = as_descr(object);
    const char* name = self->m_instance_def->ml_name;
    if (instance == nullptr) {
        if (!fn_py_descr_require_type(name, type))
            return nullptr;
        Py_INCREF(self->m_static_method);
        return reinterpret_cast<PyObject*>(self->m_static_method);
    }
    if (!fn_py_descr_check_instance(name, self->m_owner, instance))
        return nullptr;
    return PyShCMethod_New(self->m_owner, self->m_instance_def, instance);
}

PyObject* descr_doc(PyObject* object, void*) { return fn_py_descr_doc(as_descr(object)->m_instance_def->ml_doc); }

PyGetSetDef g_getset[] = {
    {const_cast<char*>("__doc__"), descr_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._MixMethodDescrType";
    type.tp_basicsize = sizeof(PyShMixMethodDescrObject);
    type.tp_dealloc = descr_dealloc;
    type.tp_repr = descr_repr;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = descr_traverse;
    type.tp_getset = g_getset;
    type.tp_descr_get = descr_get;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_MixMethodDescr = make_type();

PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def) {
    if (!fn_py_descr_ready(&wrpPye_tyds_FFFFFFFF_MixMethodDescr))
        return nullptr;
    PyObject* method = PyShCMethod_New(owner, static_def, nullptr);
    if (method == nullptr)
        return nullptr;
    auto* self = PyObject_GC_New(PyShMixMethodDescrObject, &wrpPye_tyds_FFFFFFFF_MixMethodDescr);
    if (self == nullptr) {
        Py_DECREF(method);
        return nullptr;
    }
    Py_INCREF(owner);
    self->m_owner = owner;
    self->m_static_method = reinterpret_cast<PyShCMethodObject*>(method);
    self->m_instance_def = instance_def;
    PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
    return reinterpret_cast<PyObject*>(self);
}
