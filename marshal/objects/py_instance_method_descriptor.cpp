#include "py_instance_method_descriptor.h"

#include "py_descriptor_common.h"

namespace {

struct Traits {
    static constexpr const char* kWhat = "method";
    static const char* name(const PyShInstanceMethodDescrObject* d) { return d->m_def->ml_name; }
    static const char* doc(const PyShInstanceMethodDescrObject* d) { return d->m_def->ml_doc; }
    static PyObject* held(const PyShInstanceMethodDescrObject*) { return nullptr; }
};
using Common = descr::Common<PyShInstanceMethodDescrObject, Traits>;

// Through the class: a new unbound method object; through an instance: a new bound one.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShInstanceMethodDescrObject* self = Common::of(object);
    if (instance == nullptr) {
        if (!fn_py_descr_require_type(self->m_def->ml_name, type))
            return nullptr;
        return PyShCMethod_New(self->m_owner, self->m_def, nullptr);
    }
    if (!fn_py_descr_check_instance(self->m_def->ml_name, self->m_owner, instance))
        return nullptr;
    return PyShCMethod_New(self->m_owner, self->m_def, instance);
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_InstanceMethodDescr =
    Common::make_type("orvane.tabrix._InstanceMethodDescrType", descr_get);

PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* def) {
    return Common::create(&wrpPye_tyds_FFFFFFFF_InstanceMethodDescr, owner, nullptr,
                          [def](PyShInstanceMethodDescrObject* self, PyObject*) { self->m_def = def; });
}
