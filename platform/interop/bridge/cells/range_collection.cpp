// Orvane.Tabrix.RangeCollection (Duvov.ranges: the ranges added to a sheet's cells with add_range or
// through the list), Range.union, and the order of ranges and referred areas that BinarySearch of
// their lists assumes (the other list members are the shared ones).
#include <algorithm>
#include <tuple>

#include "engine_cells.h"
#include "engine_enumerators.h"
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

// The order binary_search assumes of ranges and referred areas: by sheet, then first row, first
// column, last row, last column.
using OrderKey = std::tuple<int, int32_t, int32_t, int32_t, int32_t>;
OrderKey order_key(const clr::Object& item) {
    ::engine::Area a;
    int sheet = 0;
    if (auto range = dynamic_cast<const RangeObject*>(&item)) {
        a = range->area();
        sheet = range->sheet().index();
    } else if (auto referred = dynamic_cast<const ReferredAreaObject*>(&item)) {
        a = referred->area();
        sheet = referred->sheet().index();
    } else {
        throw_invalid_operation("The elements cannot be compared.");
    }
    return OrderKey{sheet, a.first_row, a.first_column, a.last_row, a.last_column};
}

int area_order(const clr::Object& a, const clr::Object& b) {
    const OrderKey x = order_key(a), y = order_key(b);
    if (x == y)
        return 0;
    return x < y ? -1 : 1;
}

}  // namespace

int RangeCollectionObject::order(const clr::Object& a, const clr::Object& b) const { return area_order(a, b); }
int ReferredAreaCollectionObject::order(const clr::Object& a, const clr::Object& b) const { return area_order(a, b); }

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

const EngineClass<api::Duvov::type> kCellsRanges = {
    ENGINE_METHOD(api::Duvov::get_Ranges, cells_get_ranges),
    ENGINE_METHOD(api::Duvov::call_000_AddRange, cells_add_range),
};

// ---- list members -------------------------------------------------------------------------------

template <class T>
Receiver<T> list_receiver(void* self) {
    return receiver_as<T>(self);
}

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
            throw_out_of_range("value", "capacity was less than the current size. " + std::to_string(value) +
                                            " is below the " + std::to_string(list->size()) + " ranges held.");
        list->set_capacity(static_cast<size_t>(value));
    });
}

const EngineClass<api::RangeCollection::type> kRangeCollection = {
    ENGINE_METHOD(api::RangeCollection::get_Capacity, range_list_get_capacity),
    ENGINE_METHOD(api::RangeCollection::set_Capacity, range_list_set_capacity),
    ENGINE_METHOD(api::RangeCollection::call_000_Add, range_list_add),
};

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
        fill_array_list(out, std::move(items));
    });
}

const EngineClass<api::Range::type> kRangeUnion = {
    ENGINE_METHOD(api::Range::call_000_Union, range_union),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
