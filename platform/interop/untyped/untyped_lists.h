#pragma once
// The CLR lists behind the untyped interop classes SiApiDisposable, SiApiEnumerator, SiApiEnumerable,
// SiApiCntCollection, SiApiCntList, SiApiCollectionBase, SiApiReadOnlyCollectionBase, SiApiArray and
// SiApiArrayList: one list object answers all the classes it is reached through; its run-time type
// (a plain list, a collection base, an array, an array list) says how it is wrapped.
// A list holds CLR values; a Python list, sequence or iterable handed over is read through the
// callback tables during the call and copied. Tests choose the misbehaviour of a list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model_delegates.h"

namespace interop {
namespace untyped {

// Chosen misbehaviour, from directives separated by ';':
//   count_delta=<n>    SqLength answers the count plus n (the enumeration yields the real items)
//   move_next_fail=<k> an enumerator's k-th MoveNext raises System.InvalidOperationException
//   decline_bulk       SqInplaceConcat and MpSetItems answer 0, so the caller works element-wise
//   pop=empty|range    Pop answers 1 (empty) or 2 (out of range) whatever the list holds
//   null_enumerator    GetEnumerator gives a null enumerator
struct Behaviour {
    int32_t count_delta = 0;
    int32_t move_next_fail_at = 0;
    bool decline_bulk = false;
    int32_t pop_answer = 0;
    bool null_enumerator = false;
};

// System.ArgumentException for an unknown directive.
Behaviour parse_behaviour(const std::string& text);

const clr::Type* ienumerator_type();  // System.Collections.IEnumerator
const clr::Type* list_type();         // Orvane.Lynkfab.Interop.TestList: IList
const clr::Type* enumerator_type();   // Orvane.Lynkfab.Interop.TestListEnumerator: IEnumerator, IDisposable

// What a test list stands for, and so its run-time type and the write callback that wraps it.
enum class ListShape : int32_t {
    kList = 0,                    // Orvane.Lynkfab.Interop.TestList: IList (olist slot 8)
    kCollectionBase = 1,          // System.Collections.CollectionBase: IList (wrapped as a list)
    kReadOnlyCollectionBase = 2,  // System.Collections.ReadOnlyCollectionBase: ICollection (as a list)
    kArray = 3,                   // Orvane.Lynkfab.Interop.TestArray: System.Array (olist slot 10)
    kArrayList = 4,               // System.Collections.ArrayList: IList (olist slot 9)
};
const clr::Type* shape_type(ListShape shape);

class TestList : public clr::Object {
public:
    explicit TestList(std::vector<clr::ObjectRef> items, ListShape shape = ListShape::kList);
    // A list of that shape whose run-time type is a bound type's (a copy the engine hands out).
    TestList(const clr::Type* type, std::vector<clr::ObjectRef> items, ListShape shape);
    ~TestList() override;

    const ListShape shape;
    std::vector<clr::ObjectRef> items;
    // Changed by every change of the items; an enumerator of an older version fails.
    uint64_t version = 0;
    Behaviour behaviour;
};

class TestListEnumerator : public clr::Object {
public:
    explicit TestListEnumerator(std::shared_ptr<TestList> list);
    ~TestListEnumerator() override;

    std::shared_ptr<TestList> list;
    uint64_t version;
    size_t position = 0;
    int32_t calls = 0;
};

// Objects other than test lists that GetEnumerator enumerates (the engine's collections): a source
// gives a new enumerator of a receiver it knows (null for any other); MoveNext asks an enumerator
// that implements Enumeration for its next element.
class Enumeration {
public:
    virtual ~Enumeration() = default;
    // The next element into `item`, false at the end; may throw a CLR exception.
    virtual bool next(clr::ObjectRef& item) = 0;
};
using EnumeratorSource = clr::ObjectRef (*)(const clr::ObjectRef& receiver);
void add_enumerator_source(EnumeratorSource source);

// The list behind a handle: System.InvalidCastException for another object.
std::shared_ptr<TestList> list_of(void* handle);

// A new list copied from a Python list (how 0, read through the olist table), a sequence (1, oseq
// table) or an iterable (2, iterator callbacks). A failing callback throws the Python error as
// Orvane.Lynkfab.Interop.PythonException.
std::shared_ptr<TestList> list_from_python(PyRef source, int32_t how, ListShape shape = ListShape::kList);

// A new Python object of a CLR value: a list through the olist write callback of its shape, anything
// else as the object model builds it. Null with the Python error pending.
PyRef to_python(const clr::ObjectRef& value);
// The list as a new wrapper through the module's write callback of its shape (an array list as
// _ArrListWrapper, an array as _ArrayWrapper, any other as _IListWrapper); null with the error pending.
PyRef wrap_list(const std::shared_ptr<TestList>& list);

// A slot of the static callback tables (System.InvalidOperationException before the hand-over).
void* static_slot(size_t table, size_t slot);
template <class Fn>
Fn static_callback(size_t table, size_t slot) {
    return reinterpret_cast<Fn>(static_slot(table, slot));
}
enum StaticTable : size_t { kRead,
                            kWrite,
                            kBuffer,
                            kTpoApi,
                            kIter,
                            kUcol,
                            kOlist,
                            kOseq,
                            kRawio };

// Each call of an untyped delegate while recording is on (off until a test turns it on), "Name" or
// "Name(a,b,...)" with its integer arguments.
std::vector<std::string>& call_log();
bool& call_log_recording();
void log_call(std::string entry);

}  // namespace untyped
}  // namespace interop
