#include "py_siblings.h"

#include <cstring>

#include "py_exception_chaining.h"
#include "py_intern_id.h"

#define WRP_EXPORT __attribute__((visibility("default")))

extern "C" {
WRP_EXPORT PyShConvColorToClrFn wrpPyl_convcaps_py_to_clr_52DA2AC5_Color = nullptr;
WRP_EXPORT PyShConvColorToPyFn wrpPyl_convcaps_clr_to_py_52DA2AC5_Color = nullptr;
WRP_EXPORT PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings = nullptr;
WRP_EXPORT PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs = nullptr;
WRP_EXPORT PyShConvObjToClrFn wrpPyl_convcaps_py_to_clr_A73C31DF_ImageFormat = nullptr;
WRP_EXPORT PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_A73C31DF_ImageFormat = nullptr;
WRP_EXPORT PyShConvSizeToPyFn wrpPyl_convcaps_clr_to_py_9AEB81BC_Size = nullptr;
WRP_EXPORT PyShConvPointFToClrFn wrpPyl_convcaps_py_to_clr_EDE1485C_PointF = nullptr;
WRP_EXPORT PyShConvPointFToPyFn wrpPyl_convcaps_clr_to_py_EDE1485C_PointF = nullptr;
WRP_EXPORT PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_359C4ED8_Object = nullptr;
WRP_EXPORT PyShConvObjToClrFn wrpPyl_trancaps_py_to_clr_359C4ED8_Object = nullptr;
WRP_EXPORT PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_C08ECFAB_Type = nullptr;
WRP_EXPORT PyShConvObjToClrFn wrpPyl_trancaps_py_to_clr_C08ECFAB_Type = nullptr;
WRP_EXPORT PyShConvClrToObjFn wrpPyl_convcaps_clr_to_py_738AFABA_Enum = nullptr;
}

const PyShVersionNumbers RefVer_kernix_15FC0AB4 = {22, 12, 0, 0};
const PyShVersionNumbers RefVer_pictora_09723943 = {22, 12, 0, 0};
const PyShVersionNumbers RefVer_mirrex_C6067AD5 = {22, 12, 0, 0};

namespace {

const char kImporter[] = "orvane.tabrix";
#define DEPENDENCY_ERROR(rest) "Unable to import module dependencies. Cannot import the %s module. " rest

// A slot of a capsule's pointer array and the exported pointer it goes into.
struct SlotTarget {
    int slot;
    void* target;  // address of a function pointer
};

struct CapsuleImport {
    const char* name;
    SlotTarget slots[2];
    int count;
};

template <typename F>
void* address_of(F& pointer) {
    static_assert(sizeof(F) == sizeof(void*), "function pointers are pointer-sized");
    return &pointer;
}

// In the order they are imported; pointers stored before a failing capsule stay stored.
const CapsuleImport kPictoraCapsules[] = {
    {"orvane.pictora._C_APITV1_Color",
     {{0, address_of(wrpPyl_convcaps_py_to_clr_52DA2AC5_Color)}, {1, address_of(wrpPyl_convcaps_clr_to_py_52DA2AC5_Color)}},
     2},
    {"orvane.pictora.printing._C_APIT_PrinterSettings",
     {{0, address_of(wrpPyl_convcaps_py_to_clr_AB15B619_PrinterSettings)}},
     1},
    {"orvane.pictora.printing._C_APIT_PrintPageEventArgs",
     {{0, address_of(wrpPyl_convcaps_py_to_clr_290B7100_PrintPageEventArgs)}},
     1},
    {"orvane.pictora.imaging._C_APIT_ImageFormat",
     {{0, address_of(wrpPyl_convcaps_py_to_clr_A73C31DF_ImageFormat)},
      {1, address_of(wrpPyl_convcaps_clr_to_py_A73C31DF_ImageFormat)}},
     2},
    {"orvane.pictora._C_APITV1_Size", {{1, address_of(wrpPyl_convcaps_clr_to_py_9AEB81BC_Size)}}, 1},
    {"orvane.pictora._C_APITV1_PointF",
     {{0, address_of(wrpPyl_convcaps_py_to_clr_EDE1485C_PointF)}, {1, address_of(wrpPyl_convcaps_clr_to_py_EDE1485C_PointF)}},
     2},
};

const CapsuleImport kMirrexCapsules[] = {
    {"orvane.mirrex._C_APIT_Object",
     {{1, address_of(wrpPyl_convcaps_clr_to_py_359C4ED8_Object)}, {2, address_of(wrpPyl_trancaps_py_to_clr_359C4ED8_Object)}},
     2},
    {"orvane.mirrex._C_APIT_Type",
     {{1, address_of(wrpPyl_convcaps_clr_to_py_C08ECFAB_Type)}, {2, address_of(wrpPyl_trancaps_py_to_clr_C08ECFAB_Type)}},
     2},
    {"orvane.mirrex._C_APIT_Enum", {{1, address_of(wrpPyl_convcaps_clr_to_py_738AFABA_Enum)}}, 1},
};

const char kKernixCapsule[] = "orvane.kernix._C_APIF";

// The version attribute `id` of `package`, or null (no error pending) when it is missing or not a
// version object of the shared layout.
PyObject* read_version_attr(PyObject* package, PyObject* id) {
    PyObject* value = PyObject_GetAttr(package, id);
    if (value == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (!PyShVersionAttr_IsVersionObject(value)) {
        Py_DECREF(value);
        return nullptr;
    }
    return value;
}

// Imports the capsules of `list` and stores their slots; consumes the package reference.
template <size_t N>
int import_capsules(PyObject* package, const CapsuleImport (&list)[N]) {
    for (const CapsuleImport& capsule : list) {
        void** api = static_cast<void**>(PyCapsule_Import(capsule.name, 0));
        if (api == nullptr) {
            Py_DECREF(package);
            PyShlErr_CapsuleImportError(capsule.name);
            return -1;
        }
        for (int i = 0; i < capsule.count; ++i)
            std::memcpy(capsule.slots[i].target, &api[capsule.slots[i].slot], sizeof(void*));
    }
    Py_DECREF(package);
    return 0;
}

}  // namespace

PyObject* PyShImport_ImportRefModule(const char* importer, const char* name, const PyShVersionNumbers& reference) {
    PyObject* package = PyImport_ImportModule(name);
    if (package == nullptr) {
        PyShlErr_DependencyImportError(name);
        return nullptr;
    }
    PyObject* version = read_version_attr(package, PyWrpIdOwn_Version);
    PyObject* threshold = nullptr;
    if (version == nullptr) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR("The %s module found does not have 'VERSION' attribute to check version "
                                      "compatibility."),
                     name, name);
    } else if (PyShVersionAttr_Compare(reference, version) > 0) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR("The %s module found has a version ('%U') that is lower than the referenced "
                                      "version of that module ('%i.%i.%i.%i')."),
                     name, name, PyShVersionAttr_GetView(version), reference.major, reference.minor, reference.patch,
                     reference.sub);
    } else if ((threshold = read_version_attr(package, PyWrpIdOwn_BackwardCompatibilityThreshold)) == nullptr) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR("The %s module found does not have 'BACKWARD_COMPATIBILITY_THRESHOLD' "
                                      "attribute to check version compatibility."),
                     name, name);
    } else if (PyShVersionAttr_Compare(reference, threshold) < 0) {
        PyErr_Format(PyExc_ImportError,
                     DEPENDENCY_ERROR("The installed version of the module ('%U') is not compatible with the "
                                      "referenced vesion of the module ('%i.%i.%i.%i'). The installed version of "
                                      "the module is not compatible with the module versions < '%U'. Update "
                                      "dendend module '%s' to a latest version."),
                     name, PyShVersionAttr_GetView(version), reference.major, reference.minor, reference.patch,
                     reference.sub, PyShVersionAttr_GetView(threshold), importer);
    } else {
        Py_DECREF(version);
        Py_DECREF(threshold);
        return package;
    }
    Py_XDECREF(version);
    Py_XDECREF(threshold);
    Py_DECREF(package);
    return nullptr;
}

int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name) {
    if (PyType_Ready(type) < 0) {
        PyShlErr_TypeInitializationInternalError(-1015, type->tp_name);
        return -1;
    }
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
        // The module's name is read with the add's error kept aside, so that error stays the cause.
        PyObject *error_type, *error_value, *error_tb;
        PyErr_Fetch(&error_type, &error_value, &error_tb);
        const char* module_name = PyModule_GetName(module);
        if (module_name == nullptr) {
            PyErr_Clear();
            module_name = "<unknown>";
        }
        PyErr_Restore(error_type, error_value, error_tb);
        PyShlErr_TypeInitializationInternalError(-1014, module_name, type->tp_name);
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

int wrpPyl_ciap_9D393A14_tabrix() {
    PyObject* pictora = PyShImport_ImportRefModule(kImporter, "orvane.pictora", RefVer_pictora_09723943);
    if (pictora == nullptr || import_capsules(pictora, kPictoraCapsules) < 0)
        return -1;
    PyObject* mirrex = PyShImport_ImportRefModule(kImporter, "orvane.mirrex", RefVer_mirrex_C6067AD5);
    if (mirrex == nullptr || import_capsules(mirrex, kMirrexCapsules) < 0)
        return -1;
    return 0;
}

int fn_import_kernix_cast_result() {
    PyObject* kernix = PyShImport_ImportRefModule(kImporter, "orvane.kernix", RefVer_kernix_15FC0AB4);
    if (kernix == nullptr)
        return -1;
    void** api = static_cast<void**>(PyCapsule_Import(kKernixCapsule, 0));
    if (api == nullptr) {
        Py_DECREF(kernix);
        PyShlErr_CapsuleImportError(kKernixCapsule);
        return -1;
    }
    std::memcpy(address_of(PyShCastOpResult_New), &api[0], sizeof(void*));
    Py_DECREF(kernix);
    return 0;
}
