#pragma once
// What the descriptor types share: each owns its owner type and at most one method object, points to
// a definition it does not own, and answers repr and __doc__ from that definition. A kind describes
// itself with a traits struct:
//   static constexpr const char* kWhat;         // "method" or "attribute", for the repr
//   static const char* name(const D*);          // the member's name
//   static const char* doc(const D*);           // its doc text, or null
//   static PyObject* held(const D*);            // the method object it owns, or null

#include <Python.h>

#include "py_method_object_type.h"

namespace descr {

template <typename D, typename Traits>
struct Common {
    static D* of(PyObject* object) { return reinterpret_cast<D*>(object); }

    static void dealloc(PyObject* object) {
        D* self = of(object);
        PyObject_GC_UnTrack(object);
        Py_XDECREF(self->m_owner);
        Py_XDECREF(Traits::held(self));
        PyObject_GC_Del(object);
    }

    static int traverse(PyObject* object, visitproc visit, void* arg) {
        D* self = of(object);
        Py_VISIT(self->m_owner);
        Py_VISIT(Traits::held(self));
        return 0;
    }

    static PyObject* repr(PyObject* object) {
        D* self = of(object);
        return PyUnicode_FromFormat("<%s '%s' of '%s' objects>", Traits::kWhat, Traits::name(self),
                                    self->m_owner->tp_name);
    }

    static PyObject* doc(PyObject* object, void*) { return fn_py_descr_doc(Traits::doc(of(object))); }

    static PyTypeObject make_type(const char* tp_name, descrgetfunc get) {
        static PyGetSetDef getset[] = {
            {const_cast<char*>("__doc__"), doc, nullptr, nullptr, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
        type.tp_name = tp_name;
        type.tp_basicsize = sizeof(D);
        type.tp_dealloc = dealloc;
        type.tp_repr = repr;
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
        type.tp_traverse = traverse;
        type.tp_getset = getset;
        type.tp_descr_get = get;
        return type;
    }

    // A new, tracked descriptor of `type` owning a reference to `owner` (and `method`, a new
    // reference given over, released here on failure); the caller fills in the definitions first
    // through `fill`.
    template <typename Fill>
    static PyObject* create(PyTypeObject* type, PyTypeObject* owner, PyObject* method, Fill fill) {
        if (!fn_py_descr_ready(type)) {
            Py_XDECREF(method);
            return nullptr;
        }
        D* self = PyObject_GC_New(D, type);
        if (self == nullptr) {
            Py_XDECREF(method);
            return nullptr;
        }
        Py_INCREF(owner);
        self->m_owner = owner;
        fill(self, method);
        PyObject_GC_Track(reinterpret_cast<PyObject*>(self));
        return reinterpret_cast<PyObject*>(self);
    }
};

}  // namespace descr
