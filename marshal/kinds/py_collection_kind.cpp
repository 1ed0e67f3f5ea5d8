#include "py_collection_kind.h"

#include "py_enumerable_kind.h"
#include "py_variant_convert.h"

const PyHostState& PyUntypedIColKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_ICol>({&wrpPye_is_not_valid_iterable});
    return state;
}

Py_ssize_t wrpPye_bltp_icol_sq_length(PyClrObject* self) {
    const int32_t count = PyHost_ph_ICol::get_instance().SqLength(self->m_handle);
    if (PyErr_Occurred())
        return -1;
    return count;
}

PyObject* wrpPye_bltp_icol_length(PyClrObject* self, void*) {
    const int32_t count = PyHost_ph_ICol::get_instance().SqLength(self->m_handle);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(count);
}

bool fn_icol_take_length(PyObject* self, Py_ssize_t* out) {
    const int32_t count = PyHost_ph_ICol::get_instance().SqLength(fn_clr_handle_of(self));
    if (PyErr_Occurred())
        return false;
    if (count < 0) {
        PyErr_Format(PyExc_SystemError, "the CLR collection reported the count %d", static_cast<int>(count));
        return false;
    }
    *out = count;
    return true;
}

namespace {

const char kModified[] = "the collection was modified during the operation";
const char kNotIterableOrSequence[] = "argument must be iterable or sequence";
const char kNotIterable[] = "argument must be iterable";

// Stores the collection's elements, taken by one enumeration, at slots i, i + length, ... for
// `copies` copies (released at once for 0 copies). The enumeration must yield exactly `length`
// elements. False with the error set.
bool fill_from_enumeration(PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
    PyObject* iterator = PyObject_GetIter(self);
    if (iterator == nullptr) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, kModified);
        return false;
    }
    Py_ssize_t i = 0;
    while (PyObject* item = PyIter_Next(iterator)) {
        if (i >= length) {
            Py_DECREF(item);
            PyErr_SetString(PyExc_ValueError, kNotIterableOrSequence);
            break;
        }
        for (Py_ssize_t k = 0; k < copies; ++k) {
            Py_INCREF(item);
            PyList_SET_ITEM(list, i + k * length, item);
        }
        Py_DECREF(item);
        ++i;
    }
    Py_DECREF(iterator);
    if (!PyErr_Occurred() && i < length)
        PyErr_SetString(PyExc_ValueError, kNotIterableOrSequence);
    return !PyErr_Occurred();
}

PyObject* new_list(Py_ssize_t size) { return PyList_New(size); }

// `list` or, with an error pending, NULL after releasing it.
PyObject* list_or_fail(PyObject* list) {
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

// True when x is in the collection; -1 with the error set.
int contains(PyObject* self, PyObject* value) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return -1;
    const int32_t found = PyHost_ph_ICol::get_instance().SqContains(fn_clr_handle_of(self), &record);
    if (PyErr_Occurred())
        return -1;
    return found != 0 ? 1 : 0;
}

}  // namespace

PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t count) {
    const Py_ssize_t copies = count < 0 ? 0 : count;
    Py_ssize_t length = 0, size = 0;
    if (!fn_icol_take_length(self, &length) || !fn_repeat_size(length, copies, &size))
        return nullptr;
    PyObject* list = new_list(size);
    if (list == nullptr)
        return nullptr;
    fill_from_enumeration(self, list, length, copies);
    return list_or_fail(list);
}

PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject*) { return wrpPye_bltp_icol_sq_repeat(self, 1); }

PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other) {
    Py_ssize_t length = 0;
    if (!fn_icol_take_length(self, &length))
        return nullptr;
    return fn_concat_to_new_list(other, length,
                                 [&](PyObject* list, Py_ssize_t n) { return fill_from_enumeration(self, list, n, 1); });
}

int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value) { return contains(self, value); }

PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value) {
    const int found = contains(self, value);
    if (found < 0)
        return nullptr;
    return PyBool_FromLong(found);
}

PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value) {
    VariantArg record = {};
    if (fn_conv_py_variant_to_clr_variant(value, &record) != 1)
        return nullptr;
    const int32_t count = PyHost_ph_ICol::get_instance().CountOf(fn_clr_handle_of(self), &record);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(count);
}

PYE_UNTYPED_CAST_HOOKS(icol, PyUntypedIColKind)

int32_t PyUntypedIColKind::adapted(PyObject* object) {
    return PyShlObject_HasLength(object) && PyShlObject_HasIter(object) ? VARG_PY_OBJECT : -1;
}

int wrpPye_conv_py_to_clr_icollection(PyObject* object, void* out) { return fn_untyped_conv<PyUntypedIColKind>(object, out); }

PYE_COLLECTION_TYPE(icol, PyUntypedIColKind, fn_untyped_type_object, wrpPye_tyds_IColWrapper,
                    "orvane.tabrix._lynkfab._interop._IColWrapper")
