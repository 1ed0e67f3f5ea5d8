#pragma once
// Raising of the module's import-time and argument-time errors, chained to a pending error.

#include <Python.h>

// Raises `type` with the formatted text, chained (cause and context) to the pending error.
void PyShlErr_ChainFormat(PyObject* type, const char* format, ...);
// Raises `type` with `text` as it stands, chained when an error is pending.
void PyShlErr_ChainOrFormat(PyObject* type, const char* text);

void PyShlErr_ModuleInitializationInternalError(int code);
void PyShlErr_ModuleInitializationInternalError(int code, const char* text);
void PyShlErr_ModuleInitializationInternalError(int code, const char* text1, const char* text2);
void PyShlErr_ModulePyInitError(const char* module_name, int code);
void PyShlErr_DependencyImportError(const char* module_name);
void PyShlErr_UnableToImportModule(const char* module_name);
void PyShlErr_CapsuleImportError(const char* capsule_name);
void PyShlErr_EnumTypeInitialization(const char* text, const char* enum_type_name);
void PyShlErr_TypeInitializationInternalError(int code, const char* text);
void PyShlErr_TypeInitializationInternalError(int code, const char* text1, const char* text2);
void PyShlErr_UnableToImportType(PyObject* attribute_name, const char* module_name);
