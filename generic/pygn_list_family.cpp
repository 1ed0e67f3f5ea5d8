// The operations of the typed collection and typed list families, shared by every element tag: each
// takes the tag's Family (hosts and element converters) and runs the sequence core (py_sequence_core.h)
// over it. The host is fetched again for every CLR call; elements cross as bare CLR handles made and
// taken by the element converters.

#include "pygn_list_family.h"

#include "py_sequence_core.h"

namespace gnlist {
// clang-format off

const char* const ListHostBase::kMethods[kSlotCount] = {
    "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt", "Pop", "SqInplaceConcat",
    "SqInplaceRepeat", "MpSetItems", "MpRemoveItems", "Reverse", "Sort", "IndexBy", "CountOf",
};
// clang-format on
// clang-format off

const char* const ColHostBase::kMethods[kSlotCount] = {
    "SqLength", "Add", "Remove", "Clear", "SqInplaceConcat", "SqInplaceRepeat", "SqContains", "CountOf",
};
// clang-format on

namespace {

// A tag's elements: bare CLR handles made and taken by the element class's converters, the length
// and the collection methods from the typed collection host, the rest from the typed list host.
struct ListElements : pyseq::Rules<pyseq::kDeletes | pyseq::kLengthForEveryKey> {
    using In = void*;
    using Out = void*;
    static constexpr const char* kWhat = "list";

    const Family& f;

    static In in_init() { return nullptr; }
    static Out out_init() { return nullptr; }
    bool convert(PyObject* value, In& in) const { return f.to_clr(value, &in) != 0; }
    PyObject* to_py(Out& out) const { return f.to_py(out); }
    static void release(Out&) {}  // the handle carries no meaning after a failure
    static void unexpected_status(int32_t status, bool) { pyseq::raise_unexpected_status(kWhat, status); }

    int32_t clr_length(void* h) const { return f.col().sq_length(h); }
    int32_t get(void* h, int32_t index, Out* out) const { return f.list().sq_item(h, index, out); }
    void get_nocheck(void* h, int32_t index, Out* out) const { *out = f.list().sq_item_nocheck(h, index); }
    int32_t set(void* h, int32_t index, In& in) const { return f.list().sq_ssitem(h, index, in); }
    void set_nocheck(void* h, int32_t index, In& in) const { f.list().sq_ssitem_nocheck(h, index, in); }
    int32_t set_items(void* h, const VariantArg* source, int32_t start, int32_t n, int32_t step) const {
        return f.list().mp_subscript(h, source, start, n, step);
    }
    int32_t contains(void* h, In& in) const { return f.col().sq_contains(h, in); }
    int32_t count_of(void* h, In& in) const { return f.list().count_of(h, in); }
    int32_t index_by(void* h, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, In& in) const {
        return f.list().index_by(h, has_start, start, has_stop, stop, in);
    }
    void reverse(void* h) const { f.list().reverse(h); }
    void sort(void* h, int32_t descending) const { f.list().sort(h, descending); }
    void add(void* h, In& in) const { f.col().add(h, in); }
    int32_t remove(void* h, In& in) const { return f.col().remove(h, in); }
    void clear(void* h) const { f.col().clear(h); }
    void insert(void* h, int32_t index, In& in) const { f.list().insert(h, index, in); }
    int32_t remove_at(void* h, int32_t index) const { return f.list().remove_at(h, index); }
    int32_t pop(void* h, int32_t has_index, int32_t index, Out* out) const {
        return f.list().pop(h, has_index, index, out);
    }
    int32_t concat_clr(void* h, const VariantArg* source) const { return f.list().sq_inplace_concat(h, source); }
    void repeat_in_place(void* h, int32_t count) const { f.list().sq_inplace_repeat(h, count); }
    void remove_items(void* h, int32_t start, int32_t n, int32_t step) const {
        f.list().mp_remove(h, start, n, step);
    }
    static bool reserve(void*, Py_ssize_t) { return true; }
};

using Seq = pyseq::Seq<ListElements>;

}  // namespace

// ---- typed collection ---------------------------------------------------------------------------

Py_ssize_t col_sq_length(const Family& f, PyObject* self) { return Seq::sq_length({{}, f}, self); }
PyObject* col_length(const Family& f, PyObject* self) { return Seq::length({{}, f}, self); }
PyObject* col_append(const Family& f, PyObject* self, PyObject* value) { return Seq::append({{}, f}, self, value); }
PyObject* col_remove(const Family& f, PyObject* self, PyObject* value) { return Seq::remove({{}, f}, self, value); }
PyObject* col_clear(const Family& f, PyObject* self) { return Seq::clear({{}, f}, self); }
int col_sq_contains(const Family& f, PyObject* self, PyObject* value) { return Seq::sq_contains({{}, f}, self, value); }
PyObject* col_contains(const Family& f, PyObject* self, PyObject* value) { return Seq::contains({{}, f}, self, value); }

// ---- typed list ---------------------------------------------------------------------------------

PyObject* list_sq_item(const Family& f, PyObject* self, Py_ssize_t index) { return Seq::sq_item({{}, f}, self, index); }
int list_sq_ssitem(const Family& f, PyObject* self, Py_ssize_t index, PyObject* value) {
    return Seq::sq_ass_item({{}, f}, self, index, value);
}
PyObject* list_mp_subscript(const Family& f, PyObject* self, PyObject* key) {
    return Seq::mp_subscript({{}, f}, self, key);
}
int list_mp_ssubscript(const Family& f, PyObject* self, PyObject* key, PyObject* value) {
    return Seq::mp_ass_subscript({{}, f}, self, key, value);
}
PyObject* list_sq_concat(const Family& f, PyObject* self, PyObject* other) {
    return Seq::sq_concat({{}, f}, self, other);
}
PyObject* list_sq_repeat(const Family& f, PyObject* self, Py_ssize_t count) {
    return Seq::sq_repeat({{}, f}, self, count);
}
PyObject* list_sq_inplace_repeat(const Family& f, PyObject* self, Py_ssize_t count) {
    return Seq::sq_inplace_repeat({{}, f}, self, count);
}
PyObject* list_extend(const Family& f, PyObject* self, PyObject* source) { return Seq::extend({{}, f}, self, source); }
PyObject* list_sq_inplace_concat(const Family& f, PyObject* self, PyObject* other) {
    return Seq::sq_inplace_concat({{}, f}, self, other);
}
PyObject* list_insert(const Family& f, PyObject* self, PyObject* args) { return Seq::insert({{}, f}, self, args); }
PyObject* list_pop(const Family& f, PyObject* self, PyObject* args) { return Seq::pop({{}, f}, self, args); }
PyObject* list_index(const Family& f, PyObject* self, PyObject* args) { return Seq::index({{}, f}, self, args); }
PyObject* list_count(const Family& f, PyObject* self, PyObject* value) { return Seq::count({{}, f}, self, value); }
PyObject* list_sort(const Family& f, PyObject* self, PyObject* args, PyObject* kwargs) {
    return Seq::sort({{}, f}, self, args, kwargs);
}
PyObject* list_reverse(const Family& f, PyObject* self) { return Seq::reverse({{}, f}, self); }

}  // namespace gnlist
