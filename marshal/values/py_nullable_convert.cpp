#include "py_nullable_convert.h"

int fn_conv_py_nullable_to_clr_nullable(PyObject* object, void* target) {
    PyNullableArg* nullable = static_cast<PyNullableArg*>(target);
    if (object == Py_None)
        return 1;
    if (nullable->m_converter(object, nullable->m_target) != 1)
        return 0;
    nullable->m_has_value = 1;
    return 1;
}
