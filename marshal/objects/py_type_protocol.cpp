#include "py_type_protocol.h"

#include "exchange_host.h"
#include "object_host.h"
#include "py_intern_id.h"
#include "py_records.h"
#include "py_siblings.h"
#include "py_wrapper_convert.h"

namespace {

// What differs between the reference-type slots and their value-type twins.
struct ServiceOps {
    void (ExchangeHost::*free)(void*) const;
    bool (ObjectHost::*equals)(void*, const VariantArg*) const;
    int32_t (ObjectHost::*hash)(void*) const;
    int32_t (ObjectHost::*to_string)(void*, _object**) const;
    int32_t (ObjectHost::*type_of)(void*, void**) const;
};

constexpr ServiceOps kObjectOps = {&ExchangeHost::free_instance, &ObjectHost::equals_of_obj,
                                   &ObjectHost::get_hash_code_of_obj, &ObjectHost::to_string_of_obj,
                                   &ObjectHost::get_obj_type};
constexpr ServiceOps kStructOps = {&ExchangeHost::free_struct, &ObjectHost::equals_of_stc,
                                   &ObjectHost::get_hash_code_of_stc, &ObjectHost::to_string_of_stc,
                                   &ObjectHost::get_stc_type};

void dealloc(PyClrObject* self, const ServiceOps& ops) {
    if (self->m_handle != nullptr) {
        // Deallocation may run while an error is pending (an exception unwinding past the last
        // reference): a CLR error of the release must neither replace that error nor stay pending.
        // Most wrappers die with no error pending, and then there is nothing to set aside.
        PyObject *type, *value, *traceback;
        const bool pending = PyErr_Occurred() != nullptr;
        if (pending)
            PyErr_Fetch(&type, &value, &traceback);
        (ExchangeHost::get_instance()->*ops.free)(self->m_handle);
        self->m_handle = nullptr;
        // Named by its type: the object itself is past its last reference.
        if (PyErr_Occurred())
            PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(Py_TYPE(self)));
        if (pending)
            PyErr_Restore(type, value, traceback);
    }
    Py_TYPE(self)->tp_free(reinterpret_cast<PyObject*>(self));
}

PyObject* richcompare(PyObject* self, PyObject* other, int op, const ServiceOps& ops) {
    if (op != Py_EQ && op != Py_NE)
        Py_RETURN_NOTIMPLEMENTED;
    if (self == other)
        return PyBool_FromLong(op == Py_EQ);
    VariantArg record = {};
    if (!fn_conv_py_obj_to_clr_gen_handle(other, &record))
        Py_RETURN_NOTIMPLEMENTED;
    bool equal = (ObjectHost::get_instance()->*ops.equals)(fn_clr_handle_of(self), &record);
    if (PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(equal == (op == Py_EQ));
}

Py_hash_t hash(PyClrObject* self, const ServiceOps& ops) {
    int32_t code = (ObjectHost::get_instance()->*ops.hash)(self->m_handle);
    if (PyErr_Occurred())
        return -1;
    return code == -1 ? -2 : static_cast<Py_hash_t>(code);
}

PyObject* str(PyClrObject* self, const ServiceOps& ops) {
    PyObject *kept_type, *kept_value, *kept_traceback;
    PyErr_Fetch(&kept_type, &kept_value, &kept_traceback);
    const bool kept = kept_type != nullptr;

    PyObject* result = nullptr;
    int32_t status = (ObjectHost::get_instance()->*ops.to_string)(self->m_handle, &result);
    if (status != 1) {
        result = nullptr;
        if (!PyErr_Occurred())
            result = PyUnicode_FromFormat("<%s object at %p>", Py_TYPE(self)->tp_name, self);
    }
    if (kept) {
        if (PyErr_Occurred())
            PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
        PyErr_Restore(kept_type, kept_value, kept_traceback);
    }
    return result;
}

PyObject* get_type(PyClrObject* self, const ServiceOps& ops) {
    void* type_handle = nullptr;
    // Whatever the status, an error the CLR side left pending is the result.
    (ObjectHost::get_instance()->*ops.type_of)(self->m_handle, &type_handle);
    return fn_py_type_of_handle(type_handle);
}

}  // namespace

void wrapClrObject_tp_dealloc(PyClrObject* self) { dealloc(self, kObjectOps); }
void wrapClrStruct_tp_dealloc(PyClrObject* self) { dealloc(self, kStructOps); }

PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return richcompare(self, other, op, kObjectOps);
}
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return richcompare(self, other, op, kStructOps);
}

Py_hash_t wrapClrObject_hash(PyClrObject* self) { return hash(self, kObjectOps); }
Py_hash_t wrapClrStruct_hash(PyClrObject* self) { return hash(self, kStructOps); }

PyObject* wrapClrObject_str(PyClrObject* self) { return str(self, kObjectOps); }
PyObject* wrapClrStruct_str(PyClrObject* self) { return str(self, kStructOps); }

int wrapClrObject_tp_init_fault(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "type has no available constructor");
    return -1;
}

PyObject* wrapClrObject_get_type(PyClrObject* self, PyObject*) { return get_type(self, kObjectOps); }
PyObject* wrapClrStruct_get_type(PyClrObject* self, PyObject*) { return get_type(self, kStructOps); }

namespace {
// A new wrapper with no handle. The module's own wrapper types (static, without the collector, of
// the wrapper's size, allocated and freed by the defaults) take a plain block; any other type goes
// through its generic allocation.
PyObject* alloc_wrapper(PyTypeObject* type) {
    const bool plain = (type->tp_flags & (Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HEAPTYPE)) == 0 &&
                       type->tp_basicsize == static_cast<Py_ssize_t>(sizeof(PyClrObject)) && type->tp_itemsize == 0 &&
                       type->tp_alloc == &PyType_GenericAlloc && type->tp_free == &PyObject_Free;
    PyObject* object;
    if (plain) {
        object = static_cast<PyObject*>(PyObject_Malloc(sizeof(PyClrObject)));
        if (object == nullptr)
            return PyErr_NoMemory();
        PyObject_Init(object, type);
    } else {
        object = PyType_GenericNew(type, nullptr, nullptr);
        if (object == nullptr)
            return nullptr;
    }
    reinterpret_cast<PyClrObject*>(object)->m_handle = nullptr;
    return object;
}

// Gives `handle` to `object`, a new wrapper of `type`; when there is none (NULL with an error set)
// the handle is released at once, with that error kept as the result.
PyObject* adopt_handle(PyObject* object, void* handle, PyTypeObject* type) {
    if (object == nullptr) {
        PyObject *error_type, *error_value, *error_traceback;
        PyErr_Fetch(&error_type, &error_value, &error_traceback);
        ExchangeHost::get_instance()->free_instance(handle);
        if (PyErr_Occurred())
            PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(type));
        PyErr_Restore(error_type, error_value, error_traceback);
        return nullptr;
    }
    reinterpret_cast<PyClrObject*>(object)->m_handle = handle;
    return object;
}
}  // namespace

PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type) {
    return adopt_handle(type->tp_new(type, nullptr, nullptr), handle, type);
}

PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* declared_type) {
    if (handle == nullptr)
        return fn_py_return_none();
    return fn_py_clr_type_generic_new(handle, declared_type);
}

PyObject* fn_conv_clr_clsobj_to_py_checked(void* handle, PyTypeObject* type, const PyHostState& (*state)()) {
    if (handle == nullptr)
        return fn_py_return_none();
    return adopt_handle(fn_py_clr_type_checked_new(type, state()), handle, type);
}

PyObject* fn_py_return_none() { Py_RETURN_NONE; }

void fn_release_unowned_handle(void* handle) {
    if (handle == nullptr)
        return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    ExchangeHost::get_instance()->free_instance(handle);
    if (PyErr_Occurred())
        PyErr_WriteUnraisable(nullptr);
    PyErr_Restore(type, value, traceback);
}

PyObject* fn_py_type_of_handle(void* type_handle) {
    if (PyErr_Occurred()) {
        fn_release_unowned_handle(type_handle);
        return nullptr;
    }
    if (wrpPyl_convcaps_clr_to_py_C08ECFAB_Type == nullptr) {
        fn_release_unowned_handle(type_handle);
        PyErr_SetString(PyExc_SystemError, "the orvane.mirrex Type converter is not loaded");
        return nullptr;
    }
    return wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(type_handle);
}

PyObject* fn_py_clr_type_checked_new(PyTypeObject* type, const PyHostState& state) {
    if (!fn_check_host_state(state))
        return nullptr;
    return alloc_wrapper(type);
}

PyObject* fn_conv_clr_predicate_to_py_bool(int value) {
    if (PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(value != 0);
}

bool fn_is_this_module_clr_instance(PyObject* object, int* is_struct) {
    destructor dealloc_slot = Py_TYPE(object)->tp_dealloc;
    if (dealloc_slot == reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc)) {
        *is_struct = 0;
        return true;
    }
    if (dealloc_slot == reinterpret_cast<destructor>(&wrapClrStruct_tp_dealloc)) {
        *is_struct = 1;
        return true;
    }
    return false;
}

bool fn_is_this_module_clr_object(PyObject* object) {
    return Py_TYPE(object)->tp_dealloc == reinterpret_cast<destructor>(&wrapClrObject_tp_dealloc);
}

bool PyShlObject_HasLength(PyObject* object) {
    PyTypeObject* type = Py_TYPE(object);
    return (type->tp_as_sequence != nullptr && type->tp_as_sequence->sq_length != nullptr) ||
           (type->tp_as_mapping != nullptr && type->tp_as_mapping->mp_length != nullptr);
}

bool PyShlObject_HasIter(PyObject* object) {
    return Py_TYPE(object)->tp_iter != nullptr || PySequence_Check(object) != 0;
}
