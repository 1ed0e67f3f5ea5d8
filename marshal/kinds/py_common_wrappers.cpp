#include "py_common_wrappers.h"

#include "py_exception_chaining.h"
#include "py_interop_wrappers.h"
#include "py_lynkfab_shared.h"

namespace {

PyModuleDef g_package_def = {PyModuleDef_HEAD_INIT, "orvane.tabrix._lynkfab", nullptr, -1, nullptr,
                             nullptr, nullptr, nullptr, nullptr};

const char* name_of(PyObject* module) {
    const char* name = PyModule_GetName(module);
    if (name == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return name;
}

// Adds `child` to `parent` under `name` (its reference taken); false with -1002 reported, the child
// released.
bool add_child(PyObject* parent, const char* name, PyObject* child) {
    if (PyModule_AddObject(parent, name, child) == 0)
        return true;
    PyShlErr_ModuleInitializationInternalError(-1002, name_of(parent), name_of(child));
    Py_DECREF(child);
    return false;
}

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* root) {
    PyObject* package = PyModule_Create2(&g_package_def, 1013);
    if (package == nullptr) {
        PyShlErr_ModuleInitializationInternalError(-1003, g_package_def.m_name);
        return nullptr;
    }
    PyObject* interop = wrpPye_mlit_FFFFFFFF_interop_wrappers();
    if (interop == nullptr || !add_child(package, "_interop", interop)) {
        Py_DECREF(package);
        return nullptr;
    }
    PyObject* generic = wrpPygn_mlit_FFFFFFFF_generic_wrappers();
    if (generic == nullptr || !add_child(package, "_generic", generic)) {
        Py_DECREF(package);
        return nullptr;
    }
    Py_INCREF(package);
    if (!add_child(root, "_lynkfab", package)) {
        Py_DECREF(package);
        return nullptr;
    }
    // The root module's dictionary holds the package now.
    Py_DECREF(package);
    return package;
}
