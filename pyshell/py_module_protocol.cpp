/*
 * Builds a Python module from a spec: PyShModule_InitFromSpec creates the module and then runs the
 * steps as a chain in which the first failure stops all later ones and releases the module.
 * Children are added first, then the types are made ready, then enumerations and classes are
 * added. That order matters because marking a class writes into a dictionary that has to exist by
 * then, and PyType_Ready provides it.
 */
#include "py_module_protocol.h"

#include <new>
#include <string>

#include "py_exception_chaining.h"
#include "py_markattrs.h"
#include "py_mixed_method_descriptor.h"
#include "py_siblings.h"
#include "py_static_field_descriptor.h"
#include "py_types_map.h"

namespace {

const char kUnknownName[] = "<unknown>";

// The module's name from its definition, for messages; read with the pending error kept aside.
const char* name_of(PyObject* module) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    const char* name = kUnknownName;
    PyModuleDef* def = PyModule_Check(module) ? PyModule_GetDef(module) : nullptr;
    // The name pointer belongs to the definition, not to the module object; an object that is no
    // module or has no definition gives "<unknown>".
    if (def != nullptr && def->m_name != nullptr)
        name = def->m_name;
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return name;
}

// PyModule_AddObject takes the reference only when it succeeds.
bool add_object(PyObject* module, const char* name, PyObject* object) {
    return PyModule_AddObject(module, name, object) == 0;
}

// The two interface sets hold the same members; the setters take them as variable arguments.
bool set_interface_marks(PyTypeObject* type, bool (*setter)(PyTypeObject*, int, ...), int count,
                         PyTypeObject* const* t) {
    // An array cannot be spread into variable arguments at run time, so each count has its own
    // call. The cases end at kPyShMaxInterfaceMarks, 5, and raising that constant needs a new
    // case: a count of 6 lands in default and sets SystemError, which PyShModule_AddClass then
    // reports as -1017.
    switch (count) {
    case 1: return setter(type, 1, t[0]);
    case 2: return setter(type, 2, t[0], t[1]);
    case 3: return setter(type, 3, t[0], t[1], t[2]);
    case 4: return setter(type, 4, t[0], t[1], t[2], t[3]);
    case 5: return setter(type, 5, t[0], t[1], t[2], t[3], t[4]);
    default:
        PyErr_Format(PyExc_SystemError, "%d interface marks for '%s'", count, type->tp_name);
        return false;
    }
}

bool register_class(PyObject* module, const PyShClassEntry& entry) {
    try {
        PyWrpTypesMap::get_instance()->add(std::u16string(entry.clr_name), entry.type);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        PyShlErr_TypeInitializationInternalError(-1014, name_of(module), entry.type->tp_name);
        return false;
    }
    return true;
}

}  // namespace

PyObject* PyShModule_CreateFromDef(PyModuleDef* def) {
    PyObject* module = PyModule_Create2(def, 1013);
    if (module == nullptr)
        PyShlErr_ModuleInitializationInternalError(-1003, def->m_name);
    return module;
}

bool PyShModule_AddDescriptorTypes(PyObject* module) {
    return PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_FieldDescr, "_FieldDescrType") == 0 &&
           PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_MixMethodDescr, "_MixMethodDescrType") == 0;
}

bool PyShModule_AddChild(PyObject* module, const PyShChildModule& child) {
    PyObject* submodule = child.init();
    if (submodule == nullptr)
        return false;  // the child has reported
    if (add_object(module, child.name, submodule))
        return true;
    // The failed add left the reference here, so the submodule is still alive while its name is
    // read and is released only afterwards.
    PyShlErr_ModuleInitializationInternalError(-1002, name_of(module), name_of(submodule));
    Py_DECREF(submodule);
    return false;
}

bool PyShModule_ReadyType(PyTypeObject* type) {
    if (PyType_Ready(type) == 0)
        return true;
    PyShlErr_TypeInitializationInternalError(-1015, type->tp_name);
    return false;
}

bool PyShModule_AddEnum(PyObject* module, const PyShEnumEntry& entry) {
    const std::string full_name = std::string(name_of(module)) + "." + entry.name;
    PyObject* enumeration = entry.builder();
    if (enumeration == nullptr) {
        PyShlErr_TypeInitializationInternalError(-1013, full_name.c_str());
        return false;
    }
    if (add_object(module, entry.name, enumeration))
        return true;
    PyShlErr_TypeInitializationInternalError(-1014, name_of(module), full_name.c_str());
    Py_DECREF(enumeration);
    return false;
}

bool PyShModule_AddClass(PyObject* module, const PyShClassEntry& entry) {
    PyTypeObject* type = entry.type;
    if (!register_class(module, entry))
        return false;
    if (entry.interface_count > 0) {
        if (!set_interface_marks(type, fn_set_additional_ifcs_markattr, entry.interface_count, entry.interfaces)) {
            PyShlErr_TypeInitializationInternalError(-1017, type->tp_name);
            return false;
        }
        if (!set_interface_marks(type, fn_set_implicit_ifcs_markattr, entry.interface_count, entry.interfaces)) {
            PyShlErr_TypeInitializationInternalError(-1018, type->tp_name);
            return false;
        }
    }
    // A value type gets Ellipsis and a reference type None, which fn_is_instance_has_host_markattr
    // later turns into 1 and 0.
    if (!(entry.is_value_type ? fn_set_stc_type_host_markattr(type) : fn_set_obj_type_host_markattr(type))) {
        PyShlErr_TypeInitializationInternalError(-1016, type->tp_name);
        return false;
    }
    if (!fn_set_castable_type_markattr(type, Py_None)) {
        PyShlErr_TypeInitializationInternalError(-1021, type->tp_name);
        return false;
    }
    // The module's dictionary gets a reference of its own to the static type; it is taken back
    // below if the add fails.
    Py_INCREF(type);
    if (!add_object(module, entry.name, reinterpret_cast<PyObject*>(type))) {
        PyShlErr_TypeInitializationInternalError(-1014, name_of(module), type->tp_name);
        Py_DECREF(type);
        return false;
    }
    // The installer reports its own -1020.
    return entry.static_installer == nullptr || entry.static_installer() >= 0;
}

PyObject* PyShModule_InitFromSpec(const PyShModuleSpec& spec) {
    PyObject* module = PyShModule_CreateFromDef(spec.def);
    if (module == nullptr)
        return nullptr;
    // Once ok is false, the condition of each later loop fails at its first test, so control falls
    // through to the single release below.
    bool ok = !spec.add_descriptor_types || PyShModule_AddDescriptorTypes(module);
    for (size_t i = 0; ok && i < spec.child_count; ++i)
        ok = PyShModule_AddChild(module, spec.children[i]);
    // Interop types come before any marking because PySet_Add hashes them, and a static type may
    // lack its metatype until PyType_Ready has run.
    for (size_t i = 0; ok && i < spec.interop_type_count; ++i)
        ok = PyShModule_ReadyType(spec.interop_types[i]);
    for (size_t i = 0; ok && i < spec.class_count; ++i)
        ok = PyShModule_ReadyType(spec.classes[i].type);
    for (size_t i = 0; ok && i < spec.enum_count; ++i)
        ok = PyShModule_AddEnum(module, spec.enums[i]);
    for (size_t i = 0; ok && i < spec.class_count; ++i)
        ok = PyShModule_AddClass(module, spec.classes[i]);
    if (!ok) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
