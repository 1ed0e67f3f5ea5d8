// orvane.mirrex: reflection types (Object, and its kinds Type and Enum) that stand for CLR objects.

#include <Python.h>

#include "sibling_common.h"

namespace {

const char kPackage[] = "orvane.mirrex";

PyTypeObject g_object_type = {PyVarObject_HEAD_INIT(nullptr, 0)};
PyTypeObject g_type_type = {PyVarObject_HEAD_INIT(nullptr, 0)};
PyTypeObject g_enum_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

// Slots: 0 to CLR (TypeError for another object), 1 from CLR, 2 transfer to CLR (0, no error, for
// another object). Object's converters take a Type and an Enum too: both are CLR objects.
#define MIRREX_CAPI(type)                                                    \
    {                                                                        \
        reinterpret_cast<void*>(sibling::handle_to_clr<&type>),              \
            reinterpret_cast<void*>(sibling::handle_to_py<&type>),           \
            reinterpret_cast<void*>(sibling::handle_transfer_to_clr<&type>), \
    }

void* g_object_capi[] = MIRREX_CAPI(g_object_type);
void* g_type_capi[] = MIRREX_CAPI(g_type_type);
void* g_enum_capi[] = MIRREX_CAPI(g_enum_type);

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kPackage, "Reflection types of the orvane packages.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_mirrex() {
    if (sibling::import_refused(kPackage))
        return nullptr;
    sibling::init_handle_type(&g_object_type, "orvane.mirrex.Object", "A CLR object.");
    sibling::init_handle_type(&g_type_type, "orvane.mirrex.Type", "A CLR type (System.Type).", &g_object_type);
    sibling::init_handle_type(&g_enum_type, "orvane.mirrex.Enum", "A CLR enumeration value.", &g_object_type);
    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr)
        return nullptr;
    if (sibling::add_version_attributes(module, kPackage, "23.2.0.0", "22.6.0.0") < 0 ||
        sibling::add_type(module, &g_object_type) < 0 || sibling::add_type(module, &g_type_type) < 0 ||
        sibling::add_type(module, &g_enum_type) < 0 ||
        sibling::add_capsule(module, "orvane.mirrex._C_APIT_Object", g_object_capi) < 0 ||
        sibling::add_capsule(module, "orvane.mirrex._C_APIT_Type", g_type_capi) < 0 ||
        sibling::add_capsule(module, "orvane.mirrex._C_APIT_Enum", g_enum_capi) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
