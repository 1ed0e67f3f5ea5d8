// Kept apart from the sibling imports so that the value conversions can link it alone.
#include "py_exception_chaining.h"
#include "py_siblings.h"

PyObject* PyShImport_ImportType(const char* module, PyObject* attribute) {
    PyObject* imported = PyImport_ImportModule(module);
    if (imported == nullptr) {
        PyShlErr_UnableToImportModule(module);
        return nullptr;
    }
    PyObject* value = PyObject_GetAttr(imported, attribute);
    Py_DECREF(imported);
    if (value == nullptr)
        PyShlErr_UnableToImportType(attribute, module);
    return value;
}
