#pragma once
// The list behind an object of a typed collection or list class of the API (WorksheetCollection,
// NameCollection, ...). The generic interop classes Orvane.Lynkfab.Generic.SiApiCntCollection_<tag>
// and SiApiCntList_<tag> work on the receiver through this interface: engine objects implement it
// over their own model, objects of the default model keep a plain vector of elements.
//
// Positions are checked by the caller (0 <= index < size(), 0 <= position <= size() for insert).
// Any method may throw a CLR exception (clr::Exception) to refuse what the list does not allow,
// which the caller reports through the exception callback.

#include <cstddef>
#include <vector>

#include "clr_object_model.h"

namespace interop {

class TypedList {
public:
    virtual ~TypedList() = default;

    // The declared element type (elements set or inserted are assignable to it, or null).
    virtual const clr::Type* element_type() const = 0;
    virtual size_t size() const = 0;
    // The element at `index` (null for a null element).
    virtual clr::ObjectRef at(size_t index) const = 0;
    // The element at `index` when it lives as long as any reference of the list object does (a part
    // of the same owner), so that a handle of it may share such a reference; false to take at().
    virtual bool lasting_at(size_t /*index*/, clr::Object*& /*element*/) const { return false; }
    virtual void set(size_t index, clr::ObjectRef item) = 0;
    // Inserts before `position`; size() appends.
    virtual void insert(size_t position, clr::ObjectRef item) = 0;
    virtual void remove_at(size_t index) = 0;

    virtual void clear() {
        while (size() != 0)
            remove_at(size() - 1);
    }
    // The order of two distinct non-null elements for BinarySearch (negative, 0 or positive). The
    // CLR's default comparer finds none for elements that do not implement IComparable, which this
    // default reports; a list whose elements have an order of their own says it here.
    virtual int order(const clr::Object& a, const clr::Object& b) const;
    // Puts the elements in the order order[0], order[1], ... (a permutation of 0 .. size()-1) for
    // sorting and reversing.
    virtual void reorder(const std::vector<size_t>& order) {
        std::vector<clr::ObjectRef> items;
        items.reserve(order.size());
        for (size_t from : order)
            items.push_back(at(from));
        for (size_t i = 0; i < items.size(); ++i)
            set(i, items[i]);
    }
};

}  // namespace interop
