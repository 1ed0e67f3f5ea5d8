// _tabrix_startup_probe: a test-only extension module that runs the start-up helpers directly: the
// type mark setters and tests, the handle converters, the String
// converter and the chaining error helpers.

#include <Python.h>

#include <cstdint>
#include <string>

#include "py_clr_object.h"
#include "py_exception_chaining.h"
#include "py_intern_id.h"
#include "py_markattrs.h"
#include "py_records.h"
#include "py_string_convert.h"
#include "py_wrapper_convert.h"

namespace {

// ---- static wrapper-like types ----------------------------------------------------------------

// Ref(handle) and Struct(handle) hold a handle as wrappers do; Plain has the same layout. Derived
// derives from Ref. None of them carries a mark until a test sets one.
PyObject* probe_new(PyTypeObject* type, PyObject* args, PyObject*) {
    // The handle is optional. Ref() keeps handle 0, and Ref(5) stores the number 5 as a pointer
    // that this module never dereferences. The K format takes any Python integer without an
    // overflow check. Keyword arguments are not looked at.
    unsigned long long handle = 0;
    if (!PyArg_ParseTuple(args, "|K", &handle))
        return nullptr;
    // Allocating through the type passed in, not a fixed one, lets all the probe types share this
    // function. A failed allocation returns null with MemoryError set.
    PyObject* self = type->tp_alloc(type, 0);
    if (self != nullptr)
        reinterpret_cast<PyClrObject*>(self)->m_handle = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
    return self;
}

// Fills only the head, tp_name and tp_basicsize; the other slots start as zero and are set in
// ready_types or by PyType_Ready. The size must be that of PyClrObject, because probe_new writes
// m_handle into the instance.
#define PROBE_TYPE(var, name) \
    PyTypeObject var = {PyVarObject_HEAD_INIT(nullptr, 0) "_tabrix_startup_probe." name, sizeof(PyClrObject)};

PROBE_TYPE(g_ref_type, "Ref")
PROBE_TYPE(g_struct_type, "Struct")
PROBE_TYPE(g_plain_type, "Plain")
PROBE_TYPE(g_derived_type, "Derived")
PROBE_TYPE(g_interface_a, "InterfaceA")
PROBE_TYPE(g_interface_b, "InterfaceB")

PyTypeObject* const g_types[] = {&g_ref_type, &g_struct_type, &g_plain_type, &g_derived_type, &g_interface_a,
                                 &g_interface_b};

// Finishes each static type and publishes it in the module under its short name. On false a Python
// error is set, and the caller drops the module.
bool ready_types(PyObject* module) {
    for (PyTypeObject* type : g_types) {
        // The flags leave out Py_TPFLAGS_BASETYPE, so Python code cannot subclass these types.
        type->tp_flags = Py_TPFLAGS_DEFAULT;
        type->tp_new = probe_new;
        // The base has to be set before PyType_Ready, which builds the method resolution order
        // from it. Ref stands earlier in g_types, so it already has its flags and tp_new by now.
        if (type == &g_derived_type)
            type->tp_base = &g_ref_type;
        if (PyType_Ready(type) < 0)
            return false;
        // Skips the module prefix: sizeof counts the terminating null, hence the minus one. The
        // prefix has 22 characters, so "_tabrix_startup_probe.Ref" becomes "Ref".
        const char* name = type->tp_name + sizeof("_tabrix_startup_probe.") - 1;
        // PyModule_AddObject takes over a reference on success only, so one is added first and
        // given back by hand on failure.
        Py_INCREF(type);
        if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
            Py_DECREF(type);
            return false;
        }
    }
    return true;
}

// Returns the same object as a borrowed pointer, or null with TypeError set, so callers can return
// null at once.
PyTypeObject* as_type(PyObject* object) {
    if (!PyType_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a type is needed");
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(object);
}

// Turns a helper's bool into a Python result. False becomes null, which Python accepts only with
// an exception set, so the helper must have raised one.
PyObject* result_of(bool ok) {
    if (!ok)
        return nullptr;
    Py_RETURN_NONE;
}

// Maps the short name used by tests to the interned key object. The result is borrowed, and null
// comes with an error set.
PyObject* key_of(const char* name) {
    // The keys are null until the identifiers are interned, so a test calls intern() before
    // set_raw. Without this check a null key would come back with no exception set.
    if (PyWrpIdMarkattr_OrvaneClrHost == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "identifiers are not interned");
        return nullptr;
    }
    // Built afresh on each call, because a static table would freeze the key pointers as they were
    // at the first call.
    struct Key {
        const char* name;
        PyObject* key;
    } keys[] = {{"host", PyWrpIdMarkattr_OrvaneClrHost},
                {"castable", PyWrpIdMarkattr_OrvaneClrCastableObj},
                {"additional", PyWrpIdMarkattr_AdditionalInterfaces},
                {"implicit", PyWrpIdMarkattr_ImplicitInterfaces},
                {"external", PyWrpIdMarkattr_ExternalAncestor}};
    for (const Key& key : keys)
        if (std::string(key.name) == name)
            return key.key;
    PyErr_Format(PyExc_ValueError, "no mark key '%s'", name);
    return nullptr;
}

// ---- identifiers -------------------------------------------------------------------------------

PyObject* probe_intern(PyObject*, PyObject*) { return result_of(fn_intern_identifiers()); }

// ---- mark setters ------------------------------------------------------------------------------

PyObject* probe_set_host(PyObject*, PyObject* args) {
    PyObject* type_object;
    int is_struct;
    // The p format accepts any object and stores its truth value, so is_struct is 0 or 1 here.
    if (!PyArg_ParseTuple(args, "Op", &type_object, &is_struct))
        return nullptr;
    PyTypeObject* type = as_type(type_object);
    if (type == nullptr)
        return nullptr;
    return result_of(is_struct ? fn_set_stc_type_host_markattr(type) : fn_set_obj_type_host_markattr(type));
}

PyObject* probe_set_castable(PyObject*, PyObject* args) {
    PyObject *type_object, *value;
    if (!PyArg_ParseTuple(args, "OO", &type_object, &value))
        return nullptr;
    PyTypeObject* type = as_type(type_object);
    return type == nullptr ? nullptr : result_of(fn_set_castable_type_markattr(type, value));
}

// set_interfaces(which, type, *interfaces): through the variadic setter of the mark.
PyObject* probe_set_interfaces(PyObject*, PyObject* args) {
    // The tuple is read by hand because the number of interfaces varies. Two to five arguments
    // leave zero to three interfaces, which is what ifc has room for.
    Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (count < 2 || count > 5) {
        PyErr_SetString(PyExc_TypeError, "set_interfaces(which, type, up to three interfaces)");
        return nullptr;
    }
    // Null with an error set when the argument is not a string. The text belongs to that string
    // and stays valid while args holds it.
    const char* which = PyUnicode_AsUTF8(PyTuple_GET_ITEM(args, 0));
    PyTypeObject* type = which != nullptr ? as_type(PyTuple_GET_ITEM(args, 1)) : nullptr;
    if (type == nullptr)
        return nullptr;
    // Slots without an argument stay null. With one interface given, n is 1, ifc[0] is set and the
    // other two are null.
    PyTypeObject* ifc[3] = {};
    for (Py_ssize_t i = 2; i < count; ++i)
        ifc[i - 2] = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(args, i));  // any object: the set takes it
    const int n = static_cast<int>(count - 2);
    // Any text other than "additional" selects the implicit setter; a misspelt name raises nothing
    // here.
    bool additional = std::string(which) == "additional";
    auto setter = additional ? fn_set_additional_ifcs_markattr : fn_set_implicit_ifcs_markattr;
    // All three slots are passed every time, and n tells the variadic setter how many of them
    // count.
    return result_of(setter(type, n, ifc[0], ifc[1], ifc[2]));
}

PyObject* probe_set_external_ancestor(PyObject*, PyObject* args) {
    PyObject *type_object, *ancestor;
    if (!PyArg_ParseTuple(args, "OO", &type_object, &ancestor))
        return nullptr;
    PyTypeObject* type = as_type(type_object);
    // The ancestor is checked only once the first argument has passed, so an error already set is
    // not followed by another check.
    PyTypeObject* ancestor_type = type != nullptr ? as_type(ancestor) : nullptr;
    return ancestor_type == nullptr ? nullptr : result_of(fn_set_external_ancestor_markattr(type, ancestor_type));
}

// set_raw(type, key, value): any value under a mark key; None as the value removes the entry only
// when `remove` is true.
PyObject* probe_set_raw(PyObject*, PyObject* args) {
    PyObject *type_object, *value;
    const char* key_name;
    int remove = 0;
    if (!PyArg_ParseTuple(args, "OsO|p", &type_object, &key_name, &value, &remove))
        return nullptr;
    PyTypeObject* type = as_type(type_object);
    PyObject* key = type != nullptr ? key_of(key_name) : nullptr;
    if (key == nullptr)
        return nullptr;
    // Works on the type's dictionary directly, past the setters, so tests can store values of a
    // wrong kind. When removing, the value is ignored, and a missing key raises KeyError.
    int status = remove ? PyDict_DelItem(type->tp_dict, key) : PyDict_SetItem(type->tp_dict, key, value);
    if (status < 0)
        return nullptr;
    // A direct write to tp_dict bypasses the type's attribute cache; without this call later
    // lookups, also on subclasses, could still see the old entry.
    PyType_Modified(type);
    Py_RETURN_NONE;
}

// ---- mark tests: each returns its answer and whether an error was left pending -----------------

PyObject* answer(bool result) {
    // The pending state is read before the error is cleared. Clearing is needed because returning
    // a value with an exception set makes Python raise SystemError.
    bool pending = PyErr_Occurred() != nullptr;
    PyErr_Clear();
    return Py_BuildValue("(OO)", result ? Py_True : Py_False, pending ? Py_True : Py_False);
}

PyObject* probe_is_refobj(PyObject*, PyObject* object) { return answer(fn_is_refobj_has_host_markattr(object)); }

// (result, struct flag, pending): the flag stays -7 when the test leaves it untouched.
PyObject* probe_is_instance(PyObject*, PyObject* object) {
    int flag = -7;
    bool result = fn_is_instance_has_host_markattr(object, &flag);
    bool pending = PyErr_Occurred() != nullptr;
    PyErr_Clear();
    // A pending error takes the place of the flag as -99, so the flag's own value is not reported
    // in that case.
    return Py_BuildValue("(Oi)", result ? Py_True : Py_False, pending ? -99 : flag);
}

PyObject* probe_has_external_ancestor(PyObject*, PyObject* args) {
    PyObject *object, *ancestor;
    if (!PyArg_ParseTuple(args, "OO", &object, &ancestor))
        return nullptr;
    // The ancestor is cast without a type check, so a test can also pass an object that is not a
    // type.
    return answer(fn_has_external_ancestor_markattr(object, reinterpret_cast<PyTypeObject*>(ancestor)));
}

PyObject* probe_contains_additional(PyObject*, PyObject* args) {
    PyObject *object, *ifc;
    if (!PyArg_ParseTuple(args, "OO", &object, &ifc))
        return nullptr;
    return answer(fn_contains_additional_ifc_markattr(object, reinterpret_cast<PyTypeObject*>(ifc)));
}

PyObject* probe_contains_implicit(PyObject*, PyObject* args) {
    PyObject *type_object, *ifc;
    if (!PyArg_ParseTuple(args, "OO", &type_object, &ifc))
        return nullptr;
    PyTypeObject* type = as_type(type_object);
    return type == nullptr ? nullptr
                           : answer(fn_contains_implicit_ifc_markattr(type, reinterpret_cast<PyTypeObject*>(ifc)));
}

// ---- handle converters -------------------------------------------------------------------------

PyObject* probe_refobj_handle(PyObject*, PyObject* object) {
    // The preset shows whether the converter wrote a handle: success without a write would return
    // 0x7777, which is 30583.
    void* handle = reinterpret_cast<void*>(uintptr_t{0x7777});
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &handle)) {
        // A false result has two outcomes: with an error pending it is raised, without one the
        // caller gets None.
        if (PyErr_Occurred())
            return nullptr;
        Py_RETURN_NONE;
    }
    return PyLong_FromUnsignedLongLong(reinterpret_cast<uintptr_t>(handle));
}

// gen_handle(object, allow_none): (converted, code, payload) with the record preset to code 9 and
// payload 0x7777.
PyObject* probe_gen_handle(PyObject*, PyObject* args) {
    PyObject* object;
    int allow_none;
    if (!PyArg_ParseTuple(args, "Op", &object, &allow_none))
        return nullptr;
    VariantArg record{9, 0, reinterpret_cast<void*>(uintptr_t{0x7777})};
    bool converted = allow_none ? fn_conv_py_obj_to_clr_gen_handle(object, &record)
                                : fn_conv_py_obj_to_clr_gen_not_null_handle(object, &record);
    // Only a pending error raises. A plain refusal still returns the record, so an untouched one
    // reads (False, 9, 30583).
    if (PyErr_Occurred())
        return nullptr;
    return Py_BuildValue("(OiK)", converted ? Py_True : Py_False, record.m_code,
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record.m_payload)));
}

// ---- strings -----------------------------------------------------------------------------------

// string_arg(object): (length, kind, the characters read back from the data pointer, data points
// into the object) as the String converter describes them; raises what the converter raises.
PyObject* probe_string_arg(PyObject*, PyObject* object) {
    // Presets that a real string cannot have: if the converter succeeds without writing, the
    // result is (-1, -7, None, False).
    PyStringArg record{-1, -7, nullptr};
    if (!fn_conv_py_string_to_clr_string(object, &record))
        return nullptr;
    // A negative length means there are no characters to read, so the data pointer is not touched.
    if (record.m_length < 0)
        return Py_BuildValue("(iiOO)", record.m_length, record.m_kind, Py_None, Py_False);
    // Copies the characters into a new string, with the length counted in characters of the given
    // kind, not in bytes.
    PyObject* copy = PyUnicode_FromKindAndData(record.m_kind, record.m_data, record.m_length);
    if (copy == nullptr)
        return nullptr;
    // PyUnicode_DATA is valid only on a str, so the type check has to come first.
    bool in_place = PyUnicode_Check(object) && record.m_data == PyUnicode_DATA(object);
    // The N format hands over the reference to copy, so it needs no release here; O adds its own
    // reference.
    return Py_BuildValue("(iiNO)", record.m_length, record.m_kind, copy, in_place ? Py_True : Py_False);
}

// ---- error helpers -----------------------------------------------------------------------------

// chain_or_format(exception type, text[, pending exception]): raises through PyShlErr_ChainOrFormat,
// with the pending exception set first when given.
PyObject* probe_chain_or_format(PyObject*, PyObject* args) {
    PyObject* type;
    const char* text;
    PyObject* pending = nullptr;
    if (!PyArg_ParseTuple(args, "Os|O", &type, &text, &pending))
        return nullptr;
    // The type is taken from the instance itself, so pending has to be an exception instance.
    if (pending != nullptr)
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(pending)), pending);
    // Returning null afterwards relies on this call leaving an exception set.
    PyShlErr_ChainOrFormat(type, text);
    return nullptr;
}

// METH_O functions receive the argument itself, METH_VARARGS functions a tuple to parse. The
// all-null entry ends the table.
PyMethodDef g_methods[] = {
    {"intern", probe_intern, METH_NOARGS, "intern(): interns the identifiers"},
    {"set_host", probe_set_host, METH_VARARGS, "set_host(type, is_struct)"},
    {"set_castable", probe_set_castable, METH_VARARGS, "set_castable(type, value)"},
    {"set_interfaces", probe_set_interfaces, METH_VARARGS, "set_interfaces(which, type, *interfaces)"},
    {"set_external_ancestor", probe_set_external_ancestor, METH_VARARGS, "set_external_ancestor(type, ancestor)"},
    {"set_raw", probe_set_raw, METH_VARARGS, "set_raw(type, key, value, remove=False)"},
    {"is_refobj", probe_is_refobj, METH_O, "is_refobj(object): (result, pending)"},
    {"is_instance", probe_is_instance, METH_O, "is_instance(object): (result, struct flag)"},
    {"has_external_ancestor", probe_has_external_ancestor, METH_VARARGS, "(result, pending)"},
    {"contains_additional", probe_contains_additional, METH_VARARGS, "(result, pending)"},
    {"contains_implicit", probe_contains_implicit, METH_VARARGS, "(result, pending)"},
    {"refobj_handle", probe_refobj_handle, METH_O, "refobj_handle(object): handle or None"},
    {"gen_handle", probe_gen_handle, METH_VARARGS, "gen_handle(object, allow_none): (converted, code, payload)"},
    {"string_arg", probe_string_arg, METH_O, "string_arg(object): (length, kind, text, in_place)"},
    {"chain_or_format", probe_chain_or_format, METH_VARARGS, "chain_or_format(type, text[, pending])"},
    {nullptr, nullptr, 0, nullptr},
};

// The size -1 says that the module keeps its state in globals: the types, and the marks set on
// them, are shared by the whole process.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "_tabrix_startup_probe", "Runs the start-up helpers directly.", -1,
                        g_methods};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tabrix_startup_probe() {
    PyObject* module = PyModule_Create(&g_module);
    // Py_CLEAR releases the half-filled module and sets the pointer to null, so the import fails
    // with the error ready_types left.
    if (module != nullptr && !ready_types(module))
        Py_CLEAR(module);
    return module;
}
