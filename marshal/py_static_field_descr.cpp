#include "py_static_field_descr.h"

#include "py_cmethod_type.h"

namespace {

PyShFieldDescrObject* as_descr(PyObject* object) { return reinterpret_cast<PyShFieldDescrObject*>(object); }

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
    PyShFieldDescrObject* self = as_descr(object);
    return PyUnicode_FromFormat("<attribute '%s' of '%s' objects>", self->m_def->name, self->m_owner->tp_name);
}

// The getter is called with no instance, whether the attribute is read through the class or through
// an instance; a direct call with an instance and no type takes the instance's type.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShFieldDescrObject* self = as_descr(object);
    if (type == nullptr && instance != nullptr)
        type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
    if (!fn_py_descr_require_type(self->m_def->name, type))
        return nullptr;
    return self->m_def->get(nullptr, self->m_def->closure);
}

PyObject* descr_doc(PyObject* object, void*) { return fn_py_descr_doc(as_descr(object)->m_def->doc); }

PyGetSetDef g_getset[] = {
    {const_cast<char*>("__doc__"), descr_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._FieldDescrType";
    type.tp_basicsize = sizeof(PyShFieldDescrObject);
    type.tp_dealloc = descr_dealloc;
    type.tp_repr = descr_repr;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = descr_traverse;
    type.tp_getset = g_getset;
    type.tp_descr_get = descr_get;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_FieldDescr = make_type();

PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def) {
    if (!fn_py_descr_ready(&wrpPye_tyds_FFFFFFFF_FieldDescr))
        return nullptr;
    PyShFieldDescrObject* self = PyObject_GC_New(PyShFieldDescrObject, &wrpPye_tyds_FFFFFFFF_FieldDescr);
    if (self == nullptr)
        return nullptr;
    Py_INCREF(owner);
    self->m_owner = owner;
    self->m_def = def;
    PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
    return reinterpret_cast<PyObject*>(self);
}
