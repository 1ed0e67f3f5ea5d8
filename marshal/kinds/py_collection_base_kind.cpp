#include "py_collection_base_kind.h"

#include "py_collection_kind.h"
#include "py_enumerable_kind.h"
#include "py_list_kind.h"

PYE_CLASSLIKE_KIND(colbase, PyUntypedColBaseKind, PyHost_ph_ColBase, &wrpPye_is_not_valid_ilist,
                   &wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable)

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
