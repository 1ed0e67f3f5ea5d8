#include "py_ilist_conv.h"

#include "py_icol_conv.h"
#include "py_iterable_conv.h"
#include "py_seq_core.h"
#include "py_var_convert.h"

const PyHostState& PyUntypedIListKind::state() {
    static const PyHostState state =
        fn_compute_kind_state<PyHost_ph_IList>({&wrpPye_is_not_valid_icollection, &wrpPye_is_not_valid_iterable});
    return state;
}

namespace {

// The list's elements: read and written through the list host, its length from the collection host.
struct ListElements : pyseq::VariantElements {
    static constexpr const char* kWhat = "list";
    static constexpr bool kDeletes = true;
    static constexpr bool kRemovesRunFromLowest = false;

    static const PyHost_ph_IList& host() { return PyHost_ph_IList::get_instance(); }

    static PyObject* to_py(Out& out) {
        if (out == nullptr && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "the CLR list gave no element and no error");
        return out;
    }
    static void unexpected_status(int32_t status, bool) { pyseq::raise_unexpected_status(kWhat, status); }

    static int32_t clr_length(void* h) { return PyHost_ph_ICol::get_instance().SqLength(h); }
    static int32_t get(void* h, int32_t index, Out* out) { return host().SqGetItem(h, index, out); }
    static void get_nocheck(void* h, int32_t index, Out* out) { *out = host().SqGetItemNoCheck(h, index); }
    static int32_t set(void* h, int32_t index, In& in) { return host().SqSetItem(h, index, &in); }
    static void set_nocheck(void* h, int32_t index, In& in) { host().SqSetItemNoCheck(h, index, &in); }
    static int32_t set_items(void* h, const VariantArg* source, int32_t start, int32_t n, int32_t step) {
        return host().MpSetItems(h, source, start, n, step);
    }
    static int32_t contains(void* h, In& in) { return host().SqContains(h, &in); }
    static int32_t count_of(void* h, In& in) { return host().CountOf(h, &in); }
    static int32_t index_by(void* h, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, In& in) {
        return host().IndexBy(h, has_start, start, has_stop, stop, &in);
    }
    static void reverse(void* h) { host().Reverse(h); }
    static void sort(void* h, int32_t descending) { host().Sort(h, descending); }
    static void add(void* h, In& in) { host().Add(h, &in); }
    static int32_t remove(void* h, In& in) { return host().Remove(h, &in); }
    static void clear(void* h) { host().Clear(h); }
    static void insert(void* h, int32_t index, In& in) { host().Insert(h, index, &in); }
    static int32_t remove_at(void* h, int32_t index) { return host().RemoveAt(h, index); }
    static int32_t pop(void* h, int32_t has_index, int32_t index, Out* out) {
        return host().Pop(h, has_index, index, out);
    }
    static int32_t concat_clr(void* h, const VariantArg* source) { return host().SqInplaceConcat(h, source); }
    static void repeat_in_place(void* h, int32_t count) { host().SqInplaceRepeat(h, count); }
    static void remove_items(void* h, int32_t start, int32_t n, int32_t step) {
        host().MpRemoveItems(h, start, n, step);
    }
    static bool reserve(void*, Py_ssize_t) { return true; }
};

using Seq = pyseq::Seq<ListElements>;
constexpr ListElements A{};

}  // namespace

// ---- slots -----------------------------------------------------------------------------------

PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) { return Seq::mp_subscript(A, self, key); }
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return Seq::mp_ass_subscript(A, self, key, value);
}
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index) { return Seq::sq_item(A, self, index); }
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    return Seq::sq_ass_item(A, self, index, value);
}
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) { return Seq::sq_contains(A, self, value); }
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) { return Seq::sq_concat(A, self, other); }
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t count) { return Seq::sq_repeat(A, self, count); }
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return Seq::sq_inplace_concat(A, self, other);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t count) {
    return Seq::sq_inplace_repeat(A, self, count);
}

// ---- methods ---------------------------------------------------------------------------------

PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) { return Seq::append(A, self, value); }
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) { return Seq::insert(A, self, args); }
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other) { return Seq::extend(A, self, other); }
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) { return Seq::remove(A, self, value); }
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) { return Seq::pop(A, self, args); }
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject*) { return Seq::clear(A, self); }
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) { return Seq::index(A, self, args); }
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) { return Seq::count(A, self, value); }
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) { return Seq::contains(A, self, value); }
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return Seq::sort(A, self, args, kwargs);
}
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject*) { return Seq::reverse(A, self); }
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject*) { return Seq::copy(A, self); }

PYE_UNTYPED_CAST_HOOKS(ilist, PyUntypedIListKind)

int wrpPye_conv_py_to_clr_ilist(PyObject* object, void* out) {
    VariantArg* record = static_cast<VariantArg*>(out);
    const int known = fn_untyped_conv_clr_steps<PyUntypedIListKind>(object, record);
    if (known >= 0)
        return known;
    if (PyList_Check(object))
        return fn_untyped_conv_adapt(object, record, VARG_PY_OBJECT);
    PySequenceMethods* sequence = Py_TYPE(object)->tp_as_sequence;
    if (PySequence_Check(object) && sequence != nullptr && sequence->sq_length != nullptr)
        return fn_untyped_conv_adapt(object, record, VARG_PY_SEQUENCE);
    PyErr_Format(PyExc_TypeError, PyUntypedIListKind::kConvError, Py_TYPE(object)->tp_name);
    return 0;
}

extern "C" PyObject* fn_clbk_olist_write_clr_ilist(void* handle) {
    return fn_conv_clr_clsobj_to_py_clsobj(handle, &wrpPye_tyds_IListWrapper);
}

// ---- the type ----------------------------------------------------------------------------------

namespace {

PySequenceMethods g_sequence = {};
PyMappingMethods g_mapping = {};
PyGetSetDef g_getset[] = {
    {const_cast<char*>("length"), reinterpret_cast<getter>(&wrpPye_bltp_icol_length), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef g_methods[] = {
    {"append", &wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", &wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", &wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", &wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", &wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", &wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", &wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", &wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", &wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&wrpPye_bltp_ilist_sort)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {"reverse", &wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", &wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    PYE_UNTYPED_CAST_METHODS(ilist),
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject make_type() {
    g_sequence.sq_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_sequence.sq_concat = &wrpPye_bltp_ilist_sq_concat;
    g_sequence.sq_repeat = &wrpPye_bltp_ilist_sq_repeat;
    g_sequence.sq_item = &wrpPye_bltp_ilist_sq_item;
    g_sequence.sq_ass_item = &wrpPye_bltp_ilist_sq_ssitem;
    g_sequence.sq_contains = &wrpPye_bltp_ilist_sq_contains;
    g_sequence.sq_inplace_concat = &wrpPye_bltp_ilist_sq_inplace_concat;
    g_sequence.sq_inplace_repeat = &wrpPye_bltp_ilist_sq_inplace_repeat;
    g_mapping.mp_length = reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length);
    g_mapping.mp_subscript = &wrpPye_bltp_ilist_mp_subscript;
    g_mapping.mp_ass_subscript = &wrpPye_bltp_ilist_mp_ssubscript;
    PyTypeObject type =
        fn_untyped_type_object<PyUntypedIListKind>("orvane.tabrix._lynkfab._interop._IListWrapper", g_methods);
    type.tp_as_sequence = &g_sequence;
    type.tp_as_mapping = &g_mapping;
    type.tp_iter = &wrpPye_bltp_iterable_iter;
    type.tp_getset = g_getset;
    return type;
}

}  // namespace

PyTypeObject wrpPye_tyds_IListWrapper = make_type();
