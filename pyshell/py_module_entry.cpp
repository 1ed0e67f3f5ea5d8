// Entry function of the extension module.

#include <Python.h>

#include "py_common_host.h"
#include "py_exception_chaining.h"

namespace {

const char kModuleName[] = "orvane.tabrix";
const char kInteropAssembly[] = "WrpInterop.Orvane.Tabrix";

PyModuleDef g_root_module_def = {PyModuleDef_HEAD_INIT, kModuleName, nullptr, -1, nullptr,
                                 nullptr,               nullptr,     nullptr, nullptr};

PyObject* fail(int code) {
    PyShlErr_ModulePyInitError(kModuleName, code);
    return nullptr;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) const char* HostNotReady = "CLR Host is not ready";
}

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tabrix() {
    if (initialize_clr_host("3.1", kInteropAssembly, false, "orvane", "tabrix") < 0)
        return fail(-1007);
    PyObject* root = PyModule_Create(&g_root_module_def);
    if (root == nullptr)
        return fail(-1006);
    return root;
}
