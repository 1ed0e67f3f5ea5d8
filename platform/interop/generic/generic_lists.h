#pragma once
// The generic interop classes Orvane.Lynkfab.Generic.SiApiCntCollection_<tag> and SiApiCntList_<tag>
// of every element tag, and the default-model objects of the API's typed list classes. One shared
// implementation serves every tag: the receiver is a TypedList (typed_list.h), an engine object or
// a ModelList of the default model. The table of tags and classes is generated from the API
// description (codegen/gen_generic_lists.py).
//
// Where the module leaves the meaning to this side, the lists follow Python's lists: Pop without an
// index takes the last element, negative positions of Insert, Pop and IndexBy count from the end
// (then clamp, for Insert and IndexBy), a repeat count of 0 or less empties the list, Sort is
// stable. Elements compare with clr::Object::equals; Sort orders null first and cannot order two
// other distinct elements (System.InvalidOperationException, as the CLR's default comparer).

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"
#include "typed_list.h"

namespace interop {
namespace generic {

// One typed list class of the API with its element type and the two interop classes of its tag.
struct ListClassRow {
    const char* tag;               // the element tag
    const char* collection_class;  // "Orvane.Lynkfab.Generic.SiApiCntCollection_<tag>"
    const char* list_class;        // "Orvane.Lynkfab.Generic.SiApiCntList_<tag>"
    const char* element_type;      // full CLR name of the element class
    const char* owner;             // full CLR name of the API collection class
};

// Registers the interop classes of every tag of the rows and remembers the collection classes for
// the default model. Called once by the generated table at load.
void register_list_classes(const ListClassRow* rows, size_t count);

// Chosen misbehaviour of a default-model list, for tests (directives separated by ';'):
//   count_delta=<n>   SqLength answers the size plus n
//   decline_bulk      SqInplaceConcat and MpSetItems answer 0 (the module then works element-wise)
//   fail=<Method>     that delegate raises System.InvalidOperationException "<Method> failed."
struct Behaviour {
    int32_t count_delta = 0;
    bool decline_bulk = false;
    std::string fail;
    // A Python callable run at the start of the delegate `hook_method` through `call`
    // (PyObject_CallObject as the test hands it over), for callbacks that change lists under the module.
    std::string hook_method;
    void* call = nullptr;
    model::PyHold callable;
};

Behaviour parse_behaviour(const std::string& text);

// The object of a typed list class of the default model: its properties as every ModelObject keeps
// them, and a plain vector of elements.
class ModelList : public model::ModelObject, public TypedList {
public:
    ModelList(const clr::Type* type, const clr::Type* element);
    ~ModelList() override;

    const clr::Type* element_type() const override { return m_element; }
    size_t size() const override { return m_items.size(); }
    clr::ObjectRef at(size_t index) const override { return m_items.at(index); }
    void set(size_t index, clr::ObjectRef item) override { m_items.at(index) = std::move(item); }
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void clear() override { m_items.clear(); }
    void reorder(const std::vector<size_t>& order) override;

    Behaviour behaviour;

private:
    const clr::Type* m_element;
    std::vector<clr::ObjectRef> m_items;
};

// A new ModelList for a typed list class of the API; null for any other bound type.
clr::ObjectRef make_list_object(model::TypeIndex type);

// The list behind a receiver handle: System.InvalidOperationException for an object that is no
// TypedList.
TypedList& list_of(void* handle, clr::ObjectRef& keep);

// Calls of the generic delegates while recording is on, "Name" or "Name(a,b,...)" with their
// integer arguments.
std::vector<std::string>& call_log();
bool& call_log_recording();

}  // namespace generic
}  // namespace interop
