// _tabrix_objmodel: a test-only extension module over the object model of marshal/ and pyshell/: host
// singletons bound to the stand-in test classes, hand-built wrapper types with the shared slots, the
// type map and its result conversions, the descriptors, and a small module tree built by the
// module-init pattern with chosen failures.
//
// It attaches to the runtime that orvane.tabrix started (importing it first) and binds its own
// exchange and object services; nothing is handed over to the CLR side again.

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "exchange_host.h"
#include "host_binding.h"
#include "host_environment.h"
#include "object_host.h"
#include "py_clr_object.h"
#include "py_exception_chaining.h"
#include "py_host_state.h"
#include "py_instance_method_descriptor.h"
#include "py_intern_id.h"
#include "py_markattrs.h"
#include "py_method_object_type.h"
#include "py_mixed_method_descriptor.h"
#include "py_module_protocol.h"
#include "py_siblings.h"
#include "py_static_field_descriptor.h"
#include "py_static_method_descriptor.h"
#include "py_type_protocol.h"
#include "py_types_map.h"
#include "py_wrapper_convert.h"

// py_siblings.cpp refers to it; the module entry defines it in the real module.
extern "C" {
// Defined outside the unnamed namespace and with C linkage so that the linker can match it to the
// reference. Nothing in this module assigns it, so it stays null.
PyShCastOpResultNewFn PyShCastOpResult_New = nullptr;
}

namespace {

const char kAssembly[] = "WrpInterop.Orvane.Tabrix";

// The step through uintptr_t gives the integer the width of a pointer before the cast.
// handle_value() makes the same trip backwards.
void* as_handle(unsigned long long value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

// The inverse of handle_converter(): a null handle becomes None and any other an int. The result
// is a new reference, which is why callers can pass it to Py_BuildValue with "N".
PyObject* handle_value(void* handle) {
    if (handle == nullptr)
        Py_RETURN_NONE;
    return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
}

// "K" of PyArg_Parse does not take None; handles travel as int or None.
int handle_converter(PyObject* object, void* target) {
    // Follows the "O&" protocol of PyArg_ParseTuple: 1 for success, 0 with an exception set. On
    // failure the target is left as it was.
    void** out = static_cast<void**>(target);
    if (object == Py_None) {
        *out = nullptr;
        return 1;
    }
    unsigned long long value = PyLong_AsUnsignedLongLong(object);
    // The value -1 is ambiguous: it marks an error, but it is also what the valid handle
    // 0xFFFFFFFFFFFFFFFF converts to. The pending exception tells the two apart; a negative int or
    // an object that is not an int ends here.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred())
        return 0;
    *out = as_handle(value);
    return 1;
}

// Returns the same object, borrowed, or null with TypeError set. Most callers just test the
// result, behind the || that follows argument parsing, so it runs on a parsed object and both
// failures leave an exception for the shared return.
PyTypeObject* type_arg(PyObject* object) {
    if (!PyType_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a type is needed");
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(object);
}

// ---- hosts of the test classes -----------------------------------------------------------------

const char* const kTestHostClasses[] = {"Orvane.Lynkfab.Interop.TestHostA", "Orvane.Lynkfab.Interop.TestHostB",
                                        "Orvane.Lynkfab.Interop.TestHostC"};
// The order is the slot order: First is slot 0, Second slot 1, Last slot 2. TestHost calls the
// slots by index with a fixed signature for each, so reordering the names here alone would call a
// method through the wrong signature.
const char* const kTestHostMethods[] = {"First", "Second", "Last"};
constexpr size_t kTestHostMethodCount = 3;

// Which indexes kTestHostClasses, so it must be 0, 1 or 2. Each value makes a separate class with
// its own singleton and its own slots, which lets one host be invalid while the others work.
template <int Which>
class TestHost : public HostBinding {
public:
    // The host is bound on the first call and kept for the life of the process; a binding that
    // failed is not tried again. The first call therefore has to come after attach() has the
    // runtime ready.
    static const TestHost& get_instance() {
        static TestHost host;
        return host;
    }
    // The cast must repeat the exact signature of the bound method, because the slot is an untyped
    // pointer. The slot is not tested here: first() and is_assignable() check the host state
    // before they call in.
    int32_t First(int32_t a, int32_t b) const { return reinterpret_cast<int32_t (*)(int32_t, int32_t)>(m_slots[0])(a, b); }
    int32_t Second(void* handle) const { return reinterpret_cast<int32_t (*)(void*)>(m_slots[1])(handle); }
    void* Last() const { return reinterpret_cast<void* (*)()>(m_slots[2])(); }
    // Gives the raw pointer so that host_report() can show which methods were bound without
    // calling them.
    void* slot(size_t i) const { return m_slots[i]; }

private:
    TestHost() { bind_all(kTestHostClasses[Which], kTestHostMethods, m_slots, kTestHostMethodCount); }
    void* m_slots[kTestHostMethodCount];
};

using HostA = TestHost<0>;
using HostB = TestHost<1>;
using HostC = TestHost<2>;

// Validity of the host-bound types: Beta over host B, Gamma over host C, and Alpha over host A that
// relies on Beta and Gamma, queried in that order.
bool is_not_valid_beta(std::string& message);
// Both queries are declared ahead because state_alpha() lists them, while their definitions need
// state_beta() and state_gamma() from further down.
bool is_not_valid_gamma(std::string& message);

// The states are functions, not variables, for two reasons. Their addresses serve as template
// arguments for the slots below, and the host is bound on the first call. The type objects are
// built while the library loads, before attach() has run, so nothing may touch a host by then. The
// state is computed once, and later calls return the same object.
const PyHostState& state_alpha() {
    static const PyHostState state = fn_compute_host_state(HostA::get_instance().is_not_valid(),
                                                           HostA::get_instance().error_msg(),
                                                           {is_not_valid_beta, is_not_valid_gamma});
    return state;
}
// The empty list means that Beta relies on no other type: its state comes from host B alone.
// Alpha, by contrast, also takes in the states of Beta and Gamma.
const PyHostState& state_beta() {
    static const PyHostState state =
        fn_compute_host_state(HostB::get_instance().is_not_valid(), HostB::get_instance().error_msg(), {});
    return state;
}
const PyHostState& state_gamma() {
    static const PyHostState state =
        fn_compute_host_state(HostC::get_instance().is_not_valid(), HostC::get_instance().error_msg(), {});
    return state;
}
// Gives the state the signature that the dependency list of fn_compute_host_state() takes. The
// first query also computes the state of Beta, if nothing has asked for it yet.
bool is_not_valid_beta(std::string& message) { return fn_query_host_state(state_beta(), message); }
bool is_not_valid_gamma(std::string& message) { return fn_query_host_state(state_gamma(), message); }

// The types of the tree and the conversions need no host.
const PyHostState& state_free() {
    static const PyHostState state;
    return state;
}

// Reads the host directly and does not go through a PyHostState, so the report shows the host's
// own validity and message without those of the types it relies on.
template <typename Host>
PyObject* host_report() {
    const Host& host = Host::get_instance();
    PyObject* bound = PyList_New(kTestHostMethodCount);
    if (bound == nullptr)
        return nullptr;
    // PyList_SET_ITEM takes over the new reference from PyBool_FromLong and does not release an
    // earlier item, which is right for a list just made with empty places.
    for (size_t i = 0; i < kTestHostMethodCount; ++i)
        PyList_SET_ITEM(bound, i, PyBool_FromLong(host.slot(i) != nullptr));
    // "O" takes its own reference to the shared True or False, while "N" hands over the list, so
    // the list must not be released here afterwards.
    return Py_BuildValue("(OsN)", host.is_not_valid() ? Py_True : Py_False, host.error_msg().c_str(), bound);
}

// host_report(which): (not valid, message, [bound?] per method) of host 'A', 'B' or 'C'.
PyObject* om_host_report(PyObject*, PyObject* args) {
    const char* which;
    if (!PyArg_ParseTuple(args, "s", &which))
        return nullptr;
    // The first character decides, so "Alpha" reports host A as "A" does. An empty string yields
    // its terminator and falls to the default case.
    switch (which[0]) {
    case 'A': return host_report<HostA>();
    case 'B': return host_report<HostB>();
    case 'C': return host_report<HostC>();
    default: PyErr_SetString(PyExc_ValueError, "host A, B or C"); return nullptr;
    }
}

// ---- wrapper types -------------------------------------------------------------------------------

template <const PyHostState& (*State)()>
PyObject* checked_new(PyTypeObject* type, PyObject*, PyObject*) {
    // tp_new has no place for extra data, so the state function is baked in as a template argument
    // and each host-bound type gets its own instantiation. The constructor arguments are ignored.
    return fn_py_clr_type_checked_new(type, State());
}

// _is_assignable(obj) of a host-bound type: validity, then "Second" with the wrapper's handle; a
// CLR error left pending is the result.
template <const PyHostState& (*State)(), typename Host>
PyObject* is_assignable(PyObject*, PyObject* object) {
    // The state comes first because Second is called through a slot that has to be bound. An
    // invalid host ends in null, whatever the object is.
    if (!fn_check_host_state(State()))
        return nullptr;
    // The converter puts the wrapper's handle into m_payload. An object it refuses gives False,
    // and the host is not called for it.
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(object, &record))
        Py_RETURN_FALSE;
    return fn_conv_clr_predicate_to_py_bool(Host::get_instance().Second(record.m_payload));
}

// _first(a, b): the forwarder of "First".
template <const PyHostState& (*State)(), typename Host>
PyObject* first(PyObject*, PyObject* args) {
    // The host is checked before the arguments are parsed, so with an invalid host even a call
    // with wrong arguments reports the host. State and Host are separate template arguments and
    // must name the same host, as state_alpha goes with HostA.
    if (!fn_check_host_state(State()))
        return nullptr;
    int a, b;
    if (!PyArg_ParseTuple(args, "ii", &a, &b))
        return nullptr;
    return PyLong_FromLong(Host::get_instance().First(a, b));
}

// A static member of a template gives Alpha, Beta and Gamma a table each, with the functions of
// their own host. The tables need static storage, since the method descriptors that PyType_Ready
// makes keep pointing at the entries.
template <const PyHostState& (*State)(), typename Host>
struct HostMethods {
    static PyMethodDef defs[];
};
template <const PyHostState& (*State)(), typename Host>
PyMethodDef HostMethods<State, Host>::defs[] = {
    {"get_type", reinterpret_cast<PyCFunction>(&wrapClrObject_get_type), METH_NOARGS, nullptr},
    {"_is_assignable", &is_assignable<State, Host>, METH_O | METH_STATIC, nullptr},
    {"_first", &first<State, Host>, METH_VARARGS | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The table make_wrapper_type() falls back on for a class wrapper given no methods of its own;
// g_struct_methods is its counterpart for structs. They differ in the function behind get_type, so
// a struct must not get this one.
PyMethodDef g_object_methods[] = {
    {"get_type", reinterpret_cast<PyCFunction>(&wrapClrObject_get_type), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyMethodDef g_struct_methods[] = {
    {"get_type", reinterpret_cast<PyCFunction>(&wrapClrStruct_get_type), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
// A method table PyType_Ready refuses (its name is not UTF-8).
PyMethodDef g_unreadyable_methods[] = {
    {"\xff", reinterpret_cast<PyCFunction>(&wrapClrObject_get_type), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Builds a static type that is not ready yet: PyType_Ready has to run before the type is used. The
// type keeps the name and method table as pointers, so both must live as long as it does. Without
// Py_TPFLAGS_BASETYPE, Python code cannot subclass these types.
PyTypeObject make_wrapper_type(const char* name, bool is_struct, newfunc tp_new, PyMethodDef* methods) {
    // The fields not set below stay zero. The null metatype is filled in by PyType_Ready from the
    // base. Returning the type by value works because nothing refers to its address until it is
    // readied.
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = sizeof(PyClrObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_new = tp_new;
    type.tp_init = wrapClrObject_tp_init_fault;
    type.tp_methods = methods != nullptr ? methods : (is_struct ? g_struct_methods : g_object_methods);
    // Dealloc, repr, hash and comparison are switched together, so a type does not mix the class
    // slots with the struct slots. The instance size is the same for both.
    if (is_struct) {
        type.tp_dealloc = reinterpret_cast<destructor>(&wrapClrStruct_tp_dealloc);
        type.tp_repr = reinterpret_cast<reprfunc>(&wrapClrStruct_str);
        type.tp_hash = reinterpret_cast<hashfunc>(&wrapClrStruct_hash);
        type.tp_richcompare = wrapClrStruct_tp_richcompare;
    } else {
        type.tp_dealloc = reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc);
        type.tp_repr = reinterpret_cast<reprfunc>(&wrapClrObject_str);
        type.tp_hash = reinterpret_cast<hashfunc>(&wrapClrObject_hash);
        type.tp_richcompare = wrapClrObject_tp_richcompare;
    }
    return type;
}

// Stands in for a tp_new that fails: whoever makes an instance of Refuser through this slot gets
// null with RuntimeError set, so the error path of the wrapping functions can be reached.
PyObject* refusing_new(PyTypeObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "no wrapper today");
    return nullptr;
}

// This initializer runs while the library loads. It takes just the addresses of state_alpha and of
// the methods, so host A stays unbound until Alpha is first used or reported on.
PyTypeObject g_alpha = make_wrapper_type("_tabrix_objmodel.Alpha", false, checked_new<state_alpha>,
                                         HostMethods<state_alpha, HostA>::defs);
PyTypeObject g_beta = make_wrapper_type("_tabrix_objmodel.Beta", false, checked_new<state_beta>,
                                        HostMethods<state_beta, HostB>::defs);
PyTypeObject g_gamma = make_wrapper_type("_tabrix_objmodel.Gamma", false, checked_new<state_gamma>,
                                         HostMethods<state_gamma, HostC>::defs);
// With null for the methods the type gets g_object_methods, so it has get_type but neither
// _is_assignable nor _first.
PyTypeObject g_refuser = make_wrapper_type("_tabrix_objmodel.Refuser", false, refusing_new, nullptr);

// Interface wrapper types, readied by the tree before its classes, and the classes of the tree.
PyTypeObject g_ishape = make_wrapper_type("_tabrix_objmodel.tree.IShapeLike", false, checked_new<state_free>, nullptr);
PyTypeObject g_ilist = make_wrapper_type("_tabrix_objmodel.tree.IListLike", false, checked_new<state_free>, nullptr);
PyTypeObject g_circle = make_wrapper_type("_tabrix_objmodel.tree.Circle", false, checked_new<state_free>, nullptr);
PyTypeObject g_shape = make_wrapper_type("_tabrix_objmodel.tree.Shape", false, checked_new<state_free>, nullptr);
// The one struct among the tree's types. The flag here chooses the wrapper's slots and has to
// agree with the struct flag of the "Spot" entry in build_tree().
PyTypeObject g_spot = make_wrapper_type("_tabrix_objmodel.tree.Spot", true, checked_new<state_free>, nullptr);
PyTypeObject g_static = make_wrapper_type("_tabrix_objmodel.tree.Static", false, checked_new<state_free>, nullptr);
PyTypeObject g_unreadyable =
    make_wrapper_type("_tabrix_objmodel.tree.Unreadyable", false, checked_new<state_free>, g_unreadyable_methods);

// A plain static type without an instance dictionary, to carry descriptors.
PyTypeObject make_carrier() {
    // An instance is a bare object header and tp_dictoffset stays zero, so an attribute found on
    // an instance comes from the type. tp_new is set by hand because a static type derived
    // straight from object does not inherit it.
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "_tabrix_objmodel.Carrier";
    type.tp_basicsize = sizeof(PyObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_new = PyType_GenericNew;
    return type;
}
PyTypeObject g_carrier = make_carrier();

// The types added to the module when it is imported. g_unreadyable is left out on purpose of its
// table: PyType_Ready refuses it, and the import would fail with it.
PyTypeObject* const g_module_types[] = {&g_alpha, &g_beta, &g_gamma, &g_refuser, &g_ishape,
                                        &g_ilist, &g_circle, &g_shape, &g_spot, &g_static,
                                        &g_carrier};

// ---- the module tree ---------------------------------------------------------------------------

long g_answer_reads = 0;

// Each read gives a new number, 42001 and then 42002, so a value that was cached can be told from
// one read anew. The counter is shared by all the getters that use this function and is not reset
// between builds, so compare reads with each other, not with a fixed number.
PyObject* read_answer(PyObject*, void*) { return PyLong_FromLong(42000 + ++g_answer_reads); }

PyGetSetDef g_answer_def = {const_cast<char*>("answer"), read_answer, nullptr, nullptr, nullptr};

// Which step of the tree fails, chosen by build().
enum class Fault {
    None,
    Create,
    ChildInit,
    ChildAdd,
    Ready,
    EnumBuild,
    EnumAdd,
    ClassAdd,
    // This fault and the three after it are not tested in build_tree() or its helpers. om_build()
    // brings them about by swapping the key of the mark; the value here just names the case.
    Additional,
    Implicit,
    Host,
    Castable,
    Installer,
};
// Set by om_build() right before build_tree() and put back to None right after. build_tree(),
// build_color() and static_installer() read it, because the callbacks take no arguments through
// which the choice could reach them.
Fault g_fault = Fault::None;

// Returns 0, or -1 with an exception set. The type must be ready, because the descriptor goes
// straight into its tp_dict; ordinary attribute assignment is refused on static types.
int install_static(PyTypeObject* owner, PyGetSetDef* def) {
    PyObject* descr = PyShDescr_NewStaticField(owner, def);
    // Covers both a descriptor that was not made and one that could not be stored, which is why
    // the release below has to allow for null.
    if (descr == nullptr || PyDict_SetItemString(owner->tp_dict, def->name, descr) < 0) {
        PyShlErr_TypeInitializationInternalError(-1020, owner->tp_name, def->name);
        Py_XDECREF(descr);
        return -1;
    }
    // The dictionary holds its own reference by now, so the one from creation is dropped.
    Py_DECREF(descr);
    // Python caches attribute lookups per type, and a direct write to tp_dict goes past that
    // cache. Without this call a lookup made earlier could keep giving its old result.
    PyType_Modified(owner);
    return 0;
}

// The chosen fault raises its own error and then reports it with the same code and names that
// install_static() uses, so the caller sees the same kind of failure as from a real one.
int static_installer() {
    if (g_fault == Fault::Installer) {
        PyErr_SetString(PyExc_RuntimeError, "no room for the static member");
        PyShlErr_TypeInitializationInternalError(-1020, g_static.tp_name, g_answer_def.name);
        return -1;
    }
    return install_static(&g_static, &g_answer_def);
}

// Returns a new reference to the enumeration class, or null with an exception set. build_tree()
// passes it as a callback, so it runs while the tree is being built.
PyObject* build_color() {
    if (g_fault == Fault::EnumBuild) {
        PyErr_SetString(PyExc_ValueError, "no members for this enumeration");
        return nullptr;
    }
    PyObject* int_enum = PyShImport_ImportType("enum", PyWrpIdTypeName_IntEnum);
    if (int_enum == nullptr)
        return nullptr;
    // The format builds two arguments, as in IntEnum("Color", [("RED", 1), ("GREEN", 2)]). IntEnum
    // is released whether or not the call worked, and a null result goes back to the caller with
    // its exception.
    PyObject* color = PyObject_CallFunction(int_enum, "s[(si)(si)]", "Color", "RED", 1, "GREEN", 2);
    Py_DECREF(int_enum);
    return color;
}

// Just the end marker: the module definitions that must succeed share this empty table.
PyMethodDef g_no_methods[] = {{nullptr, nullptr, 0, nullptr}};
PyObject* nothing(PyObject*, PyObject*) { Py_RETURN_NONE; }
// A module method that sets METH_STATIC: PyModule_Create2 refuses such a table.
PyMethodDef g_bad_methods[] = {
    {"bad", nothing, METH_NOARGS | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 says that the module keeps its state in globals. g_bad_tree_def has the same name
// but the refused method table, so the Create fault differs from a good build in nothing else.
PyModuleDef g_tree_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree", nullptr, -1, g_no_methods};
PyModuleDef g_bad_tree_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree", nullptr, -1, g_bad_methods};
PyModuleDef g_leaf_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree.leaf", nullptr, -1, g_no_methods};
PyModuleDef g_deep_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree.leaf.deep", nullptr, -1, g_no_methods};
PyModuleDef g_sprout_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree.sprout", nullptr, -1, g_no_methods};
// The child whose creation fails because of its method table. build_tree() puts it in the place of
// sprout for the ChildInit fault.
PyModuleDef g_broken_def = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel.tree.broken", nullptr, -1, g_bad_methods};

// A spec with a definition and nothing else: all the arrays are null and their counts zero. A
// caller that sets an array has to set its count as well, as init_leaf() does with children and
// child_count.
PyShModuleSpec bare_spec(PyModuleDef* def) { return PyShModuleSpec{def, false, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0}; }

PyObject* init_deep() { return PyShModule_InitFromSpec(bare_spec(&g_deep_def)); }

const PyShChildModule g_leaf_children[] = {{"deep", init_deep}};

// leaf has a child of its own, so a good build goes two levels below the tree: tree, leaf, deep.
// The recursion runs through PyShModule_InitFromSpec(), which is given init_deep as a callback.
PyObject* init_leaf() {
    PyShModuleSpec spec = bare_spec(&g_leaf_def);
    spec.children = g_leaf_children;
    spec.child_count = 1;
    return PyShModule_InitFromSpec(spec);
}
PyObject* init_sprout() { return PyShModule_InitFromSpec(bare_spec(&g_sprout_def)); }
PyObject* init_broken() { return PyShModule_InitFromSpec(bare_spec(&g_broken_def)); }

// The spec holds pointers to the local arrays, so they have to stay in scope until
// PyShModule_InitFromSpec() returns. The type objects are globals, so repeated builds work on the
// same types.
PyObject* build_tree() {
    // The byte 0xFF cannot occur in UTF-8, so no Python string can be made from such a name and
    // the step that adds the member fails. leaf comes first and is sound, so both child faults
    // strike after one child has been built.
    const PyShChildModule children[] = {
        {"leaf", init_leaf},
        {g_fault == Fault::ChildAdd ? "\xff" : "sprout", g_fault == Fault::ChildInit ? init_broken : init_sprout},
    };
    PyTypeObject* const interop_types[] = {&g_ishape, &g_ilist};
    const PyShEnumEntry enums[] = {{g_fault == Fault::EnumAdd ? "\xff" : "Color", build_color}};
    // The number before the braces counts the interfaces inside them: 0 for Circle, 1 for Shape, 2
    // for Spot. The two must be changed together, and each interface named here is also in
    // interop_types.
    const PyShClassEntry classes[] = {
        {g_fault == Fault::ClassAdd ? "\xff" : "Circle", &g_circle, u"Orvane.Tabrix.Tests.Circle", false, 0, {}, nullptr},
        {"Shape", &g_shape, u"Orvane.Tabrix.Tests.Shape", false, 1, {&g_ishape}, nullptr},
        {"Spot", &g_spot, u"Orvane.Tabrix.Tests.Spot", true, 2, {&g_ishape, &g_ilist}, nullptr},
        {"Static", &g_static, u"Orvane.Tabrix.Tests.Static", false, 0, {}, static_installer},
        {"Unreadyable", &g_unreadyable, u"Orvane.Tabrix.Tests.Unreadyable", false, 0, {}, nullptr},
    };
    PyShModuleSpec spec = bare_spec(g_fault == Fault::Create ? &g_bad_tree_def : &g_tree_def);
    spec.add_descriptor_types = true;
    spec.children = children;
    spec.child_count = 2;
    spec.interop_types = interop_types;
    spec.interop_type_count = 2;
    spec.enums = enums;
    spec.enum_count = 1;
    spec.classes = classes;
    // The count alone decides whether Unreadyable takes part: 4 stops before it and 5 includes it.
    // It must stay the last entry, and a class added before it raises both numbers.
    spec.class_count = g_fault == Fault::Ready ? 5 : 4;
    return PyShModule_InitFromSpec(spec);
}

// build(fault=""): the tree built by the pattern, with one step made to fail. The mark faults put
// an unhashable object in place of the mark's key for the duration of the build.
PyObject* om_build(PyObject*, PyObject* args) {
    // Without an argument the name stays empty and matches the first entry of the table, which
    // builds the tree with no fault.
    const char* name = "";
    if (!PyArg_ParseTuple(args, "|s", &name))
        return nullptr;
    struct Named {
        const char* name;
        Fault fault;
        PyObject** key;
    } const faults[] = {
        {"", Fault::None, nullptr},
        {"create", Fault::Create, nullptr},
        {"child_init", Fault::ChildInit, nullptr},
        {"child_add", Fault::ChildAdd, nullptr},
        {"ready", Fault::Ready, nullptr},
        {"enum_build", Fault::EnumBuild, nullptr},
        {"enum_add", Fault::EnumAdd, nullptr},
        {"class_add", Fault::ClassAdd, nullptr},
        {"additional", Fault::Additional, &PyWrpIdMarkattr_AdditionalInterfaces},
        {"implicit", Fault::Implicit, &PyWrpIdMarkattr_ImplicitInterfaces},
        {"host", Fault::Host, &PyWrpIdMarkattr_OrvaneClrHost},
        {"castable", Fault::Castable, &PyWrpIdMarkattr_OrvaneClrCastableObj},
        {"installer", Fault::Installer, nullptr},
    };
    const Named* chosen = nullptr;
    // The loop does not stop at a match, but the names are distinct, so at most one entry is
    // chosen.
    for (const Named& fault : faults)
        if (std::strcmp(fault.name, name) == 0)
            chosen = &fault;
    if (chosen == nullptr) {
        PyErr_Format(PyExc_ValueError, "no fault '%s'", name);
        return nullptr;
    }
    PyObject* kept_key = nullptr;
    if (chosen->key != nullptr) {
        // A list has no hash, so using it as a dictionary key raises TypeError. That makes the
        // step that stores the mark fail while the steps before it run as usual.
        PyObject* unhashable = PyList_New(0);
        if (unhashable == nullptr)
            return nullptr;
        // References are moved, not counted: kept_key takes over the one the global held, and the
        // global takes over that of the new list. The restore below undoes both.
        kept_key = *chosen->key;
        *chosen->key = unhashable;
    }
    g_fault = chosen->fault;
    PyObject* tree = build_tree();
    // A failed build comes back as a null result, so this line and the restore below run in either
    // case. Otherwise the next build would start with the fault or the unhashable key still in
    // place.
    g_fault = Fault::None;
    if (kept_key != nullptr) {
        // Drops the list before the global gets its first key back. An exception from the failed
        // build stays pending and is raised when the null tree is returned.
        Py_DECREF(*chosen->key);
        *chosen->key = kept_key;
    }
    return tree;
}

// ---- wrapping and the type map -------------------------------------------------------------------

// wrap(handle, type): fn_py_clr_type_generic_new.
PyObject* om_wrap(PyObject*, PyObject* args) {
    // The "O&" in the format takes two C arguments, the converter and its target. The type is
    // borrowed from the argument tuple, which outlives the call.
    void* handle;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "O&O", handle_converter, &handle, &type) || type_arg(type) == nullptr)
        return nullptr;
    return fn_py_clr_type_generic_new(handle, reinterpret_cast<PyTypeObject*>(type));
}

// wrap_declared(handle, type): fn_conv_clr_clsobj_to_py_clsobj.
PyObject* om_wrap_declared(PyObject*, PyObject* args) {
    void* handle;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "O&O", handle_converter, &handle, &type) || type_arg(type) == nullptr)
        return nullptr;
    return fn_conv_clr_clsobj_to_py_clsobj(handle, reinterpret_cast<PyTypeObject*>(type));
}

// The test looks at the instance size, not at the type: it turns away objects too small to hold
// the wrapper's fields before the handle is read. A null handle comes back as None.
PyObject* om_handle_of(PyObject*, PyObject* object) {
    if (Py_TYPE(object)->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PyClrObject))) {
        PyErr_SetString(PyExc_TypeError, "not a wrapper");
        return nullptr;
    }
    return handle_value(fn_clr_handle_of(object));
}

// register(name, type): the type-map entry of a CLR full name.
PyObject* om_register(PyObject*, PyObject* args) {
    const char* name;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "sO", &name, &type) || type_arg(type) == nullptr)
        return nullptr;
    // Each char is widened to one char16_t with no decoding, so the name has to be ASCII.
    // om_lookup() widens in the same way, and so finds what was registered here.
    std::u16string key(name, name + std::strlen(name));
    PyWrpTypesMap::get_instance()->add(key, reinterpret_cast<PyTypeObject*>(type));
    Py_RETURN_NONE;
}

PyObject* om_lookup(PyObject*, PyObject* args) {
    const char* name;
    if (!PyArg_ParseTuple(args, "s", &name))
        return nullptr;
    PyTypeObject* type = nullptr;
    // A name that is not in the map is no error and gives None. A type that is found needs a
    // reference of its own, since the result is handed to Python.
    if (!PyWrpTypesMap::get_instance()->find(std::u16string(name, name + std::strlen(name)), type))
        Py_RETURN_NONE;
    Py_INCREF(type);
    return reinterpret_cast<PyObject*>(type);
}

// A PyCollectionArg from (kind, payload, key): the payload is a handle for kinds 0 and 1, the object
// itself for kind 2.
bool collection_arg(PyObject* args, PyCollectionArg& record, PyTypeObject*& declared) {
    // Returns false with an exception set when the arguments do not fit; record and declared are
    // then not to be used. On success declared is borrowed from the arguments.
    int kind;
    PyObject* payload;
    long long key;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "iOLO", &kind, &payload, &key, &type) || type_arg(type) == nullptr)
        return false;
    record = PyCollectionArg{kind, 0, nullptr, key};
    // For this kind the payload is the Python object itself, borrowed from the argument tuple, so
    // the record must not be kept after the call. For other kinds the payload has to be an int or
    // None, and None gives a null handle.
    if (kind == COLL_PY_OBJECT)
        record.m_payload = payload;
    else if (!handle_converter(payload, &record.m_payload))
        return false;
    declared = reinterpret_cast<PyTypeObject*>(type);
    return true;
}

PyObject* om_conv_ifc(PyObject*, PyObject* args) {
    void* handle;
    long long key;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "O&LO", handle_converter, &handle, &key, &type) || type_arg(type) == nullptr)
        return nullptr;
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(PyObjectOutArg{handle, key}, reinterpret_cast<PyTypeObject*>(type));
}

// One body serves conv_wps, conv_btp and conv_abs: the conversion is a template argument, since a
// method table entry can hold no more than a function pointer. A conversion needs this exact
// signature to be added in the same way.
template <PyObject* (*Convert)(const PyCollectionArg&, PyTypeObject*)>
PyObject* om_conv_collection(PyObject*, PyObject* args) {
    PyCollectionArg record;
    PyTypeObject* declared;
    if (!collection_arg(args, record, declared))
        return nullptr;
    return Convert(record, declared);
}

PyObject* om_conv_vlarr(PyObject*, PyObject* args) {
    int code;
    void* handle;
    PyObject *object_type, *value_type;
    if (!PyArg_ParseTuple(args, "iO&OO", &code, handle_converter, &handle, &object_type, &value_type) ||
        type_arg(object_type) == nullptr || type_arg(value_type) == nullptr)
        return nullptr;
    return fn_conv_clr_vlarr_to_py_vlarr(VariantArg{code, 0, handle}, reinterpret_cast<PyTypeObject*>(object_type),
                                         reinterpret_cast<PyTypeObject*>(value_type));
}

PyObject* om_write_tpo(PyObject*, PyObject* args) {
    void* handle;
    long long key;
    if (!PyArg_ParseTuple(args, "O&L", handle_converter, &handle, &key))
        return nullptr;
    return fn_write_py_tpo(handle, key);
}

// try_write_tpo(handle, key): (status, object or None, error pending?)
PyObject* om_try_write_tpo(PyObject*, PyObject* args) {
    void* handle;
    long long key;
    if (!PyArg_ParseTuple(args, "O&L", handle_converter, &handle, &key))
        return nullptr;
    // A negative status means that an exception is set, and it is raised. Other statuses are
    // returned as they are, with None if no object was written. "N" hands the object's reference
    // to the tuple.
    PyObject* out = nullptr;
    int status = fn_try_write_py_tpo(handle, key, &out);
    if (status < 0)
        return nullptr;
    return Py_BuildValue("(iN)", status, out != nullptr ? out : fn_py_return_none());
}

// ---- recognising objects, handle converters ------------------------------------------------------

// is_this_module(obj): None, or the struct flag.
PyObject* om_is_this_module(PyObject*, PyObject* object) {
    // The starting value shows through: a result of -7 means that the object was recognised but
    // the flag was not written.
    int is_struct = -7;
    if (!fn_is_this_module_clr_instance(object, &is_struct))
        Py_RETURN_NONE;
    return PyLong_FromLong(is_struct);
}

PyObject* om_is_this_module_object(PyObject*, PyObject* object) {
    return PyBool_FromLong(fn_is_this_module_clr_object(object));
}

PyObject* om_has_length(PyObject*, PyObject* object) { return PyBool_FromLong(PyShlObject_HasLength(object)); }
PyObject* om_has_iter(PyObject*, PyObject* object) { return PyBool_FromLong(PyShlObject_HasIter(object)); }

// gen_handle(obj): (code, handle) through fn_conv_py_obj_to_clr_gen_handle, or None when refused.
PyObject* om_gen_handle(PyObject*, PyObject* object) {
    // The code starts at -1 so that a converter that accepts the object without writing a code can
    // be noticed in the result.
    VariantArg record = {-1, 0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(object, &record))
        Py_RETURN_NONE;
    return Py_BuildValue("(iN)", record.m_code, handle_value(record.m_payload));
}

// ref_handle(obj): the handle through fn_conv_py_obj_to_clr_refobj_not_null_handle, or False.
PyObject* om_ref_handle(PyObject*, PyObject* object) {
    // A refusal gives False, not None, because handle_value() already uses None for a null handle.
    void* handle = nullptr;
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &handle))
        Py_RETURN_FALSE;
    return handle_value(handle);
}

// ---- slots called from C -------------------------------------------------------------------------

// repr_with_pending(obj): the string form called with ValueError("kept") pending: (result or None,
// the pending error after the call).
PyObject* om_repr_with_pending(PyObject*, PyObject* object) {
    PyErr_SetString(PyExc_ValueError, "kept");
    // The slot is called directly, since PyObject_Repr is not meant to be entered with an
    // exception pending. If the slot fails with an error of its own, the result shows None and
    // that error in place of "kept".
    PyObject* text = Py_TYPE(object)->tp_repr(object);
    PyObject *type, *value, *traceback;
    // Fetching clears the pending error, so the tuple can be built and returned as a normal
    // result. Normalizing turns the value into an exception instance, as it may still be a plain
    // message. None in second place means that the slot lost the error.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return Py_BuildValue("(NN)", text != nullptr ? text : fn_py_return_none(),
                         value != nullptr ? value : fn_py_return_none());
}

// dealloc_with_pending(handle, type): a wrapper of the handle made and dropped with
// ValueError("kept") pending; the error pending afterwards.
PyObject* om_dealloc_with_pending(PyObject*, PyObject* args) {
    void* handle;
    PyObject* type;
    if (!PyArg_ParseTuple(args, "O&O", handle_converter, &handle, &type) || type_arg(type) == nullptr)
        return nullptr;
    PyObject* wrapper = fn_py_clr_type_generic_new(handle, reinterpret_cast<PyTypeObject*>(type));
    if (wrapper == nullptr)
        return nullptr;
    // The error is set after the wrapper has been made, so the drop is what runs with it pending.
    // With no other reference to the wrapper, Py_DECREF calls tp_dealloc at once, and a dealloc
    // that clears or replaces the error shows in the result.
    PyErr_SetString(PyExc_ValueError, "kept");
    Py_DECREF(wrapper);
    PyObject *error_type, *value, *traceback;
    PyErr_Fetch(&error_type, &value, &traceback);
    PyErr_NormalizeException(&error_type, &value, &traceback);
    Py_XDECREF(error_type);
    Py_XDECREF(traceback);
    // The reference from PyErr_Fetch goes to the caller as it is, so value is not released with
    // the other two. None means that the error did not survive.
    return value != nullptr ? value : fn_py_return_none();
}

// mirrex_handle(obj): the handle a mirrex object stands for, or None.
PyObject* om_mirrex_handle(PyObject*, PyObject* object) {
    // The converter is reached through a function pointer, so it is tested for null before the
    // call. A missing converter, a refusal and a null handle all give None.
    void* handle = nullptr;
    if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object == nullptr ||
        wrpPyl_trancaps_py_to_clr_359C4ED8_Object(object, &handle) == 0)
        Py_RETURN_NONE;
    return handle_value(handle);
}

// ---- descriptors ---------------------------------------------------------------------------------

PyObject* self_or_none(PyObject* self) { return self != nullptr ? self : Py_None; }

// The leading string tells which C function ran, and the second item shows the receiver it got.
// self_or_none() matters here because Py_BuildValue fails on a null object, and a function called
// without a receiver gets null.
PyObject* echo_noargs(PyObject* self, PyObject*) { return Py_BuildValue("(sO)", "noargs", self_or_none(self)); }
PyObject* echo_o(PyObject* self, PyObject* arg) { return Py_BuildValue("(sOO)", "o", self_or_none(self), arg); }
PyObject* echo_va(PyObject* self, PyObject* args, PyObject* kwargs) {
    return Py_BuildValue("(sOOO)", "va", self_or_none(self), args, kwargs != nullptr ? kwargs : Py_None);
}
// Has the signature of echo_noargs but another tag, so the result of a mixed descriptor shows
// which of its two functions was called.
PyObject* echo_other(PyObject* self, PyObject*) { return Py_BuildValue("(sO)", "other", self_or_none(self)); }

// The position matters to echo_def(): entries 0 to 3 are the instance forms and 4 to 6 the static
// ones, in the same order but without "other". Some entries have a docstring, one an empty one and
// some none. There is no end marker, so the table must not be given to code that looks for one.
PyMethodDef g_echo_defs[] = {
    {"echo_noargs", echo_noargs, METH_NOARGS, "Echoes its receiver."},
    {"echo_o", echo_o, METH_O, ""},
    {"echo_va", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(echo_va)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {"echo_other", echo_other, METH_NOARGS, nullptr},
    {"echo_noargs", echo_noargs, METH_NOARGS | METH_STATIC, "Echoes nothing."},
    {"echo_o", echo_o, METH_O | METH_STATIC, nullptr},
    {"echo_va", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(echo_va)),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC, nullptr},
};

PyMethodDef* echo_def(const char* form, bool is_static) {
    const char* const forms[] = {"noargs", "o", "va", "other"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(forms[i], form) == 0) {
            // The table has no static "other": index 4 + 3 = 7 would lie past its end, so this
            // pair leaves the loop and raises ValueError. The static form "va" gives 4 + 2 = 6,
            // the last entry.
            if (is_static && i == 3)
                break;
            return &g_echo_defs[is_static ? 4 + i : i];
        }
    PyErr_Format(PyExc_ValueError, "no form '%s'", form);
    return nullptr;
}

// Both entries read the same counter, and they differ in name and docstring.
PyGetSetDef g_field_defs[] = {
    {const_cast<char*>("answer"), read_answer, nullptr, nullptr, nullptr},
    {const_cast<char*>("documented"), read_answer, nullptr, const_cast<char*>("The answer, read anew."), nullptr},
};

// field_descr(owner, documented=False)
PyObject* om_field_descr(PyObject*, PyObject* args) {
    PyObject* owner;
    int documented = 0;
    if (!PyArg_ParseTuple(args, "O|p", &owner, &documented) || type_arg(owner) == nullptr)
        return nullptr;
    return PyShDescr_NewStaticField(reinterpret_cast<PyTypeObject*>(owner), &g_field_defs[documented ? 1 : 0]);
}

// instance_descr(owner, form) / static_descr(owner, form)
PyObject* om_instance_descr(PyObject*, PyObject* args) {
    PyObject* owner;
    const char* form;
    if (!PyArg_ParseTuple(args, "Os", &owner, &form) || type_arg(owner) == nullptr)
        return nullptr;
    // An unknown form has already set ValueError, so the null is just passed on.
    PyMethodDef* def = echo_def(form, false);
    return def != nullptr ? PyShDescr_NewInstanceMethod(reinterpret_cast<PyTypeObject*>(owner), def) : nullptr;
}

PyObject* om_static_descr(PyObject*, PyObject* args) {
    PyObject* owner;
    const char* form;
    if (!PyArg_ParseTuple(args, "Os", &owner, &form) || type_arg(owner) == nullptr)
        return nullptr;
    PyMethodDef* def = echo_def(form, true);
    return def != nullptr ? PyShDescr_NewStaticMethod(reinterpret_cast<PyTypeObject*>(owner), def) : nullptr;
}

// mixed_descr(owner): static echo_noargs on the class, instance echo_other on instances.
PyObject* om_mixed_descr(PyObject*, PyObject* args) {
    PyObject* owner;
    if (!PyArg_ParseTuple(args, "O", &owner) || type_arg(owner) == nullptr)
        return nullptr;
    // Both pairs of form and flag are in the table, so echo_def() does not return null here.
    return PyShDescr_NewMixedMethod(reinterpret_cast<PyTypeObject*>(owner), echo_def("noargs", true),
                                    echo_def("other", false));
}

// method(owner, form, instance=None, static=False): PyShCMethod_New.
PyObject* om_method(PyObject*, PyObject* args) {
    PyObject* owner;
    const char* form;
    PyObject* instance = Py_None;
    int is_static = 0;
    if (!PyArg_ParseTuple(args, "Os|Op", &owner, &form, &instance, &is_static) || type_arg(owner) == nullptr)
        return nullptr;
    PyMethodDef* def = echo_def(form, is_static != 0);
    if (def == nullptr)
        return nullptr;
    // None stands for "no instance" and is passed as null, so None itself cannot be bound as the
    // receiver through this function.
    return PyShCMethod_New(reinterpret_cast<PyTypeObject*>(owner), def, instance == Py_None ? nullptr : instance);
}

// install(type, name, value): stores into the type's own dictionary (static types too).
PyObject* om_install(PyObject*, PyObject* args) {
    PyObject *type, *name, *value;
    if (!PyArg_ParseTuple(args, "OUO", &type, &name, &value) || type_arg(type) == nullptr)
        return nullptr;
    PyTypeObject* target = reinterpret_cast<PyTypeObject*>(type);
    // The write goes past the type's own attribute assignment, which refuses static types. The
    // type must be ready so that tp_dict exists, and the cached lookups have to be dropped
    // afterwards.
    if (PyDict_SetItem(target->tp_dict, name, value) < 0)
        return nullptr;
    PyType_Modified(target);
    Py_RETURN_NONE;
}

// ---- module --------------------------------------------------------------------------------------

PyMethodDef g_methods[] = {
    {"host_report", om_host_report, METH_VARARGS, "host_report(which): (not valid, message, bound)"},
    {"build", om_build, METH_VARARGS, "build(fault=''): the tree module"},
    {"wrap", om_wrap, METH_VARARGS, "wrap(handle, type)"},
    {"wrap_declared", om_wrap_declared, METH_VARARGS, "wrap_declared(handle, type)"},
    {"handle_of", om_handle_of, METH_O, "handle_of(wrapper)"},
    {"register", om_register, METH_VARARGS, "register(clr_name, type)"},
    {"lookup", om_lookup, METH_VARARGS, "lookup(clr_name)"},
    {"conv_ifc", om_conv_ifc, METH_VARARGS, "conv_ifc(handle, key, declared)"},
    {"conv_wps", om_conv_collection<fn_conv_clr_ifcimpl_to_py_ifcimpl_wps>, METH_VARARGS,
     "conv_wps(kind, payload, key, declared)"},
    {"conv_btp", om_conv_collection<fn_conv_clr_btpobj_to_py_btpobj>, METH_VARARGS,
     "conv_btp(kind, payload, key, declared)"},
    {"conv_abs", om_conv_collection<fn_conv_clr_absobj_to_py_absobj>, METH_VARARGS,
     "conv_abs(kind, payload, key, declared)"},
    {"conv_vlarr", om_conv_vlarr, METH_VARARGS, "conv_vlarr(code, handle, object_type, value_type)"},
    {"write_tpo", om_write_tpo, METH_VARARGS, "write_tpo(handle, key)"},
    {"try_write_tpo", om_try_write_tpo, METH_VARARGS, "try_write_tpo(handle, key): (status, object)"},
    {"is_this_module", om_is_this_module, METH_O, "is_this_module(obj): None or the struct flag"},
    {"is_this_module_object", om_is_this_module_object, METH_O, "is_this_module_object(obj)"},
    {"has_length", om_has_length, METH_O, "has_length(obj)"},
    {"has_iter", om_has_iter, METH_O, "has_iter(obj)"},
    {"gen_handle", om_gen_handle, METH_O, "gen_handle(obj): (code, handle) or None"},
    {"ref_handle", om_ref_handle, METH_O, "ref_handle(obj): handle or False"},
    {"repr_with_pending", om_repr_with_pending, METH_O, "repr_with_pending(obj): (text, pending)"},
    {"dealloc_with_pending", om_dealloc_with_pending, METH_VARARGS, "dealloc_with_pending(handle, type): pending"},
    {"mirrex_handle", om_mirrex_handle, METH_O, "mirrex_handle(obj)"},
    {"field_descr", om_field_descr, METH_VARARGS, "field_descr(owner, documented=False)"},
    {"instance_descr", om_instance_descr, METH_VARARGS, "instance_descr(owner, form)"},
    {"static_descr", om_static_descr, METH_VARARGS, "static_descr(owner, form)"},
    {"mixed_descr", om_mixed_descr, METH_VARARGS, "mixed_descr(owner)"},
    {"method", om_method, METH_VARARGS, "method(owner, form, instance=None, static=False)"},
    {"install", om_install, METH_VARARGS, "install(type, name, value)"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "_tabrix_objmodel", "The object model, run directly.", -1,
                        g_methods};

// The runtime orvane.tabrix started, the two services and the mirrex converters.
bool attach() {
    // Importing the package is what starts the runtime, so it has to come before everything else
    // here. The reference can be dropped at once, because sys.modules keeps the module alive.
    PyObject* tabrix = PyImport_ImportModule("orvane.tabrix");
    if (tabrix == nullptr)
        return false;
    Py_DECREF(tabrix);
    // The tree needs the interned names: om_build() swaps the mark keys among them, and
    // build_color() uses one to find IntEnum.
    if (!fn_intern_identifiers())
        return false;
    // A C++ exception must not travel into the interpreter, which is C code, so it is turned into
    // ImportError here.
    try {
        HostEnvironment& host = HostEnvironment::instance(nullptr, false, "orvane", "tabrix", nullptr, nullptr);
        if (!host.is_domain_ready()) {
            PyErr_SetString(PyExc_ImportError, "the runtime is not ready");
            return false;
        }
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return false;
    }
    ExchangeHost* exchange = ExchangeHost::get_instance();
    // Binds the exchange services by the assembly name. This and the object services are checked
    // here so that a missing one fails the import with its own message, not a later call.
    if (!exchange->initialize(kAssembly)) {
        PyErr_SetString(PyExc_ImportError, exchange->error_msg().c_str());
        return false;
    }
    if (ObjectHost::get_instance()->is_not_valid()) {
        PyErr_SetString(PyExc_ImportError, ObjectHost::get_instance()->error_msg().c_str());
        return false;
    }
    // Zero is success for this call, so it is turned into the true that the caller expects.
    return wrpPyl_ciap_9D393A14_tabrix() == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tabrix_objmodel() {
    // Comes before the module and its types are set up, so a runtime that is not ready fails the
    // import with nothing to undo.
    if (!attach())
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (module == nullptr)
        return nullptr;
    for (PyTypeObject* type : g_module_types) {
        // Takes the part after the last dot, so "_tabrix_objmodel.tree.Circle" is added as
        // "Circle". Each tp_name in the list must contain a dot, since strrchr returns null
        // without one.
        const char* name = std::strrchr(type->tp_name, '.') + 1;
        if (PyShModule_AddType(module, type, name) < 0) {
            // Releases the half-filled module. The types are static objects and stay as they are.
            Py_DECREF(module);
            return nullptr;
        }
    }
    return module;
}
