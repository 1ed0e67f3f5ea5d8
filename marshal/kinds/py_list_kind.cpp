/*
 * Presents a CLR list to Python by giving a small element policy to the shared sequence templates,
 * whose macros define the slots and methods. Elements go through the list host, while the length
 * comes from the collection host. Arguments travel the other way through the converter, and
 * handles coming from the CLR side are wrapped by the callback.
 */
#include "py_list_kind.h"

#include "py_collection_kind.h"
#include "py_enumerable_kind.h"
#include "py_sequence_core.h"
#include "py_variant_convert.h"

const PyHostState& PyUntypedIListKind::state() {
    // Computed on the first call and kept, so the dependencies are queried once.
    static const PyHostState state =
        fn_compute_kind_state<PyHost_ph_IList>({&wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable});
    return state;
}

namespace {

// The list's elements: read and written through the list host, its length from the collection host.
struct ListKind : pyseq::Rules<pyseq::kDeletes | pyseq::kReadsForZeroCopies> {
    using Host = PyHost_ph_IList;
    static constexpr const char* kWhat = "list";

    static int32_t clr_length(void* h) { return PyHost_ph_ICol::get_instance().SqLength(h); }
    static void set_nocheck(void* h, int32_t index, VariantArg& in) {
        Host::get_instance().SqSetItemNoCheck(h, index, &in);
    }
    // Makes no CLR call and sets no error, whatever size is asked for.
    static bool reserve(void*, Py_ssize_t) { return true; }
};

using ListElements = pyseq::VariantElements<ListKind>;
using Seq = pyseq::Seq<ListElements>;
constexpr ListElements A{};

}  // namespace

// The slots and methods; `index` is exported as index_by.
PYSEQ_COMMON(PYSEQ_DEFINE, ilist)
PYSEQ_GROWING(PYSEQ_DEFINE, ilist)
PYSEQ_INDEX_BY(PYSEQ_DEFINE, ilist)

PYE_UNTYPED_CAST_HOOKS(ilist, PyUntypedIListKind)

int32_t PyUntypedIListKind::adapted(PyObject* object) { return fn_list_adapted_code(object); }

// None gives 1 with a null payload; an int gets -1 from the CLR steps and again from adapted(), so
// it ends in TypeError and 0.
int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out) { return fn_untyped_conv<PyUntypedIListKind>(object, out); }

extern "C" PyObject* fn_clbk_olist_write_clr_ilist(void* handle) {
    return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPye_tyds_IListWrapper);
}

// ---- the type ----------------------------------------------------------------------------------

PYE_LIST_TYPE(ilist, PyUntypedIListKind, fn_untyped_type_object, wrpPye_tyds_IListWrapper,
              "orvane.tabrix._lynkfab._interop._IListWrapper")
