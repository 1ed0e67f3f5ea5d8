#include "py_interop_wrappers.h"

#include "py_array_kind.h"
#include "py_array_list_kind.h"
#include "py_collection_base_kind.h"
#include "py_collection_kind.h"
#include "py_disposable_kind.h"
#include "py_enumerable_kind.h"
#include "py_enumerator_kind.h"
#include "py_exception_chaining.h"
#include "py_list_kind.h"
#include "py_markattrs.h"
#include "py_read_only_collection_base_kind.h"
#include "py_shlbuffer_view.h"
#include "py_stream_kind.h"

namespace {

struct InteropType {
    const char* name;
    PyTypeObject* type;
    bool marked;  // the host and castable marks; _ShlBufferView carries no marks at all
    int interface_count;
    PyTypeObject* interfaces[3];
};

// In the order the module init readies and adds them; the interface sets are both marks' members.
const InteropType kTypes[] = {
    // clang-format off
    {"_IDisposableWrapper", &wrpPye_tyds_IDisposableWrapper, true, 0, {}},
    {"_IterWrapper", &wrpPye_tyds_IterWrapper, true, 0, {}},
    {"_IterableWrapper", &wrpPye_tyds_IterableWrapper, true, 0, {}},
    {"_IColWrapper", &wrpPye_tyds_IColWrapper, true, 1, {&wrpPye_tyds_IterableWrapper}},
    {"_IListWrapper", &wrpPye_tyds_IListWrapper, true, 2, {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper}},
    {"_RoColBaseWrapper", &wrpPye_tyds_RoColBaseWrapper, true, 2,
     {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper}},
    {"_ColBaseWrapper", &wrpPye_tyds_ColBaseWrapper, true, 3,
     {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper, &wrpPye_tyds_IListWrapper}},
    {"_ArrayWrapper", &wrpPye_tyds_ArrayWrapper, true, 3,
     {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper, &wrpPye_tyds_IListWrapper}},
    {"_ArrListWrapper", &wrpPye_tyds_ArrListWrapper, true, 3,
     {&wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper, &wrpPye_tyds_IListWrapper}},
    {"_ShlBufferView", &wrpPye_tyds_ShlBufferView, false, 0, {}},
    {"_StreamWrapper", &wrpPye_tyds_StreamWrapper, true, 1, {&wrpPye_tyds_IDisposableWrapper}},
};
// clang-format on

using InterfaceSetter = bool (*)(PyTypeObject*, int, ...);

bool set_interfaces(PyTypeObject* type, int count, PyTypeObject* const* t, InterfaceSetter setter) {
    switch (count) {
    case 1: return setter(type, 1, t[0]);
    case 2: return setter(type, 2, t[0], t[1]);
    case 3: return setter(type, 3, t[0], t[1], t[2]);
    default: return true;
    }
}

// Readies the type and sets its marks; false with ImportError pending.
bool ready_and_mark(const InteropType& entry) {
    if (PyType_Ready(entry.type) < 0) {
        PyShlErr_TypeInitializationInternalError(-1015, entry.type->tp_name);
        return false;
    }
    return wrpPye_set_wrapper_marks(entry.type, entry.interface_count, entry.interfaces, entry.marked);
}

PyModuleDef g_interop_def = {PyModuleDef_HEAD_INIT, "orvane.tabrix._lynkfab._interop", nullptr, -1, nullptr,
                             nullptr, nullptr, nullptr, nullptr};

}  // namespace

bool wrpPye_set_wrapper_marks(PyTypeObject* type, int count, PyTypeObject* const* interfaces, bool marked) {
    if (!set_interfaces(type, count, interfaces, &fn_set_additional_ifcs_markattr)) {
        PyShlErr_TypeInitializationInternalError(-1017, type->tp_name);
        return false;
    }
    if (!set_interfaces(type, count, interfaces, &fn_set_implicit_ifcs_markattr)) {
        PyShlErr_TypeInitializationInternalError(-1018, type->tp_name);
        return false;
    }
    if (!marked)
        return true;
    if (!fn_set_obj_type_host_markattr(type)) {
        PyShlErr_TypeInitializationInternalError(-1016, type->tp_name);
        return false;
    }
    if (!fn_set_castable_type_markattr(type, Py_None)) {
        PyShlErr_TypeInitializationInternalError(-1021, type->tp_name);
        return false;
    }
    return true;
}

int wrpPye_ready_interop_wrapper_types() {
    for (const InteropType& entry : kTypes)
        if (!ready_and_mark(entry))
            return -1;
    return 0;
}

PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers() {
    PyObject* module = PyModule_Create2(&g_interop_def, 1013);
    if (module == nullptr) {
        PyShlErr_ModuleInitializationInternalError(-1003, g_interop_def.m_name);
        return nullptr;
    }
    for (const InteropType& entry : kTypes) {
        if (!ready_and_mark(entry)) {
            Py_DECREF(module);
            return nullptr;
        }
        Py_INCREF(entry.type);
        if (PyModule_AddObject(module, entry.name, reinterpret_cast<PyObject*>(entry.type)) < 0) {
            Py_DECREF(entry.type);
            PyShlErr_TypeInitializationInternalError(-1014, g_interop_def.m_name, entry.type->tp_name);
            Py_DECREF(module);
            return nullptr;
        }
    }
    return module;
}
