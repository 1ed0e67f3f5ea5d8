#include "py_static_method_descriptor.h"

#include "py_descriptor_common.h"

namespace {

struct Traits {
    static constexpr const char* kWhat = "method";
    static const char* name(const PyShStaticMethodDescrObject* d) { return d->m_def->ml_name; }
    static const char* doc(const PyShStaticMethodDescrObject* d) { return d->m_def->ml_doc; }
    static PyObject* held(const PyShStaticMethodDescrObject* d) { return reinterpret_cast<PyObject*>(d->m_method); }
};
using Common = descr::Common<PyShStaticMethodDescrObject, Traits>;

// The one method object, through the class and through instances.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShStaticMethodDescrObject* self = Common::of(object);
    if (type == nullptr && instance != nullptr)
        type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
    if (!fn_py_descr_require_type(self->m_def->ml_name, type))
        return nullptr;
    Py_INCREF(self->m_method);
    return reinterpret_cast<PyObject*>(self->m_method);
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_StaticMethodDescr =
    Common::make_type("orvane.tabrix._StaticMethodDescrType", descr_get);

PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* def) {
    PyObject* method = PyShCMethod_New(owner, def, nullptr);
    if (method == nullptr)
        return nullptr;
    return Common::create(&wrpPye_tyds_FFFFFFFF_StaticMethodDescr, owner, method,
                          [def](PyShStaticMethodDescrObject* self, PyObject* held) {
                              self->m_def = def;
                              self->m_method = reinterpret_cast<PyShCMethodObject*>(held);
                          });
}
