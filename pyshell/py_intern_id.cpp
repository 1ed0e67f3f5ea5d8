/*
 * Defines one slot per table row, then fills them in table order, stopping at the first failure.
 */
#include "py_intern_id.h"

#define PYWRP_DEFINE_INTERNED_ID(name, text) __attribute__((visibility("default"))) PyObject* name = nullptr;
extern "C" {
PYWRP_INTERNED_IDS(PYWRP_DEFINE_INTERNED_ID)
}
#undef PYWRP_DEFINE_INTERNED_ID

namespace {

bool intern(PyObject*& slot, const char* text) {
    PyObject* value = PyUnicode_InternFromString(text);
    if (value == nullptr)
        return false;
    // Stores the new reference before dropping the old one, so a repeated call leaks nothing.
    Py_XSETREF(slot, value);
    return true;
}

}  // namespace

bool fn_intern_identifiers() {
#define PYWRP_INTERN_ID(name, text) \
    if (!intern(name, text))        \
        return false;
    PYWRP_INTERNED_IDS(PYWRP_INTERN_ID)
#undef PYWRP_INTERN_ID
    return true;
}
