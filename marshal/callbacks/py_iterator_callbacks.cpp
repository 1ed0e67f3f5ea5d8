#include "py_iterator_callbacks.h"

#include "py_variant_convert.h"

extern "C" int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** keep, VariantArg* out) {
    // The CLR side only holds iterators, but an object without a next-item slot must not be called.
    if (!PyIter_Check(iterator)) {
        PyErr_Format(PyExc_TypeError, "'%.200s' object is not an iterator", Py_TYPE(iterator)->tp_name);
        return 2;
    }
    PyObject* item = PyIter_Next(iterator);
    if (PyErr_Occurred()) {
        Py_XDECREF(item);
        return 2;
    }
    if (item == nullptr)
        return 1;
    if (fn_conv_py_variant_to_clr_variant(item, out) != 1) {
        Py_DECREF(item);
        return 2;
    }
    *keep = item;
    return 0;
}
