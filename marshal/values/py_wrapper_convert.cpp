/*
 * Takes CLR handles out of marked wrappers; the output is written only after the mark test
 * succeeds, or for None where that is accepted.
 */
#include "py_wrapper_convert.h"

#include "py_clr_object.h"
#include "py_markattrs.h"

bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* object, void** handle) {
    if (!fn_is_refobj_has_host_markattr(object))
        return false;
    *handle = fn_clr_handle_of(object);
    return true;
}

bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* object, VariantArg* out) {
    int struct_flag = 0;
    if (!fn_is_instance_has_host_markattr(object, &struct_flag))
        return false;
    out->m_code = struct_flag;
    // The handle is not tested: true means the mark was found, not that the payload is non-null.
    out->m_payload = fn_clr_handle_of(object);
    return true;
}

bool fn_conv_py_obj_to_clr_gen_handle(PyObject* object, VariantArg* out) {
    if (object == Py_None) {
        out->m_payload = nullptr;
        return true;
    }
    return fn_conv_py_obj_to_clr_gen_not_null_handle(object, out);
}
