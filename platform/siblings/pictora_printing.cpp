// orvane.pictora.printing: printer settings and print-page arguments, objects that stand for CLR ones.

#include <Python.h>

#include "sibling_common.h"

namespace {

const char kModule[] = "orvane.pictora.printing";

PyTypeObject g_printer_settings_type = {PyVarObject_HEAD_INIT(nullptr, 0)};
PyTypeObject g_print_page_event_args_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

void* g_printer_settings_capi[] = {
    reinterpret_cast<void*>(sibling::handle_to_clr<&g_printer_settings_type>),
    reinterpret_cast<void*>(sibling::handle_to_py<&g_printer_settings_type>),
};
void* g_print_page_event_args_capi[] = {
    reinterpret_cast<void*>(sibling::handle_to_clr<&g_print_page_event_args_type>),
    reinterpret_cast<void*>(sibling::handle_to_py<&g_print_page_event_args_type>),
};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kModule, "Printing types of the orvane packages.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_printing() {
    if (sibling::import_refused(kModule))
        return nullptr;
    sibling::init_handle_type(&g_printer_settings_type, "orvane.pictora.printing.PrinterSettings",
                              "Settings of a printer: stands for a CLR PrinterSettings object.");
    sibling::init_handle_type(&g_print_page_event_args_type, "orvane.pictora.printing.PrintPageEventArgs",
                              "Arguments of a print-page event: stands for a CLR PrintPageEventArgs object.");
    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr)
        return nullptr;
    if (sibling::add_type(module, &g_printer_settings_type) < 0 ||
        sibling::add_type(module, &g_print_page_event_args_type) < 0 ||
        sibling::add_capsule(module, "orvane.pictora.printing._C_APIT_PrinterSettings", g_printer_settings_capi) < 0 ||
        sibling::add_capsule(module, "orvane.pictora.printing._C_APIT_PrintPageEventArgs",
                             g_print_page_event_args_capi) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
