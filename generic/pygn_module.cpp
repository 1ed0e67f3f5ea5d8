// The module "orvane.tabrix._lynkfab._generic": its 23 typed array and 90 typed enumerator types,
// readied, marked and added in the order of the generated list; and the type objects themselves.

#include <Python.h>

#include "py_clr_object.h"
#include "py_collection_kind.h"
#include "py_disposable_kind.h"
#include "py_enumerable_kind.h"
#include "py_enumerator_kind.h"
#include "py_exception_chaining.h"
#include "py_interop_wrappers.h"
#include "py_list_kind.h"
#include "py_lynkfab_shared.h"
#include "py_markattrs.h"
#include "py_type_protocol.h"
#include "pygn_array_core.h"
#include "pygn_array_types.h"

// The generated list of the module's types, in their order.
extern const pygn::GenericTypeEntry kPygnGenericTypes[];
extern const size_t kPygnGenericTypeCount;

namespace pygn {

namespace {

PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "orvane.tabrix._lynkfab._generic", nullptr, -1, nullptr,
                        nullptr, nullptr, nullptr, nullptr};

PyTypeObject base_object(const char* name) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(PyClrObject);
    type.tp_itemsize = 0;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc);
    type.tp_hash = reinterpret_cast<hashfunc>(&wrapClrObject_hash);
    type.tp_richcompare = &wrapClrObject_tp_richcompare;
    type.tp_init = &wrapClrObject_tp_init_fault;
    type.tp_alloc = &PyType_GenericAlloc;
    return type;
}

// The marks of one type: both interface sets (an array's the list's, an enumerator's the
// disposable's and the enumerator's), the host mark None, the castable mark None.
bool set_marks(PyTypeObject* type, GenericKind kind) {
    PyTypeObject* const array_interfaces[] = {&wrpPye_tyds_IListWrapper, &wrpPye_tyds_IColWrapper,
                                              &wrpPye_tyds_IterableWrapper};
    PyTypeObject* const iter_interfaces[] = {&wrpPye_tyds_IDisposableWrapper, &wrpPye_tyds_IterWrapper};
    if (kind == GenericKind::Array)
        return wrpPye_set_wrapper_marks(type, 3, array_interfaces, true);
    return wrpPye_set_wrapper_marks(type, 2, iter_interfaces, true);
}

}  // namespace

// The slot function of a row, from the generated slots.
#define PYGN_ARRAY_SLOT(stem, name) s.name

PyTypeObject array_type_object(const char* name, const ArraySlots& s) {
    PyTypeObject type = base_object(name);
    type.tp_base = &wrpPye_tyds_ArrayWrapper;
    // Immortal, as the static type objects that hold them.
    PySequenceMethods& g_sequence = *new PySequenceMethods();
    PyMappingMethods& g_mapping = *new PyMappingMethods();
    PyGetSetDef* g_getset = s.getset;
    PYSEQ_SLOTS(PYE_SLOT_ROW, PYGN_ARRAY_SLOT, array, s.sq_length, s.tp_iter)
    type.tp_new = s.tp_new;
    type.tp_methods = s.methods;
    return type;
}

#undef PYGN_ARRAY_SLOT

PyTypeObject iter_type_object(const char* name, const IterSlots& s) {
    PyTypeObject type = base_object(name);
    type.tp_iter = s.tp_iter;
    type.tp_iternext = s.tp_iternext;
    type.tp_new = s.tp_new;
    type.tp_methods = s.methods;
    return type;
}

PyObject* generic_module(const GenericTypeEntry* entries, size_t count) {
    PyObject* module = PyModule_Create2(&g_module, 1013);
    if (module == nullptr) {
        PyShlErr_ModuleInitializationInternalError(-1003, g_module.m_name);
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        if (PyType_Ready(entries[i].type) < 0) {
            PyShlErr_TypeInitializationInternalError(-1015, entries[i].type->tp_name);
            Py_DECREF(module);
            return nullptr;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        PyTypeObject* type = entries[i].type;
        if (!set_marks(type, entries[i].kind)) {
            Py_DECREF(module);
            return nullptr;
        }
        Py_INCREF(type);
        if (PyModule_AddObject(module, entries[i].short_name, reinterpret_cast<PyObject*>(type)) < 0) {
            PyShlErr_TypeInitializationInternalError(-1014, g_module.m_name, type->tp_name);
            Py_DECREF(type);
            Py_DECREF(module);
            return nullptr;
        }
    }
    return module;
}

}  // namespace pygn

PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers() { return pygn::generic_module(kPygnGenericTypes, kPygnGenericTypeCount); }
