// Orvane.Tabrix.RangeCollection (Duvov.ranges: the ranges added to a sheet's cells with add_range or
// through the list), Range.union, and the CLR list members that RangeCollection and
// ReferredAreaCollection share (IndexOf, LastIndexOf, BinarySearch, CopyTo).
#include <algorithm>
#include <tuple>

#include "engine_cells.h"
#include "generic_array_impl.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {

RangeCollectionObject::RangeCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bound_type_of<RangeCollectionObject>(), root, true, std::move(sheet)) {}
RangeCollectionObject::~RangeCollectionObject() = default;

const clr::Type* RangeCollectionObject::element_type() const { return bound_type(RangeObject::kClrName); }
size_t RangeCollectionObject::size() const { return m_areas.size(); }
clr::ObjectRef RangeCollectionObject::at(size_t index) const {
    return std::make_shared<RangeObject>(root(), sheet_ref(), m_areas.at(index));
}
::engine::Area RangeCollectionObject::area_of(const clr::ObjectRef& item) const {
    auto range = std::dynamic_pointer_cast<RangeObject>(item);
    if (!item)
        throw_argument_null("item");
    if (!range)
        throw_not_supported("The range is not backed by the engine.");
    range->check_usable();
    if (range->sheet_ref() != sheet_ref())
        throw_argument("The range lies on another worksheet than these cells. (Parameter 'item')");
    return range->area();
}
void RangeCollectionObject::set(size_t index, clr::ObjectRef item) { m_areas.at(index) = area_of(item); }
void RangeCollectionObject::insert(size_t position, clr::ObjectRef item) {
    ::engine::Area area = area_of(item);
    if (m_areas.size() >= m_capacity)
        m_capacity = std::max(m_areas.size() + 1, m_capacity == 0 ? size_t(4) : m_capacity * 2);
    m_areas.insert(m_areas.begin() + static_cast<std::ptrdiff_t>(position), area);
}
void RangeCollectionObject::remove_at(size_t index) { m_areas.erase(m_areas.begin() + static_cast<std::ptrdiff_t>(index)); }
void RangeCollectionObject::clear() { m_areas.clear(); }

std::shared_ptr<RangeCollectionObject> ranges_of(SheetBoundObject& owner) {
    const clr::Type* type = bound_type_of<RangeCollectionObject>();
    owner.sheet();
    const auto& sheet = owner.sheet_ref();
    return owner.root().part<RangeCollectionObject>(PartKey(sheet.get(), type, 0),
                                                    [&] { return new RangeCollectionObject(owner.root(), sheet); });
}

namespace {

using ::engine::Area;

void* cells_get_ranges(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(ranges_of(*receiver_as<CellsObject>(self))); });
}

void cells_add_range(void* self, void* range) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        auto ranges = ranges_of(*cells);
        ranges->insert(ranges->size(), argument_as<RangeObject>(range, "rangeObject"));
    });
}

const EngineClass kCellsRanges("Orvane.Tabrix.Duvov", {
    ENGINE_METHOD(api::Duvov::get_Ranges, cells_get_ranges),
    ENGINE_METHOD(api::Duvov::call_000_AddRange, cells_add_range),
});

// ---- list members -------------------------------------------------------------------------------

// The element an item argument stands for (null for None), of the list's element type.
clr::ObjectRef item_of(void* handle, const TypedList& list) {
    if (handle == nullptr)
        return nullptr;
    clr::ObjectRef item = clr::target_of(handle);
    if (!item->type()->is_assignable_to(list.element_type()))
        model::throw_invalid_cast(item->type(), list.element_type());
    return item;
}

void check_span(const TypedList& list, int32_t index, int32_t count) {
    if (index < 0 || static_cast<size_t>(index) > list.size())
        throw_out_of_range("index", "The index must lie in 0.." + std::to_string(list.size()) + ", not " +
                                        std::to_string(index) + ".");
    if (count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > list.size())
        throw_out_of_range("count", "The count must lie in 0.." + std::to_string(list.size() - index) + ", not " +
                                        std::to_string(count) + ".");
}

int32_t index_in(const TypedList& list, const clr::ObjectRef& item, int32_t index, int32_t count) {
    check_span(list, index, count);
    for (int32_t i = index; i < index + count; ++i)
        if (generic::element_equals(list.at(static_cast<size_t>(i)), item))
            return i;
    return -1;
}

// Backwards from `index` over `count` elements.
int32_t last_index_in(const TypedList& list, const clr::ObjectRef& item, int32_t index, int32_t count) {
    if (list.size() == 0)
        return -1;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw_out_of_range("index", "The index must lie in 0.." + std::to_string(list.size() - 1) + ", not " +
                                        std::to_string(index) + ".");
    if (count < 0 || count > index + 1)
        throw_out_of_range("count", "The count must lie in 0.." + std::to_string(index + 1) + ", not " +
                                        std::to_string(count) + ".");
    for (int32_t i = index; i > index - count; --i)
        if (generic::element_equals(list.at(static_cast<size_t>(i)), item))
            return i;
    return -1;
}

// The order binary_search assumes: by sheet, then first row, first column, last row, last column;
// null first.
using OrderKey = std::tuple<int, int, int32_t, int32_t, int32_t, int32_t>;
OrderKey order_key(const clr::ObjectRef& item) {
    if (!item)
        return OrderKey{0, 0, 0, 0, 0, 0};
    Area a;
    int sheet = 0;
    if (auto range = std::dynamic_pointer_cast<RangeObject>(item)) {
        a = range->area();
        sheet = range->sheet().index();
    } else if (auto referred = std::dynamic_pointer_cast<ReferredAreaObject>(item)) {
        a = referred->area();
        sheet = referred->sheet().index();
    } else {
        throw_invalid_operation("The elements cannot be compared.");
    }
    return OrderKey{1, sheet, a.first_row, a.first_column, a.last_row, a.last_column};
}

// The index of the item in a list sorted by order_key, else the complement of where it would go.
int32_t binary_search_in(const TypedList& list, const clr::ObjectRef& item) {
    OrderKey key = order_key(item);
    int32_t lo = 0, hi = static_cast<int32_t>(list.size()) - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        OrderKey at = order_key(list.at(static_cast<size_t>(mid)));
        if (at == key)
            return mid;
        if (at < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return ~lo;
}

// CopyTo fills a CLR array of the element type; a Python list or sequence is a copy made for the
// call, which could not show the elements, so it is refused.
void copy_into(const TypedList& list, const VariantArg* array, int32_t index, int32_t array_index, int32_t count) {
    if (array == nullptr || ((array->code == kClrObject || array->code == kClrStruct) && array->payload == nullptr))
        throw_argument_null("array");
    if (array->code != kClrObject && array->code != kClrStruct)
        throw_argument("CopyTo fills a CLR array; pass an array of the element type, not a Python sequence. "
                       "(Parameter 'array')");
    auto target = std::dynamic_pointer_cast<generic::TypedArray>(clr::target_of(array->payload));
    if (!target || !list.element_type()->is_assignable_to(bound_type(target->element().clr_name)))
        throw_argument("The array is not an array of the list's elements. (Parameter 'array')");
    check_span(list, index, count);
    if (array_index < 0)
        throw_out_of_range("arrayIndex", "The array index must not be negative.");
    if (static_cast<size_t>(array_index) + static_cast<size_t>(count) > target->items().size())
        throw_argument("The array is too small for the elements to copy. (Parameter 'array')");
    for (int32_t i = 0; i < count; ++i)
        target->items()[static_cast<size_t>(array_index + i)] = list.at(static_cast<size_t>(index + i));
}

template <class T>
std::shared_ptr<T> list_receiver(void* self) {
    return receiver_as<T>(self);
}

template <class T>
struct ListMembers {
    static int32_t index_of(void* self, void* item, int32_t index) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            check_span(*list, index, 0);
            return index_in(*list, item_of(item, *list), index, static_cast<int32_t>(list->size()) - index);
        });
    }
    static int32_t index_of_count(void* self, void* item, int32_t index, int32_t count) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            return index_in(*list, item_of(item, *list), index, count);
        });
    }
    static int32_t last_index_of(void* self, void* item) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            int32_t size = static_cast<int32_t>(list->size());
            return last_index_in(*list, item_of(item, *list), size - 1, size);
        });
    }
    static int32_t last_index_of_from(void* self, void* item, int32_t index) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            return last_index_in(*list, item_of(item, *list), index, index + 1);
        });
    }
    static int32_t last_index_of_count(void* self, void* item, int32_t index, int32_t count) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            return last_index_in(*list, item_of(item, *list), index, count);
        });
    }
    static int32_t binary_search(void* self, void* item) {
        return call<int32_t>(-1, [&] {
            auto list = list_receiver<T>(self);
            return binary_search_in(*list, item_of(item, *list));
        });
    }
    static void copy_to(void* self, const VariantArg* array) {
        call_void([&] {
            auto list = list_receiver<T>(self);
            copy_into(*list, array, 0, 0, static_cast<int32_t>(list->size()));
        });
    }
    static void copy_to_part(void* self, int32_t index, const VariantArg* array, int32_t array_index, int32_t count) {
        call_void([&] {
            auto list = list_receiver<T>(self);
            copy_into(*list, array, index, array_index, count);
        });
    }
};

using RangeList = ListMembers<RangeCollectionObject>;
using AreaList = ListMembers<ReferredAreaCollectionObject>;

// Add(range): appends, giving the new element's index.
int32_t range_list_add(void* self, void* range) {
    return call<int32_t>(-1, [&] {
        auto list = list_receiver<RangeCollectionObject>(self);
        list->insert(list->size(), argument_as<RangeObject>(range, "range"));
        return static_cast<int32_t>(list->size() - 1);
    });
}

int32_t range_list_get_capacity(void* self) {
    return call<int32_t>(0, [&] {
        auto list = list_receiver<RangeCollectionObject>(self);
        return static_cast<int32_t>(std::max(list->capacity(), list->size()));
    });
}

void range_list_set_capacity(void* self, int32_t value) {
    call_void([&] {
        auto list = list_receiver<RangeCollectionObject>(self);
        if (value < 0 || static_cast<size_t>(value) < list->size())
            throw_out_of_range("value", "capacity was less than the current size.");
        list->set_capacity(static_cast<size_t>(value));
    });
}

const EngineClass kRangeCollection("Orvane.Tabrix.RangeCollection", {
    ENGINE_METHOD(api::RangeCollection::get_Capacity, range_list_get_capacity),
    ENGINE_METHOD(api::RangeCollection::set_Capacity, range_list_set_capacity),
    ENGINE_METHOD(api::RangeCollection::call_000_CopyTo, RangeList::copy_to),
    ENGINE_METHOD(api::RangeCollection::call_001_CopyTo, RangeList::copy_to_part),
    ENGINE_METHOD(api::RangeCollection::call_000_IndexOf, RangeList::index_of),
    ENGINE_METHOD(api::RangeCollection::call_001_IndexOf, RangeList::index_of_count),
    ENGINE_METHOD(api::RangeCollection::call_000_LastIndexOf, RangeList::last_index_of),
    ENGINE_METHOD(api::RangeCollection::call_001_LastIndexOf, RangeList::last_index_of_from),
    ENGINE_METHOD(api::RangeCollection::call_002_LastIndexOf, RangeList::last_index_of_count),
    ENGINE_METHOD(api::RangeCollection::call_000_Add, range_list_add),
    ENGINE_METHOD(api::RangeCollection::call_000_BinarySearch, RangeList::binary_search),
});

const EngineClass kReferredAreaCollection("Orvane.Tabrix.ReferredAreaCollection", {
    ENGINE_METHOD(api::ReferredAreaCollection::call_000_CopyTo, AreaList::copy_to),
    ENGINE_METHOD(api::ReferredAreaCollection::call_001_CopyTo, AreaList::copy_to_part),
    ENGINE_METHOD(api::ReferredAreaCollection::call_000_IndexOf, AreaList::index_of),
    ENGINE_METHOD(api::ReferredAreaCollection::call_001_IndexOf, AreaList::index_of_count),
    ENGINE_METHOD(api::ReferredAreaCollection::call_000_LastIndexOf, AreaList::last_index_of),
    ENGINE_METHOD(api::ReferredAreaCollection::call_001_LastIndexOf, AreaList::last_index_of_from),
    ENGINE_METHOD(api::ReferredAreaCollection::call_002_LastIndexOf, AreaList::last_index_of_count),
    ENGINE_METHOD(api::ReferredAreaCollection::call_000_BinarySearch, AreaList::binary_search),
});

// ---- Range.union --------------------------------------------------------------------------------

// Union(range): a new ArrayList of ranges covering both: the one range when one holds the other or
// when together they make one rectangle, else the two.
void range_union(void* self, void* other, CollectionArg* out) {
    call_void([&] {
        if (out == nullptr)
            throw_argument_null("out");
        *out = CollectionArg{kClrObject, 0, nullptr, 0};
        auto range = receiver_as<RangeObject>(self);
        auto that = argument_as<RangeObject>(other, "range");
        if (that->sheet_ref() != range->sheet_ref())
            throw_argument("The range lies on another worksheet. (Parameter 'range')");
        const Area& a = range->area();
        const Area& b = that->area();
        std::vector<Area> areas;
        auto joins = [](int32_t a_first, int32_t a_last, int32_t b_first, int32_t b_last) {
            return b_first <= int64_t(a_last) + 1 && a_first <= int64_t(b_last) + 1;
        };
        if (a.contains(b)) {
            areas.push_back(a);
        } else if (b.contains(a)) {
            areas.push_back(b);
        } else if (a.first_column == b.first_column && a.last_column == b.last_column &&
                   joins(a.first_row, a.last_row, b.first_row, b.last_row)) {
            areas.push_back(Area{std::min(a.first_row, b.first_row), a.first_column, std::max(a.last_row, b.last_row),
                                 a.last_column});
        } else if (a.first_row == b.first_row && a.last_row == b.last_row &&
                   joins(a.first_column, a.last_column, b.first_column, b.last_column)) {
            areas.push_back(Area{a.first_row, std::min(a.first_column, b.first_column), a.last_row,
                                 std::max(a.last_column, b.last_column)});
        } else {
            areas.push_back(a);
            areas.push_back(b);
        }
        std::vector<clr::ObjectRef> items;
        for (const Area& area : areas)
            items.push_back(std::make_shared<RangeObject>(range->root(), range->sheet_ref(), area));
        auto list = std::make_shared<untyped::TestList>(std::move(items), untyped::ListShape::kArrayList);
        out->payload = clr::new_handle(list);
        out->type_key = list->type()->key();
    });
}

const EngineClass kRangeUnion("Orvane.Tabrix.Range", {
    ENGINE_METHOD(api::Range::call_000_Union, range_union),
});

}  // namespace
}  // namespace bridge
}  // namespace interop
