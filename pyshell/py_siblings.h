#pragma once
// The sibling packages: their import with the version contract, the converters taken from their
// C-API capsules, and the import helpers of the module and type initialisers.

#include <Python.h>

#include "py_version_attr.h"

// Value records exchanged between CLR delegates and the drawing package's converters; their inner
// layout is that package's, the module only reserves and passes them.
struct alignas(4) ShlColorObject {
    unsigned char m_data[8];
};
struct alignas(4) ShlSizeObject {
    unsigned char m_data[8];
};
struct alignas(8) ShlPointFObject {
    unsigned char m_data[16];
};

using PyShCastOpResultNewFn = PyObject* (*)(int status, PyObject* value);
using PyShConvColorToClrFn = int (*)(PyObject* object, ShlColorObject* out);
using PyShConvColorToPyFn = PyObject* (*)(const ShlColorObject* record);
using PyShConvSizeToPyFn = PyObject* (*)(const ShlSizeObject* record);
using PyShConvPointFToClrFn = int (*)(PyObject* object, ShlPointFObject* out);
using PyShConvPointFToPyFn = PyObject* (*)(const ShlPointFObject* record);
// Python object to CLR handle: nonzero with the handle (lent by the object). The convcaps forms set
// an error on failure; the trancaps forms return 0 without one.
using PyShConvObjToClrFn = int (*)(PyObject* object, void** handle);
// CLR handle to a new Python object of the package (None for a null handle); null with an error set.
using PyShConvClrToObjFn = PyObject* (*)(void* handle);

extern "C" {
// Defined with the module entry; filled by fn_import_kernix_cast_result.
extern PyShCastOpResultNewFn PyShCastOpResult_New;

// Filled by wrpPyl_ciap_9D393A14_tabrix, null until then.
extern PyShConvColorToClrFn wrpPyl_convcaps_py_to_clr_52DA2AC5_Color;
extern PyShConvColorToPyFn wrpPyl_convcaps_clr_to_py_52DA2AC5_Color;
extern PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings;
extern PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs;
extern PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_A73C31DF_ImageFormat;
extern PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_A73C31DF_ImageFormat;
extern PyShConvSizeToPyFn wrpPyl_convcaps_clr_to_py_9AEB81BC_Size;
extern PyShConvPointFToClrFn wrpPyl_convcaps_py_to_clr_EDE1485C_PointF;
extern PyShConvPointFToPyFn wrpPyl_convcaps_clr_to_py_EDE1485C_PointF;
extern PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_359C4ED8_Object;
extern PyShConvObjToClrFn wrpPyl_trancaps_py_to_clr_359C4ED8_Object;
extern PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_C08ECFAB_Type;
extern PyShConvObjToClrFn wrpPyl_trancaps_py_to_clr_C08ECFAB_Type;
extern PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_738AFABA_Enum;
}

// Versions of the sibling packages this module is built against.
extern const PyShVersionNumbers RefVer_kernix_15FC0AB4;
extern const PyShVersionNumbers RefVer_pictora_09723943;
extern const PyShVersionNumbers RefVer_mirrex_C6067AD5;

// Imports `name` and accepts it when its _BACKWARD_COMPATIBILITY_THRESHOLD <= `reference` <= its
// VERSION. New reference to the package, or null with ImportError set. `importer` is named in the
// message of a threshold refusal. Reads the attributes by the interned identifiers, so it runs after
// fn_intern_identifiers.
PyObject* PyShImport_ImportRefModule(const char* importer, const char* name, const PyShVersionNumbers& reference);

// New reference to the attribute `attribute` (a str) of the imported module `module`, or null with
// ImportError set (chained to the import or attribute error). A module whose import has finished is
// read from sys.modules; any other entry, or none, goes through the full import. The attribute is read
// anew on each call.
PyObject* PyShImport_ImportType(const char* module, PyObject* attribute);

// A name given by text, interned on first use.
struct PyShNameRef {
    const char* text;
    PyObject* name;
};

// A module read on every call of a conversion: its name and the sys.modules entry last found to be
// a module whose import has finished (held for the life of the process).
struct PyShModuleRef {
    PyShNameRef name;
    PyObject* module;
};

// PyShImport_ImportType for the module of `module`, kept by the caller.
PyObject* PyShImport_ImportTypeFrom(PyShModuleRef& module, PyObject* attribute);

// The capsule `name`, the attribute `attribute` of `module`.
struct PyShCapsuleRef {
    PyShModuleRef module;
    PyShNameRef attribute;
    const char* name;
};

// PyCapsule_Import(capsule.name, 0), with its result and errors, reading an already imported module
// straight from sys.modules.
void* PyShImport_ImportCapsuleFrom(PyShCapsuleRef& capsule);

// PyObject_IsInstance(value, cls), without reading `__class__` where it cannot differ from the type.
int PyShObject_IsInstance(PyObject* value, PyObject* cls);

// Readies `type` and adds it to `module` as `name`. 0, or -1 with ImportError set (-1015, -1014).
int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name);

// Start-up step -1009: orvane.pictora and orvane.mirrex with their version checks and the nine
// capsules, whose slots go into the wrpPyl_* pointers. 0, or -1 with ImportError set.
int wrpPyl_ciap_9D393A14_tabrix();

// Start-up step -1008: orvane.kernix with its version check, then slot 0 of its capsule
// "orvane.kernix._C_APIF" into PyShCastOpResult_New. 0, or -1 with ImportError set.
int fn_import_kernix_cast_result();
