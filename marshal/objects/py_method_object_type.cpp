#include "py_method_object_type.h"

#include <cstddef>
#include <cstdint>

namespace {

Py_ssize_t count_of(PyObject* args) { return args != nullptr ? PyTuple_GET_SIZE(args) : 0; }

bool has_keywords(PyObject* kwargs) { return kwargs != nullptr && PyDict_Size(kwargs) != 0; }

const char* name_of(PyShCMethodObject* self) { return self->m_def->ml_name; }

PyObject* no_keywords_error(PyShCMethodObject* self) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", name_of(self));
    return nullptr;
}

// The C function with the argument tuple, with or without the keyword dictionary.
PyObject* call_with_args(PyShCMethodObject* self, PyObject* receiver, PyObject* args, PyObject* kwargs) {
    if ((self->m_def->ml_flags & METH_KEYWORDS) != 0) {
        auto function = reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(self->m_def->ml_meth));
        return function(receiver, args, kwargs);
    }
    if (has_keywords(kwargs))
        return no_keywords_error(self);
    return self->m_def->ml_meth(receiver, args);
}

// The first argument of an unbound call: present and an instance of the owner; null with TypeError.
PyObject* unbound_receiver(PyShCMethodObject* self, PyObject* args) {
    if (count_of(args) == 0) {
        PyErr_Format(PyExc_TypeError, "unbound method %.200s() needs a 'self' argument", name_of(self));
        return nullptr;
    }
    PyObject* receiver = PyTuple_GET_ITEM(args, 0);
    if (!fn_py_descr_check_instance(name_of(self), self->m_owner, receiver))
        return nullptr;
    return receiver;
}

// The address rotated right by 4 bits, -1 mapped to -2.
Py_hash_t pointer_hash(const void* pointer) {
    auto bits = reinterpret_cast<uintptr_t>(pointer);
    bits = (bits >> 4) | (bits << (8 * sizeof(uintptr_t) - 4));
    auto hash = static_cast<Py_hash_t>(bits);
    return hash == -1 ? -2 : hash;
}

void method_dealloc(PyObject* object) {
    auto* self = reinterpret_cast<PyShCMethodObject*>(object);
    PyObject_GC_UnTrack(object);
    if (self->m_weakreflist != nullptr)
        PyObject_ClearWeakRefs(object);
    Py_XDECREF(self->m_owner);
    Py_XDECREF(self->m_instance);
    PyObject_GC_Del(object);
}

int method_traverse(PyObject* object, visitproc visit, void* arg) {
    auto* self = reinterpret_cast<PyShCMethodObject*>(object);
    Py_VISIT(self->m_owner);
    Py_VISIT(self->m_instance);
    return 0;
}

PyObject* method_repr(PyObject* object) {
    auto* self = reinterpret_cast<PyShCMethodObject*>(object);
    if (self->m_instance != nullptr)
        return PyUnicode_FromFormat("<extension method %s of %s object at %p>", name_of(self),
                                    Py_TYPE(self->m_instance)->tp_name, self->m_instance);
    return PyUnicode_FromFormat("<extension method %s of '%s' objects>", name_of(self), self->m_owner->tp_name);
}

Py_hash_t method_hash(PyObject* object) {
    auto* self = reinterpret_cast<PyShCMethodObject*>(object);
    Py_hash_t hash = (self->m_instance != nullptr ? pointer_hash(self->m_instance) : 0) ^
                     pointer_hash(reinterpret_cast<const void*>(self->m_def->ml_meth));
    return hash == -1 ? -2 : hash;
}

PyObject* method_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(a) != &wrpPye_tyds_FFFFFFFF_MethodObject ||
        Py_TYPE(b) != &wrpPye_tyds_FFFFFFFF_MethodObject)
        Py_RETURN_NOTIMPLEMENTED;
    auto* left = reinterpret_cast<PyShCMethodObject*>(a);
    auto* right = reinterpret_cast<PyShCMethodObject*>(b);
    bool equal = left->m_instance == right->m_instance && left->m_def->ml_meth == right->m_def->ml_meth;
    return PyBool_FromLong(equal == (op == Py_EQ));
}

PyObject* method_doc(PyObject* object, void*) {
    return fn_py_descr_doc(reinterpret_cast<PyShCMethodObject*>(object)->m_def->ml_doc);
}

PyGetSetDef g_method_getset[] = {
    {const_cast<char*>("__doc__"), method_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject make_method_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "orvane.tabrix._MethodObjectType";
    type.tp_basicsize = sizeof(PyShCMethodObject);
    type.tp_dealloc = method_dealloc;
    type.tp_repr = method_repr;
    type.tp_hash = method_hash;
    type.tp_call = wrpPye_tybm_tp_call;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_traverse = method_traverse;
    type.tp_richcompare = method_richcompare;
    type.tp_weaklistoffset = offsetof(PyShCMethodObject, m_weakreflist);
    type.tp_getset = g_method_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_MethodObject = make_method_type();

PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* def, PyObject* instance) {
    if (!fn_py_descr_ready(&wrpPye_tyds_FFFFFFFF_MethodObject))
        return nullptr;
    auto* self = PyObject_GC_New(PyShCMethodObject, &wrpPye_tyds_FFFFFFFF_MethodObject);
    if (self == nullptr)
        return nullptr;
    const int flags = def->ml_flags;
    const bool linked = instance != nullptr || (flags & METH_STATIC) != 0;
    if ((flags & METH_NOARGS) != 0)
        self->m_call = linked ? wrpPye_tybm_tp_call_no_args_linked : wrpPye_tybm_tp_call_no_args_unbound;
    else if ((flags & METH_O) != 0)
        self->m_call = linked ? wrpPye_tybm_tp_call_o_arg_linked : wrpPye_tybm_tp_call_o_arg_unbound;
    else
        self->m_call = linked ? wrpPye_tybm_tp_call_with_args_linked : wrpPye_tybm_tp_call_with_args_unbound;
    Py_INCREF(owner);
    self->m_owner = owner;
    self->m_def = def;
    Py_XINCREF(instance);
    self->m_instance = instance;
    self->m_weakreflist = nullptr;
    PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
    return reinterpret_cast<PyObject*>(self);
}

PyObject* wrpPye_tybm_tp_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    auto* method = reinterpret_cast<PyShCMethodObject*>(self);
    return method->m_call(method, args, kwargs);
}

PyObject* wrpPye_tybm_tp_call_no_args_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    if (count_of(args) != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", name_of(self), count_of(args));
        return nullptr;
    }
    if (has_keywords(kwargs))
        return no_keywords_error(self);
    return self->m_def->ml_meth(self->m_instance, nullptr);
}

PyObject* wrpPye_tybm_tp_call_o_arg_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    if (count_of(args) != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", name_of(self),
                     count_of(args));
        return nullptr;
    }
    if (has_keywords(kwargs))
        return no_keywords_error(self);
    return self->m_def->ml_meth(self->m_instance, PyTuple_GET_ITEM(args, 0));
}

PyObject* wrpPye_tybm_tp_call_with_args_linked(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    return call_with_args(self, self->m_instance, args, kwargs);
}

PyObject* wrpPye_tybm_tp_call_no_args_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    PyObject* receiver = unbound_receiver(self, args);
    if (receiver == nullptr)
        return nullptr;
    if (count_of(args) != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", name_of(self), count_of(args) - 1);
        return nullptr;
    }
    if (has_keywords(kwargs))
        return no_keywords_error(self);
    return self->m_def->ml_meth(receiver, nullptr);
}

PyObject* wrpPye_tybm_tp_call_o_arg_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    PyObject* receiver = unbound_receiver(self, args);
    if (receiver == nullptr)
        return nullptr;
    if (count_of(args) != 2) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", name_of(self),
                     count_of(args) - 1);
        return nullptr;
    }
    if (has_keywords(kwargs))
        return no_keywords_error(self);
    return self->m_def->ml_meth(receiver, PyTuple_GET_ITEM(args, 1));
}

PyObject* wrpPye_tybm_tp_call_with_args_unbound(PyShCMethodObject* self, PyObject* args, PyObject* kwargs) {
    PyObject* receiver = unbound_receiver(self, args);
    if (receiver == nullptr)
        return nullptr;
    PyObject* rest = PyTuple_GetSlice(args, 1, count_of(args));
    if (rest == nullptr)
        return nullptr;
    PyObject* result = call_with_args(self, receiver, rest, kwargs);
    Py_DECREF(rest);
    return result;
}

PyObject* fn_py_descr_doc(const char* doc) {
    if (doc == nullptr || *doc == '\0')
        Py_RETURN_NONE;
    return PyUnicode_FromString(doc);
}

bool fn_py_descr_require_type(const char* name, PyObject* type) {
    if (type != nullptr && PyType_Check(type))
        return true;
    PyErr_Format(PyExc_TypeError, "descriptor '%s' needs a type, not '%s', as arg 2", name,
                 type != nullptr ? Py_TYPE(type)->tp_name : "NoneType");
    return false;
}

bool fn_py_descr_check_instance(const char* name, PyTypeObject* owner, PyObject* instance) {
    if (PyObject_TypeCheck(instance, owner))
        return true;
    PyErr_Format(PyExc_TypeError, "descriptor '%s' for '%.100s' objects doesn't apply to a '%.100s' object", name,
                 owner->tp_name, Py_TYPE(instance)->tp_name);
    return false;
}

bool fn_py_descr_ready(PyTypeObject* type) {
    if ((type->tp_flags & Py_TPFLAGS_READY) != 0)
        return true;
    return PyType_Ready(type) == 0;
}
