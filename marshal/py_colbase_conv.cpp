#include "py_colbase_conv.h"

#include "py_icol_conv.h"
#include "py_ilist_conv.h"
#include "py_iterable_conv.h"

const PyHostState& PyUntypedColBaseKind::state() {
    static const PyHostState state = fn_compute_kind_state<PyHost_ph_ColBase>(
        {&wrpPye_is_not_valid_ilist, &wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable});
    return state;
}

bool wrpPye_is_not_valid_colbase(std::string& message) {
    return fn_query_host_state(PyUntypedColBaseKind::state(), message);
}

PYE_CLASSLIKE_CAST_HOOKS(colbase, PyUntypedColBaseKind)

int wrpPye_conv_py_to_clr_colbase(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_classlike_conv_clr_steps<PyUntypedColBaseKind>(object, record);
    if (known >= 0)
        return known;
    return fn_classlike_conv_list_steps<PyUntypedColBaseKind>(object, record);
}

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyMethodDef g_methods[] = {
    PYE_ILIST_METHODS,
    PYE_UNTYPED_CAST_METHODS(colbase),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    PyTypeObject type =
        fn_classlike_type_object<PyUntypedColBaseKind>("orvane.tabrix._lynkfab._interop._ColBaseWrapper", g_methods);
    wrpPye_install_ilist_protocol(type, g_sequence, g_mapping);
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_ColBaseWrapper = make_type();
