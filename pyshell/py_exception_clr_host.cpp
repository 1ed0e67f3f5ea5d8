#include "py_exception_clr_host.h"

#include "py_exception_chaining.h"
#include "py_intern_id.h"
#include "py_string_convert.h"

extern "C" void on_clr_exception(PyObject* type_name, PyObject* message) {
    PyErr_Format(PyExc_RuntimeError, "Proxy error(%U): %U", type_name != nullptr ? type_name : PyWrpIdTraceBack_Unknown,
                 message != nullptr ? message : PyWrpIdTraceBack_Unknown);
    Py_XDECREF(type_name);
    Py_XDECREF(message);
}

namespace {

// The text of traceback's formatter, or null: with an error set when a step failed, without one
// when the formatter is not callable.
PyObject* formatted_text(PyObject* type, PyObject* value, PyObject* traceback) {
    PyObject* module = PyImport_ImportModule("traceback");
    if (module == nullptr) {
        if (!PyErr_Occurred())
            PyShlErr_UnableToImportModule("traceback");
        return nullptr;
    }
    PyObject* name = traceback != nullptr ? PyWrpIdTraceBack_FormatException : PyWrpIdTraceBack_FormatExceptionOnly;
    PyObject* format = PyObject_GetAttr(module, name);
    Py_DECREF(module);
    if (format == nullptr)
        return nullptr;
    PyObject* lines = nullptr;
    if (PyCallable_Check(format))
        lines = traceback != nullptr ? PyObject_CallFunctionObjArgs(format, type, value, traceback, nullptr)
                                     : PyObject_CallFunctionObjArgs(format, type, value, nullptr);
    Py_DECREF(format);
    if (lines == nullptr)
        return nullptr;
    PyObject* text = PyUnicode_Join(PyWrpIdStr_Empty, lines);
    Py_DECREF(lines);
    return text;
}

// "<name>: <message>" from the type's qualified name (or its str) and the value's str; null with an
// error set when a part cannot be made.
PyObject* fallback_text(PyObject* type, PyObject* value) {
    PyObject* name = PyObject_GetAttr(type, PyWrpIdType_Qualname);
    if (name == nullptr) {
        PyErr_Clear();
    } else if (!PyUnicode_Check(name)) {
        Py_CLEAR(name);
    }
    if (name == nullptr) {
        name = PyObject_Str(type);
        if (name == nullptr)
            return nullptr;
    }
    PyObject* text = nullptr;
    if (value != nullptr) {
        PyObject* message = PyObject_Str(value);
        if (message != nullptr) {
            text = PyUnicode_FromFormat("%U: %U", name, message);
            Py_DECREF(message);
        }
    } else {
        text = PyUnicode_FromFormat("%U:", name);
    }
    Py_DECREF(name);
    return text;
}

}  // namespace

extern "C" int fn_catch_and_clear_py_error(PyObject** keep_alive, PyStringArg* record) {
    if (!PyErr_Occurred())
        return -1;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);

    PyObject* text = nullptr;
    PyObject *aside_type = nullptr, *aside_value = nullptr, *aside_traceback = nullptr;
    if (value != nullptr) {
        text = formatted_text(type, value, traceback);
        if (text == nullptr && PyErr_Occurred())
            PyErr_Fetch(&aside_type, &aside_value, &aside_traceback);
    }
    if (text == nullptr && type != nullptr)
        text = fallback_text(type, value);

    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);

    int result = -1;
    if (text != nullptr) {
        if (fn_conv_py_string_to_clr_string_value(text, record)) {
            *keep_alive = text;
            result = 0;
        } else {
            Py_DECREF(text);
        }
    }
    if (aside_type != nullptr) {
        if (PyErr_Occurred()) {
            Py_DECREF(aside_type);
            Py_XDECREF(aside_value);
            Py_XDECREF(aside_traceback);
        } else {
            PyErr_Restore(aside_type, aside_value, aside_traceback);
        }
    }
    if (PyErr_Occurred())
        PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
    return result;
}
