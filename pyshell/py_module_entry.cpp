// Entry function of the extension module: the start-up sequence, each failing step with its own code.

#include <Python.h>

#include <string>

#include "py_common_host.h"
#include "py_common_wrappers.h"
#include "py_exception_chaining.h"
#include "py_intern_id.h"
#include "py_siblings.h"
#include "py_version_attr.h"

extern "C" {
__attribute__((visibility("default"))) const char* HostNotReady = "CLR Host is not ready";
// Builds the result of the cast built-ins; slot 0 of the kernix capsule, null until start-up takes it.
__attribute__((visibility("default"))) PyShCastOpResultNewFn PyShCastOpResult_New = nullptr;
}

namespace {

const char kModuleName[] = "orvane.tabrix";
// Kept by the exchange service for the life of the process.
const char kInteropAssembly[] = "WrpInterop.Orvane.Tabrix";

enum StepCode {
    kStepVersionAttr = -1001,
    kStepVersionType = -1004,
    kStepLynkfab = -1005,
    kStepRootModule = -1006,
    kStepClrHost = -1007,
    kStepKernix = -1008,
    kStepDrawingAndReflection = -1009,
    kStepThresholdAttr = -1019,
};

PyObject* fail(int code, PyObject* root = nullptr) {
    PyShlErr_ModulePyInitError(kModuleName, code);
    Py_XDECREF(root);
    return nullptr;
}

// Building the module tree makes thousands of long-lived objects, and the cyclic collector would walk
// those made so far again at every threshold. It is paused while the tree is built and left as it was.
// Where the interpreter can (3.7 on: freeze, then unfreeze), the young generations, the tree with
// them, then move into the oldest one before the collector runs again, so that no young collection
// walks the tree; the objects the process had made before wait for the next full collection. A
// process that holds frozen objects of its own keeps them frozen and the tree where it was made.
class CollectorPause {
public:
    CollectorPause() {
        gc_ = PyImport_ImportModule("gc");
        PyObject* enabled = gc_ != nullptr ? PyObject_CallMethod(gc_, "isenabled", nullptr) : nullptr;
        paused_ = enabled == Py_True && call("disable");
        Py_XDECREF(enabled);
        PyErr_Clear();
    }
    ~CollectorPause() {
        if (paused_) {
            // The build's own error, if any, stays the pending one.
            PyObject *type, *value, *traceback;
            PyErr_Fetch(&type, &value, &traceback);
            if (nothing_frozen() && call("freeze"))
                call("unfreeze");
            call("enable");
            PyErr_Restore(type, value, traceback);
        }
        Py_XDECREF(gc_);
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    bool call(const char* method) {
        PyObject* result = PyObject_CallMethod(gc_, method, nullptr);
        Py_XDECREF(result);
        if (result == nullptr)
            PyErr_Clear();
        return result != nullptr;
    }

    // False where the permanent generation holds objects or does not exist (before 3.7).
    bool nothing_frozen() {
        PyObject* count = PyObject_HasAttrString(gc_, "freeze") && PyObject_HasAttrString(gc_, "unfreeze")
                              ? PyObject_CallMethod(gc_, "get_freeze_count", nullptr)
                              : nullptr;
        bool empty = count != nullptr && PyLong_Check(count) && PyLong_AsLong(count) == 0;
        Py_XDECREF(count);
        PyErr_Clear();
        return empty;
    }

    PyObject* gc_ = nullptr;
    bool paused_ = false;
};

}  // namespace

// The root module init of the generated bindings: the module with its whole tree.
PyObject* wrpPy_mlit_9D393A14_tabrix();

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tabrix() {
    // 1. Identifiers (only an exhausted memory can fail them; the MemoryError is reported as it is).
    if (!fn_intern_identifiers())
        return nullptr;

    // 2. orvane.pictora and orvane.mirrex: versions and capsules.
    if (wrpPyl_ciap_9D393A14_tabrix() < 0)
        return fail(kStepDrawingAndReflection);

    // 3. orvane.kernix: version and the cast-result constructor of its capsule.
    if (fn_import_kernix_cast_result() < 0)
        return fail(kStepKernix);

    // 4. The .NET runtime, the exchange and object services and the hand-over of the callbacks.
    {
        const std::string runtime_version = "3.1";
        const std::string maker_word = "orvane";
        const std::string product_word = "tabrix";
        if (initialize_clr_host(runtime_version.c_str(), kInteropAssembly, false, maker_word.c_str(),
                                product_word.c_str()) < 0)
            return fail(kStepClrHost);
    }

    // 5. The root module and its tree; the collector waits until the entry returns.
    CollectorPause pause;
    PyObject* root = wrpPy_mlit_9D393A14_tabrix();
    if (root == nullptr)
        return fail(kStepRootModule);

    // 6. The _lynkfab package with _interop (and _generic when the generic wrappers are built);
    //    the root module's dictionary holds it.
    if (wrpPye_mlit_FFFFFFFF_common_wrappers(root) == nullptr)
        return fail(kStepLynkfab, root);

    // 7. The version type.
    if (PyShModule_AddType(root, &wrpPye_tyds_FFFFFFFF_ModuleVersion, "_ModuleVersionType") < 0)
        return fail(kStepVersionType, root);

    // 8, 9. The version pair offered to the packages that depend on this one.
    struct VersionAttr {
        const char* name;
        PyShVersionNumbers numbers;
        const char* text;
        int code;
    };
    const VersionAttr attributes[] = {
        {"VERSION", {23, 2, 0, 0}, "23.2.0.0", kStepVersionAttr},
        {"_BACKWARD_COMPATIBILITY_THRESHOLD", {22, 6, 0, 0}, "22.6.0.0", kStepThresholdAttr},
    };
    for (const VersionAttr& attribute : attributes) {
        const PyShVersionNumbers& n = attribute.numbers;
        PyObject* version = PyShVersionAttr_Create(n.major, n.minor, n.patch, n.sub, attribute.text);
        // PyModule_AddObject takes the reference only when it succeeds.
        if (version == nullptr || PyModule_AddObject(root, attribute.name, version) < 0) {
            Py_XDECREF(version);
            return fail(attribute.code, root);
        }
    }

    // 10.
    return root;
}
