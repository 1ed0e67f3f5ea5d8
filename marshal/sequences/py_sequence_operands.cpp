#include "py_sequence_operands.h"

#include "py_type_protocol.h"

PyObject* fn_list_or_fail(PyObject* list) {
    if (PyErr_Occurred()) {
        Py_DECREF(list);
        return nullptr;
    }
    return list;
}

PyOperandShape fn_operand_shape(PyObject* other) {
    if (PyTuple_CheckExact(other) || PyList_CheckExact(other))
        return PyOperandShape::kFast;
    PySequenceMethods* sequence = Py_TYPE(other)->tp_as_sequence;
    if (PySequence_Check(other) && sequence != nullptr && sequence->sq_length != nullptr)
        return PyOperandShape::kSized;
    if (PyShlObject_HasIter(other))
        return PyOperandShape::kIterable;
    return PyOperandShape::kNone;
}
