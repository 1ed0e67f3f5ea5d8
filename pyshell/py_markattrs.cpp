/*
 * Writes marks into the dictionaries of type objects and answers questions from them. The setters
 * end in store and the tests read through own_mark, so both sides work on the type's own
 * dictionary with the interned strings as keys. The host mark tells reference wrappers (None) from
 * value wrappers (Ellipsis), while the interface marks are sets of type objects. The strings must
 * be interned before a setter runs.
 */
#include "py_markattrs.h"

#include "py_intern_id.h"

namespace {

// An existing mark under the key is replaced. The dictionary takes its own reference, so callers
// keep theirs.
bool store(PyTypeObject* type, PyObject* key, PyObject* value) {
    if (type->tp_dict == nullptr) {
        PyErr_Format(PyExc_SystemError, "type '%s' is not ready", type->tp_name);
        return false;
    }
    if (PyDict_SetItem(type->tp_dict, key, value) < 0)
        return false;
    // Writing to tp_dict directly bypasses type attribute assignment, so cached attribute lookups
    // of the type and its subclasses have to be invalidated by hand.
    PyType_Modified(type);
    return true;
}

// Borrowed entry of the type's own dictionary, or null; never raises.
PyObject* own_mark(PyTypeObject* type, PyObject* key) {
    if (type->tp_dict == nullptr || key == nullptr)
        return nullptr;
    // Keys are interned str: the lookup cannot fail, and a pending error of the caller is kept.
    return PyDict_GetItem(type->tp_dict, key);
}

// Host mark of the object's type. Only static types with room for a handle count: a class written in
// Python may carry the key as a class attribute, but its instances hold no CLR handle to read.
PyObject* host_mark(PyObject* object) {
    PyTypeObject* type = Py_TYPE(object);
    // On a usual 64-bit build the bound is 16 + 8 = 24 bytes, so a static type of basic size 16 is
    // turned away even if it carries the mark.
    if ((type->tp_flags & Py_TPFLAGS_HEAPTYPE) != 0 ||
        type->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PyObject) + sizeof(void*)))
        return nullptr;
    return own_mark(type, PyWrpIdMarkattr_OrvaneClrHost);
}

}  // namespace

bool fn_set_obj_type_host_markattr(PyTypeObject* type) {
    return store(type, PyWrpIdMarkattr_OrvaneClrHost, Py_None);
}

bool fn_set_stc_type_host_markattr(PyTypeObject* type) {
    return store(type, PyWrpIdMarkattr_OrvaneClrHost, Py_Ellipsis);
}

bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value) {
    return store(type, PyWrpIdMarkattr_OrvaneClrCastableObj, value);
}

bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* key, int count, va_list types) {
    PyObject* set = PySet_New(nullptr);
    if (set == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        // The caller's count has to equal the number of PyTypeObject pointers passed, because
        // va_arg cannot detect the end of the list.
        PyObject* member = reinterpret_cast<PyObject*>(va_arg(types, PyTypeObject*));
        if (PySet_Add(set, member) < 0) {
            Py_DECREF(set);
            return false;
        }
    }
    bool stored = store(type, key, set);
    Py_DECREF(set);
    return stored;
}

bool fn_set_additional_ifcs_markattr(PyTypeObject* type, int count, ...) {
    va_list types;
    va_start(types, count);
    bool stored = fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_AdditionalInterfaces, count, types);
    va_end(types);
    return stored;
}

bool fn_set_implicit_ifcs_markattr(PyTypeObject* type, int count, ...) {
    va_list types;
    va_start(types, count);
    bool stored = fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, count, types);
    va_end(types);
    return stored;
}

bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor) {
    return store(type, PyWrpIdMarkattr_ExternalAncestor, reinterpret_cast<PyObject*>(ancestor));
}

bool fn_is_refobj_has_host_markattr(PyObject* object) {
    return host_mark(object) == Py_None;
}

// struct_flag is written only when the answer is true; on false it keeps the caller's value.
bool fn_is_instance_has_host_markattr(PyObject* object, int* struct_flag) {
    PyObject* mark = host_mark(object);
    if (mark == Py_None) {
        *struct_flag = 0;
        return true;
    }
    if (mark == Py_Ellipsis) {
        *struct_flag = 1;
        return true;
    }
    return false;
}

bool fn_has_external_ancestor_markattr(PyObject* object, PyTypeObject* ancestor) {
    PyObject* mark = own_mark(Py_TYPE(object), PyWrpIdMarkattr_ExternalAncestor);
    // Compares by identity, so a base or subclass of the recorded ancestor does not match, and a
    // null ancestor gives false.
    return mark != nullptr && mark == reinterpret_cast<PyObject*>(ancestor);
}

bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* key, PyTypeObject* interface_type) {
    PyObject* set = own_mark(type, key);
    if (set == nullptr || !PySet_Check(set))  // a frozenset does not count
        return false;
    int found = PySet_Contains(set, reinterpret_cast<PyObject*>(interface_type));
    // A failed lookup counts as no, and its error is dropped to keep the test from raising.
    if (found < 0) {
        PyErr_Clear();
        return false;
    }
    return found == 1;
}

bool fn_contains_additional_ifc_markattr(PyObject* object, PyTypeObject* interface_type) {
    return fn_contains_any_ifc_markattr(Py_TYPE(object), PyWrpIdMarkattr_AdditionalInterfaces, interface_type);
}

bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface_type) {
    return fn_contains_any_ifc_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, interface_type);
}
