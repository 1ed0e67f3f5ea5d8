#include "py_exception_chaining.h"

#include <cstdarg>

namespace {

// Makes the pending error the cause and context of the error that `raise` sets.
template <typename Raise>
void chain_to_pending(Raise raise) {
    PyObject *type1, *value1, *tb1;
    PyErr_Fetch(&type1, &value1, &tb1);
    PyErr_NormalizeException(&type1, &value1, &tb1);
    if (tb1 != nullptr && value1 != nullptr)
        PyException_SetTraceback(value1, tb1);
    Py_XDECREF(tb1);
    Py_XDECREF(type1);

    raise();

    PyObject *type2, *value2, *tb2;
    PyErr_Fetch(&type2, &value2, &tb2);
    PyErr_NormalizeException(&type2, &value2, &tb2);
    if (value2 != nullptr && value1 != nullptr) {
        Py_INCREF(value1);
        PyException_SetCause(value2, value1);    // steals; also sets __suppress_context__
        PyException_SetContext(value2, value1);  // steals
        value1 = nullptr;
    }
    Py_XDECREF(value1);
    PyErr_Restore(type2, value2, tb2);
}

template <typename Raise>
void chain_when_pending(Raise raise) {
    if (PyErr_Occurred())
        chain_to_pending(raise);
    else
        raise();
}

}  // namespace

void PyShlErr_ChainFormat(PyObject* type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    chain_to_pending([&] {
        PyObject* text = PyUnicode_FromFormatV(format, args);
        if (text != nullptr) {
            PyErr_SetObject(type, text);
            Py_DECREF(text);
        }
    });
    va_end(args);
}

void PyShlErr_ChainOrFormat(PyObject* type, const char* text) {
    chain_when_pending([&] { PyErr_SetString(type, text); });
}

#define RAISE_CHAINED_WHEN_PENDING(type, ...)        \
    do {                                             \
        if (PyErr_Occurred())                        \
            PyShlErr_ChainFormat(type, __VA_ARGS__); \
        else                                         \
            PyErr_Format(type, __VA_ARGS__);         \
    } while (0)

void PyShlErr_ModuleInitializationInternalError(int code) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "Module initialization internal error (%i)", code);
}

void PyShlErr_ModuleInitializationInternalError(int code, const char* text) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "Module initialization internal error (%i) <%s>", code, text);
}

void PyShlErr_ModuleInitializationInternalError(int code, const char* text1, const char* text2) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "Module initialization internal error (%i) <%s,%s>", code, text1,
                               text2);
}

void PyShlErr_ModulePyInitError(const char* module_name, int code) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "One or more errors occurred while loading the module '%s' (%i)",
                               module_name, code);
}

void PyShlErr_DependencyImportError(const char* module_name) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError,
                               "Unable to import module dependencies. Cannot import the %s module. The module not "
                               "found or errors occurred while initializing it.",
                               module_name);
}

void PyShlErr_UnableToImportModule(const char* module_name) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError,
                               "Unable to import the specified module %s. The module not found or errors occurred "
                               "while initializing it.",
                               module_name);
}

void PyShlErr_CapsuleImportError(const char* capsule_name) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "can't import capsule '%s'", capsule_name);
}

void PyShlErr_EnumTypeInitialization(const char* text, const char* enum_type_name) {
    PyErr_SetString(PyExc_TypeError, text);
    PyShlErr_ChainFormat(PyExc_ImportError, "enum type '%s' is not initialized", enum_type_name);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* text) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "Type initialization internal error (%i) <%s>", code, text);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* text1, const char* text2) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError, "Type initialization internal error (%i) <%s,%s>", code, text1,
                               text2);
}

void PyShlErr_UnableToImportType(PyObject* attribute_name, const char* module_name) {
    RAISE_CHAINED_WHEN_PENDING(PyExc_ImportError,
                               "Unable to import the specified type %U from the module %s. The type not found or "
                               "errors occurred while initializing it.",
                               attribute_name, module_name);
}
