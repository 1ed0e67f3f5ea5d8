// orvane.pictora.imaging: the image format, an object that stands for a CLR one.

#include <Python.h>

#include "sibling_common.h"

namespace {

const char kModule[] = "orvane.pictora.imaging";

PyTypeObject g_image_format_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

void* g_image_format_capi[] = {
    reinterpret_cast<void*>(sibling::handle_to_clr<&g_image_format_type>),
    reinterpret_cast<void*>(sibling::handle_to_py<&g_image_format_type>),
};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kModule, "Imaging types of the orvane packages.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_imaging() {
    if (sibling::import_refused(kModule))
        return nullptr;
    sibling::init_handle_type(&g_image_format_type, "orvane.pictora.imaging.ImageFormat",
                              "An image file format: stands for a CLR ImageFormat object.");
    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr)
        return nullptr;
    if (sibling::add_type(module, &g_image_format_type) < 0 ||
        sibling::add_capsule(module, "orvane.pictora.imaging._C_APIT_ImageFormat", g_image_format_capi) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
