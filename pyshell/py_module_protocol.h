#pragma once
// The one pattern every module init of the package follows, as data plus a driver, and the steps the
// driver is made of for inits that need their own frame. A module init is then
//
//     PyObject* wrpPy_mlit_EC116321_charts() { return PyShModule_InitFromSpec(k_charts_spec); }
//
// Steps and their ImportError codes (every failure releases the module under construction and
// returns NULL, the ImportError chained to the error that caused it):
//   1. the module from its definition (PyModule_Create2, API 1013)                          -1003
//   2. root only: _FieldDescrType, then _MixMethodDescrType (PyShModule_AddType)        -1015/-1014
//   3. each child init, added under its short name (a NULL child has reported itself)       -1002
//   4. PyType_Ready of the interop wrapper types the marks name, then of every class         -1015
//   5. each enumeration builder, the type added under its name                         -1013/-1014
//   6. each class: type-map entry under its CLR full name; "_additional_interfaces" (-1017) and
//      "_implicit_interfaces" (-1018) when it has interface marks; host mark (-1016); castable mark
//      None (-1021); added under its name (-1014); its static-member installer (reports -1020).
// Entries are handled in the order of the arrays, which the generator sorts by ordinal name order.

#include <Python.h>

#include <cstddef>

using PyShModuleInitFn = PyObject* (*)();   // new reference to the module, or NULL
using PyShEnumBuilderFn = PyObject* (*)();  // new reference to the IntEnum type, or NULL
using PyShStaticInstallerFn = int (*)();    // 0, or -1 with ImportError -1020 set

// A child module: its short name (the attribute in the parent) and its init.
struct PyShChildModule {
    const char* name;
    PyShModuleInitFn init;
};

// An enumeration: its name in the module (the full name of messages is "<module>.<name>").
struct PyShEnumEntry {
    const char* name;
    PyShEnumBuilderFn builder;
};

constexpr int kPyShMaxInterfaceMarks = 5;

// A class: its name in the module, its static type object, its CLR full name (the type-map key),
// whether it wraps a CLR value type (host mark Ellipsis), the interop wrapper types of its two
// interface sets (both sets hold the same members; count 0: no interface marks) and its
// static-member installer (null when it has none).
struct PyShClassEntry {
    const char* name;
    PyTypeObject* type;
    const char16_t* clr_name;
    bool is_value_type;
    int interface_count;
    PyTypeObject* interfaces[kPyShMaxInterfaceMarks];
    PyShStaticInstallerFn static_installer;
};

struct PyShModuleSpec {
    PyModuleDef* def;
    bool add_descriptor_types;  // the root module
    const PyShChildModule* children;
    size_t child_count;
    // Readied in step 4 before the classes (shared types; readying twice is harmless).
    PyTypeObject* const* interop_types;
    size_t interop_type_count;
    const PyShEnumEntry* enums;
    size_t enum_count;
    const PyShClassEntry* classes;
    size_t class_count;
};

// Runs the whole pattern; new reference to the finished module, or NULL with ImportError set.
PyObject* PyShModule_InitFromSpec(const PyShModuleSpec& spec);

// The steps, each false (or NULL) with its ImportError set; none of them releases `module`.
PyObject* PyShModule_CreateFromDef(PyModuleDef* def);                      // step 1
bool PyShModule_AddDescriptorTypes(PyObject* module);                      // step 2
bool PyShModule_AddChild(PyObject* module, const PyShChildModule& child);  // step 3
bool PyShModule_ReadyType(PyTypeObject* type);                             // step 4
bool PyShModule_AddEnum(PyObject* module, const PyShEnumEntry& entry);     // step 5
bool PyShModule_AddClass(PyObject* module, const PyShClassEntry& entry);   // step 6
