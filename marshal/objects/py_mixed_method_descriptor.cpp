#include "py_mixed_method_descriptor.h"

#include "py_descriptor_common.h"

namespace {

struct Traits {
    static constexpr const char* kWhat = "method";
    static const char* name(const PyShMixMethodDescrObject* d) { return d->m_instance_def->ml_name; }
    static const char* doc(const PyShMixMethodDescrObject* d) { return d->m_instance_def->ml_doc; }
    static PyObject* held(const PyShMixMethodDescrObject* d) { return reinterpret_cast<PyObject*>(d->m_static_method); }
};
using Common = descr::Common<PyShMixMethodDescrObject, Traits>;

// Through the class: the static method object; through an instance: a new method object bound to it.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShMixMethodDescrObject* self = Common::of(object);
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

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_MixMethodDescr = Common::make_type("orvane.tabrix._MixMethodDescrType", descr_get);

PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* static_def, PyMethodDef* instance_def) {
    PyObject* method = PyShCMethod_New(owner, static_def, nullptr);
    if (method == nullptr)
        return nullptr;
    return Common::create(&wrpPye_tyds_FFFFFFFF_MixMethodDescr, owner, method,
                          [instance_def](PyShMixMethodDescrObject* self, PyObject* held) {
                              self->m_static_method = reinterpret_cast<PyShCMethodObject*>(held);
                              self->m_instance_def = instance_def;
                          });
}
