/*
 * Walks a fixed table of the five untyped wrapper types, readying each one before writing its
 * interface, host and castable marks, and stops at the first step that fails.
 */
#include "py_kind_protocols.h"

#include "py_collection_kind.h"
#include "py_disposable_kind.h"
#include "py_enumerable_kind.h"
#include "py_enumerator_kind.h"
#include "py_list_kind.h"

int wrpPye_ready_untyped_wrapper_types() {
    struct Entry {
        PyTypeObject* type;
        int interface_count;
        PyTypeObject* first;
        PyTypeObject* second;
    };
    // An interface stands above the wrappers that list it, so _IterableWrapper is ready before the
    // marks of _IColWrapper refer to it.
    const Entry entries[] = {
        {&wrpPye_tyds_IDisposableWrapper, 0, nullptr, nullptr},
        {&wrpPye_tyds_IterWrapper, 0, nullptr, nullptr},
        {&wrpPye_tyds_IterableWrapper, 0, nullptr, nullptr},
        {&wrpPye_tyds_IColWrapper, 1, &wrpPye_tyds_IterableWrapper, nullptr},
        {&wrpPye_tyds_IListWrapper, 2, &wrpPye_tyds_IterableWrapper, &wrpPye_tyds_IColWrapper},
    };
    for (const Entry& entry : entries) {
        // On a repeated call PyType_Ready returns 0 at once for a ready type, while the marks are
        // set again.
        if (PyType_Ready(entry.type) < 0)
            return -1;
        if (entry.interface_count > 0 &&
            (!fn_set_additional_ifcs_markattr(entry.type, entry.interface_count, entry.first, entry.second) ||
             !fn_set_implicit_ifcs_markattr(entry.type, entry.interface_count, entry.first, entry.second)))
            return -1;
        if (!fn_set_obj_type_host_markattr(entry.type) || !fn_set_castable_type_markattr(entry.type, Py_None))
            return -1;
    }
    return 0;
}
