#include "py_output_parameters.h"

int fn_conv_py_parbyref_to_clr_parbyref(PyObject* object, void* target) {
    PyParamByRef* by_ref = static_cast<PyParamByRef*>(target);
    if (!PyList_CheckExact(object)) {
        PyErr_Format(PyExc_TypeError, "argument should be empty list or list contains default value, not '%.200s'",
                     Py_TYPE(object)->tp_name);
        return 0;
    }
    by_ref->m_list = object;
    if (PyList_GET_SIZE(object) == 0)
        return 1;
    PyObject* item = PyList_GET_ITEM(object, 0);
    if (item == Py_None)
        return 1;
    // The converter may run Python code that changes the list; the item is kept alive meanwhile.
    Py_INCREF(item);
    const int result = by_ref->m_converter(item, by_ref->m_target);
    Py_DECREF(item);
    return result == 1 ? 1 : 0;
}

int fn_push_parbyref_outvalue(PyObject* list, PyObject* value) {
    if (PyList_GET_SIZE(list) > 0) {
        PyList_SetItem(list, 0, value);  // takes the reference, releases the old item
        return 0;
    }
    if (PyList_Append(list, value) != 0)
        return -1;
    Py_DECREF(value);
    return 0;
}
