#include "py_collector_hold.h"

#if PY_VERSION_HEX >= 0x030A0000

int fn_collector_hold_begin() { return PyGC_Disable(); }

void fn_collector_hold_end(int token) {
    if (token)
        PyGC_Enable();
}

void fn_collector_hold_note_list(Py_ssize_t) {}

#else

namespace {

// The state of the holds of every thread (a hold may run Python code that switches threads; the
// collector is one for the interpreter): how many have begun and not ended, the list items made
// since the first began, whether the gc module was asked, and whether the holds turned it off.
int g_holds = 0;
Py_ssize_t g_items = 0;
bool g_asked = false;
bool g_turned_off = false;

// The gc module's function `name`, taken once without the import hook (no Python code of the user
// runs for it); borrowed, null when it cannot be had (no error set).
PyObject* gc_function(const char* name, PyObject*& kept) {
    if (kept == nullptr) {
        PyObject* gc = PyImport_ImportModuleLevel("gc", nullptr, nullptr, nullptr, 0);
        kept = gc != nullptr ? PyObject_GetAttrString(gc, name) : nullptr;
        Py_XDECREF(gc);
        PyErr_Clear();
    }
    return kept;
}

PyObject* g_isenabled = nullptr;
PyObject* g_disable = nullptr;
PyObject* g_enable = nullptr;

// Calls a gc function; true when it answered true. Any pending error is kept as it was, and the
// call's own error (there is none for these) is dropped: the hold only saves time.
bool call_gc(const char* name, PyObject*& kept) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* function = gc_function(name, kept);
    PyObject* result = function != nullptr ? PyObject_CallObject(function, nullptr) : nullptr;
    const bool answer = result != nullptr && PyObject_IsTrue(result) == 1;
    Py_XDECREF(result);
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return answer;
}

}  // namespace

int fn_collector_hold_begin() {
    if (g_holds++ == 0) {
        g_items = 0;
        g_asked = false;
    }
    return 0;
}

void fn_collector_hold_end(int) {
    if (--g_holds > 0 || !g_turned_off)
        return;
    g_turned_off = false;
    call_gc("enable", g_enable);
}

void fn_collector_hold_note_list(Py_ssize_t size) {
    if (g_holds == 0 || g_asked)
        return;
    g_items += size;
    if (g_items < kCollectorHoldItems)
        return;
    g_asked = true;
    if (call_gc("isenabled", g_isenabled)) {
        call_gc("disable", g_disable);
        g_turned_off = true;
    }
}

#endif
