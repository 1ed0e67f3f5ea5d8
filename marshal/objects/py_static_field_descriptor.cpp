#include "py_static_field_descriptor.h"

#include "py_descriptor_common.h"

namespace {

struct Traits {
    static constexpr const char* kWhat = "attribute";
    static const char* name(const PyShFieldDescrObject* d) { return d->m_def->name; }
    static const char* doc(const PyShFieldDescrObject* d) { return d->m_def->doc; }
    static PyObject* held(const PyShFieldDescrObject*) { return nullptr; }
};
using Common = descr::Common<PyShFieldDescrObject, Traits>;

// The getter is called with no instance, whether the attribute is read through the class or through
// an instance; a direct call with an instance and no type takes the instance's type.
PyObject* descr_get(PyObject* object, PyObject* instance, PyObject* type) {
    PyShFieldDescrObject* self = Common::of(object);
    if (type == nullptr && instance != nullptr)
        type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
    if (!fn_py_descr_require_type(self->m_def->name, type))
        return nullptr;
    return self->m_def->get(nullptr, self->m_def->closure);
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_FieldDescr = Common::make_type("orvane.tabrix._FieldDescrType", descr_get);

PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* def) {
    return Common::create(&wrpPye_tyds_FFFFFFFF_FieldDescr, owner, nullptr,
                          [def](PyShFieldDescrObject* self, PyObject*) { self->m_def = def; });
}
