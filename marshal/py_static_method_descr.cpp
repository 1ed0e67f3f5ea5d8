#include "py_static_method_descr.h"

namespace {

PyShStaticMethodDescrObject* as_descr(PyObject* object) {
    return reinterpret_cast<PyShStaticMethodDescrObject*>(object);
}

void descr_dealloc(PyObject* object) {
    PyShStaticMethodDescrObject* self = as_descr(object);
    PyObject_GC_UnTrack(object);
    Py_XDECREF(self->m_owner);
    Py_XDECREF(self->m_method);
    PyObject_GC_Del(object);
}

int descr_traverse(PyObject* object, visitproc visit, void* arg) {
    PyShStaticMethodDescrObject* self = as_descr(object);
    Py_VISIT(self->m_owner);
    Py_VISIT(self->m_method);
    return 0;
}

PyObject* descr_repr(PyObject* object) {
    PyShStaticMethodDescrObject* self = as_descr(object);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", self->m_def->ml_name, self->m_owner->tp_name);
}

// The one method object, through the class and through instances.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShStaticMethodDescrObject* self = as_descr(object);
    if (type == nullptr && instance != nullptr)
        type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
    if (!fn_py_descr_require_type(self->m_def->ml_name, type))
        return nullptr;
    Py_INCREF(self->m_method);
    return reinterpret_cast<PyObject*>(self->m_method);
}

PyObject* descr_doc(PyObject* object, void*) { return fn_py_descr_doc(as_descr(object)->m_def->ml_doc); }

PyGetSetDef g_getset[] = {
    {const_cast<char*>("__doc__"), descr_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._StaticMethodDescrType";
    type.tp_basicsize = sizeof(PyShStaticMethodDescrObject);
    type.tp_dealloc = descr_dealloc;
    type.tp_repr = descr_repr;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = descr_traverse;
    type.tp_getset = g_getset;
    type.tp_descr_get = descr_get;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_StaticMethodDescr = make_type();

PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* def) {
    if (!fn_py_descr_ready(&wrpPye_tyds_FFFFFFFF_StaticMethodDescr))
        return nullptr;
    PyObject* method = PyShCMethod_New(owner, def, nullptr);
    if (method == nullptr)
        return nullptr;
    auto* self = PyObject_GC_New(PyShStaticMethodDescrObject, &wrpPye_tyds_FFFFFFFF_StaticMethodDescr);
    if (self == nullptr) {
        Py_DECREF(method);
        return nullptr;
    }
    Py_INCREF(owner);
    self->m_owner = owner;
    self->m_def = def;
    self->m_method = reinterpret_cast<PyShCMethodObject*>(method);
    PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
    return reinterpret_cast<PyObject*>(self);
}
