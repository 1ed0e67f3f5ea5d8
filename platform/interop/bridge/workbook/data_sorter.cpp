// Sorting: Orvane.Tabrix.DataSorter (the workbook's data_sorter, an owned part of the workbook, and
// an auto-filter's sorter, one per sheet) and Orvane.Tabrix.DataSorterKey (a key added with add_key,
// an element of the sorter's keys). The sorter keeps its settings; sort() hands them to the engine
// (engine/sort.h), which orders and moves the lines. A sort's keys are key1, key2 and key3 where set
// (>= 0), then the keys added, in order. A key names the sheet's column (its row, left to right).
// The result is the original row (column) of each line sorted, in its new order.
#include <array>
#include <sstream>

#include "engine/sort.h"
#include "engine_bridge.h"
#include "engine_cells.h"
#include "engine_enumerators.h"
#include "object_list.h"

namespace interop {
namespace bridge {
namespace {

// The enumeration name handed to enum_arg wherever a caller passes an order, in add_key and in
// slot_order_set, so both paths treat the number alike.
const char* const kSortOrder = "Orvane.Tabrix.SortOrder";
constexpr int32_t kSortOnValue = 0;  // SortOnType.Value
constexpr int32_t kDescending = 1;   // SortOrder.Descending
constexpr int32_t kNoKey = -1;       // a key slot not set

// One added sort key: the engine's form of it, which options() copies out, next to the order
// number that key_order hands back. The methods bound to it only read.
class SortKeyObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DataSorterKey";
    SortKeyObject(::engine::SortKey key, int32_t order)
        : ModelObject(bridge::bound_type_of<SortKeyObject>()), key(std::move(key)), order(order) {}
    ::engine::SortKey key;
    // Kept beside key.descending, and the two must agree: the engine sorts by the flag while the
    // getter reports this number. Each place that makes a key derives one from the other.
    int32_t order;
};

class SortKeysObject : public model::ModelObject, public ObjectList, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DataSorterKeyCollection";
    SortKeysObject()
        : ModelObject(bridge::bound_type_of<SortKeysObject>()), ObjectList(bridge::bound_type_of<SortKeyObject>()) {}
};

// Settings of one sorter, held between calls. The bound setters and add_key change these fields,
// and each sort builds a fresh SortOptions from them through options(), so it reads the settings
// as they stand at that moment and leaves them as they were. A null filter_sheet marks the
// workbook's sorter; otherwise the object serves that sheet's auto-filter and can sort without
// being given an area.
class DataSorterObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DataSorter";
    // The workbook's sorter (no sheet) or the sorter of a sheet's auto-filter.
    DataSorterObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> filter_sheet)
        : EngineObject(bridge::bound_type_of<DataSorterObject>(), root, true),
          filter_sheet(std::move(filter_sheet)),
          keys(std::make_shared<SortKeysObject>()) {}
    // The sorter of a sheet's auto-filter goes with the sheet, as the sheet's parts do.
    bool transient() const override { return filter_sheet != nullptr; }
    // The count takes in the reference this object itself holds, so it is at least 1 for a
    // filter's sorter.
    long entity_holders() const override { return filter_sheet.use_count(); }
    // Must be built from the same sheet pointer, type and 0 as the key in auto_filter_sorter,
    // since both name the same part.
    PartKey transient_key() const override { return PartKey(filter_sheet.get(), type(), 0); }
    // Dereferences filter_sheet without a test, so it may be asked only of a sorter whose
    // transient() is true.
    bool entity_in_place() const override { return filter_sheet->is_attached(); }
    void check_usable() const override {
        // The base check comes first; the sheet test then stops use of a filter's sorter that a
        // caller still holds after the sheet has left the workbook.
        EngineObject::check_usable();
        if (filter_sheet && !filter_sheet->is_attached())
            throw_invalid_operation("The worksheet of this auto-filter was removed from its workbook.");
    }
    void clear() {
        // An unset slot is -1 and not 0, because 0 is a real key, the first column or row.
        slots = {kNoKey, kNoKey, kNoKey};
        orders = {0, 0, 0};
        // Empties the list in place. keys_get hands out this same object, so a key list the caller
        // already holds shows the clearing too.
        keys->clear();
        has_headers = case_sensitive = left_to_right = as_number = false;
    }
    ::engine::SortOptions options() const {
        ::engine::SortOptions o;
        // Unset slots are skipped, and their orders with them. With slots {2, -1, 0}, orders {1,
        // 0, 0} and one added key 5, the engine gets 2 descending, 0 ascending, then 5. A slot has
        // no custom list, hence the empty braces.
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] != kNoKey)
                o.keys.push_back({slots[i], orders[i] == kDescending, {}});
        // A column already named by a slot is not left out here, so it can occur twice among the
        // keys.
        for (size_t i = 0; i < keys->size(); ++i) {
            // Callers can reach the list through keys_get, so the type of an element is checked
            // before its key is read; a null element fails the cast as well.
            auto key = std::dynamic_pointer_cast<SortKeyObject>(keys->at(i));
            if (!key)
                throw_argument("The sorter's keys hold an element that is no key added to a sorter.");
            o.keys.push_back(key->key);
        }
        o.has_headers = has_headers;
        o.case_sensitive = case_sensitive;
        o.left_to_right = left_to_right;
        o.as_number = as_number;
        return o;
    }

    // The keys of the sort a file keeps in the auto-filter (its conditions' columns, rows left to right).
    void take_keys_of(const std::optional<::engine::SortState>& state);

    const std::shared_ptr<::engine::Worksheet> filter_sheet;
    // Index 0 is Key1, 1 is Key2 and 2 is Key3. The array orders runs in parallel, so orders[i]
    // counts only while slots[i] holds a key.
    std::array<int32_t, 3> slots{kNoKey, kNoKey, kNoKey};
    std::array<int32_t, 3> orders{0, 0, 0};
    const std::shared_ptr<SortKeysObject> keys;
    bool has_headers = false, case_sensitive = false, left_to_right = false, as_number = false;
};

std::vector<std::string> split_list(const std::string& text);

// Called from the factory in auto_filter_sorter. The saved conditions go to the added keys and
// leave the three slots unset; without a saved state the sorter keeps its defaults.
void DataSorterObject::take_keys_of(const std::optional<::engine::SortState>& state) {
    if (!state)
        return;
    for (const ::engine::SortCondition& c : state->conditions) {
        // The start of the condition's area gives the key: its row when the sort runs by columns,
        // else its column. With by_columns false, an area whose first_column is 3 gives key 3.
        const int32_t index = state->by_columns ? c.area.first_row : c.area.first_column;
        keys->insert(keys->size(),
                     std::make_shared<SortKeyObject>(::engine::SortKey{index, c.descending, split_list(c.custom_list)},
                                                     c.descending ? kDescending : 0));
    }
    case_sensitive = state->case_sensitive;
}

Receiver<DataSorterObject> sorter_of(void* self) { return receiver_as<DataSorterObject>(self); }

// ---- the getters that reach a sorter ------------------------------------------------------------

void* workbook_sorter(void* self) {
    // The null sheet in both the key and the constructor marks the workbook's own sorter, as
    // against one that belongs to a sheet.
    return call<void*>(nullptr, [&] {
        auto book = receiver_as<WorkbookObject>(self);
        WorkbookObject& root = *book;
        return handle_of(root.part<DataSorterObject>(PartKey(nullptr, bound_type_of<DataSorterObject>(), 0),
                                                     [&] { return new DataSorterObject(root, nullptr); }));
    });
}

void* auto_filter_sorter(void* self) {
    // The receiver is asked for by this type as well, because EngineObject alone is the base of
    // other classes too, DataSorterObject among them.
    static const clr::Type* const filter_type = bound_type("Orvane.Tabrix.AutoFilter");
    return call<void*>(nullptr, [&] {
        auto filter = std::dynamic_pointer_cast<SheetBoundObject>(receiver_as<EngineObject>(self, filter_type).shared());
        if (!filter)
            throw_not_supported("The auto-filter is not backed by the engine.");
        const std::shared_ptr<::engine::Worksheet>& sheet = filter->sheet_ref();
        WorkbookObject& root = filter->root();
        // Keyed by the sheet's address, so two sheets have separate sorters within the one
        // workbook.
        return handle_of(root.part<DataSorterObject>(PartKey(sheet.get(), bound_type_of<DataSorterObject>(), 0), [&] {
            auto sorter = new DataSorterObject(root, sheet);
            // Done inside the factory, so the saved sort is read when the sorter is made. Reading
            // it on each fetch of the same object would append its keys again.
            sorter->take_keys_of(sheet->filter_sort_state());
            return sorter;
        }));
    });
}

const EngineClass<api::Workbook::type> kWorkbookSorter = {
    ENGINE_METHOD(api::Workbook::get_DataSorter, workbook_sorter),
};
const EngineClass<api::AutoFilter::type> kAutoFilterSorter = {
    ENGINE_METHOD(api::AutoFilter::get_Sorter, auto_filter_sorter),
};

// ---- keys ---------------------------------------------------------------------------------------

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    // Items are taken as they stand, with no blanks trimmed. "High,,Low" gives "High", "" and
    // "Low", a comma at the end adds no empty item, and an empty text gives an empty list.
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(item);
    return out;
}

// The four bound overloads end here after bringing their custom list to one form. It throws on bad
// input, so they run it inside call_void. Nothing is added until key and order have both been
// looked at.
void add_key(void* self, int32_t key, int32_t order, std::vector<std::string> custom_list) {
    auto sorter = sorter_of(self);
    if (key < 0)
        throw_out_of_range("key", "A key is a column (row) of the sheet, from 0, not " + std::to_string(key) + ".");
    order = enum_arg(order, kSortOrder, "order");
    // Inserting at the current size appends, so the order of the calls becomes the rank of the
    // keys.
    sorter->keys->insert(sorter->keys->size(), std::make_shared<SortKeyObject>(
                                                   ::engine::SortKey{key, order == kDescending, std::move(custom_list)}, order));
}

void add_key_plain(void* self, int32_t key, int32_t order) {
    call_void([&] { add_key(self, key, order, {}); });
}

void add_key_listed(void* self, int32_t key, int32_t order, const StringArg* custom_list) {
    call_void([&] {
        std::string list;
        add_key(self, key, order, optional_text(custom_list, list) ? split_list(list) : std::vector<std::string>());
    });
}

void add_key_typed(void* self, int32_t key, int32_t type, int32_t order, const VariantArg* custom_list) {
    call_void([&] {
        // The result is dropped, since the comparison below uses the number as it was passed.
        enum_arg(type, "Orvane.Tabrix.SortOnType", "type");
        if (type != kSortOnValue)
            throw_not_supported("DataSorter.add_key: the engine sorts by value only, not by cell colour, font colour or icon.");
        ::engine::CellValue list = from_variant(custom_list, ::engine::DateSystem::D1900);
        // An empty value means no custom list; a number or a logical value is refused instead of
        // being turned into text.
        if (!list.is_empty() && list.type() != ::engine::CellType::String)
            throw_argument("The custom list of a key is a text of items joined by ',' (or None).");
        add_key(self, key, order, list.is_empty() ? std::vector<std::string>() : split_list(std::string(list.as_string())));
    });
}

void add_key_array(void* self, int32_t key, int32_t order, const VariantArg* custom_list) {
    call_void([&] {
        bool present = false;
        std::vector<std::string> list;
        // Each element becomes one item, so "a,b" stays whole here while the text overloads would
        // split it in two.
        for (const clr::ObjectRef& item : array_items(custom_list, "System.String", present)) {
            ::engine::CellValue v = from_object(item, ::engine::DateSystem::D1900);
            if (v.type() != ::engine::CellType::String)
                throw_argument("The custom list of a key holds texts only.");
            list.emplace_back(v.as_string());
        }
        add_key(self, key, order, std::move(list));
    });
}

// Hands out the sorter's own list, not a copy, so changes made through it take part in the next
// sort.
void* keys_get(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(sorter_of(self)->keys); });
}

void clear(void* self) {
    call_void([&] { sorter_of(self)->clear(); });
}

std::shared_ptr<SortKeyObject> key_of(void* self) {
    // receiver_as takes the receiver by its declared type; the cast then makes sure that it is the
    // bridge's own key object, whose fields the getters read.
    static const model::TypeIndex type = type_index(SortKeyObject::kClrName);
    auto key = std::dynamic_pointer_cast<SortKeyObject>(receiver_as<clr::Object>(self, type).shared());
    if (!key)
        throw_not_supported("The key is not one a sorter made.");
    return key;
}

int32_t key_order(void* self) {
    return call<int32_t>(0, [&] { return key_of(self)->order; });
}
int32_t key_index(void* self) {
    return call<int32_t>(0, [&] { return key_of(self)->key.index; });
}
int32_t key_type(void* self) {
    return call<int32_t>(0, [&] {
        // Called only so that a wrong receiver fails as in the other getters. A key stores no
        // type, since add_key_typed lets only sorting by value through.
        key_of(self);
        return kSortOnValue;
    });
}

const EngineClass<api::DataSorterKey::type> kDataSorterKey = {
    ENGINE_METHOD(api::DataSorterKey::get_Order, key_order),
    ENGINE_METHOD(api::DataSorterKey::get_Index, key_index),
    ENGINE_METHOD(api::DataSorterKey::get_Type, key_type),
};

// ---- settings -----------------------------------------------------------------------------------

template <size_t Slot>
int32_t slot_key_get(void* self) {
    // The fallback of a failed call is -1, so it cannot be taken for key 0.
    return call<int32_t>(kNoKey, [&] { return sorter_of(self)->slots[Slot]; });
}
// A key is a column's (or a row's) index; -1 leaves the slot unset.
template <size_t Slot>
void slot_key_set(void* self, int32_t value) {
    call_void([&] {
        if (value < kNoKey)
            throw_out_of_range("value", "DataSorter.Key" + std::to_string(Slot + 1) +
                                            " is a column's index, 0 or more, or -1 for no key, not " +
                                            std::to_string(value) + ".");
        sorter_of(self)->slots[Slot] = value;
    });
}
template <size_t Slot>
int32_t slot_order_get(void* self) {
    return call<int32_t>(0, [&] { return sorter_of(self)->orders[Slot]; });
}
template <size_t Slot>
void slot_order_set(void* self, int32_t value) {
    // Setting an order does not set a key: it rests in orders until the slot with the same number
    // gets one.
    call_void([&] { sorter_of(self)->orders[Slot] = enum_arg(value, kSortOrder, "value"); });
}
template <bool DataSorterObject::*Flag>
bool flag_get(void* self) {
    return call<bool>(false, [&] { return (*sorter_of(self)).*Flag; });
}
template <bool DataSorterObject::*Flag>
void flag_set(void* self, bool value) {
    call_void([&] { (*sorter_of(self)).*Flag = value; });
}

// ---- sorting ------------------------------------------------------------------------------------

void* sort_cells(void* self, void* cells, const ::engine::Area& area) {
    auto sorter = sorter_of(self);
    auto target = argument_as<CellsObject>(cells, "cells");
    // Workbooks are compared by address, so cells of another open workbook are refused before
    // anything moves.
    if (&target->root() != &sorter->root())
        throw_argument("The cells to sort belong to another workbook than the sorter.");
    // The options are built before the engine starts, so a bad element in the key list stops the
    // sort with the cells untouched.
    return int32_array_handle(::engine::sort_area(target->sheet(), area, sorter->options()));
}

void* sort_corners(void* self, void* cells, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column) {
    return call<void*>(nullptr, [&] {
        return sort_cells(self, cells, ::engine::make_area(start_row, start_column, end_row, end_column));
    });
}

void* sort_area(void* self, void* cells, const VariantArg* area) {
    return call<void*>(nullptr, [&] { return sort_cells(self, cells, area_arg(area, "area")); });
}

// Sort(): an auto-filter's sorter sorts the rows of the filter's range below its header row.
void* sort_own(void* self) {
    return call<void*>(nullptr, [&] {
        auto sorter = sorter_of(self);
        if (!sorter->filter_sheet)
            throw_invalid_operation("The workbook's sorter has no area of its own: give the cells and the area to sort.");
        ::engine::Worksheet& sheet = *sorter->filter_sheet;
        // An attached sheet is not enough: check_usable looks at the sheet, not at whether it
        // still has a filter range.
        if (!sheet.auto_filter())
            throw_invalid_operation("The auto-filter has no range to sort.");
        ::engine::SortOptions o = sorter->options();
        // Set on the local copy, so the sorter's own settings read the same afterwards. The header
        // row must stay in place and a filter sorts rows, whatever the caller has set for either.
        o.has_headers = true;
        o.left_to_right = false;
        return int32_array_handle(::engine::sort_area(sheet, *sheet.auto_filter(), o));
    });
}

// clang-format off
const EngineClass<api::DataSorter::type> kDataSorter = {
    ENGINE_METHOD(api::DataSorter::call_000_AddKey, add_key_plain),
    ENGINE_METHOD(api::DataSorter::call_001_AddKey, add_key_listed),
    ENGINE_METHOD(api::DataSorter::call_002_AddKey, add_key_typed),
    ENGINE_METHOD(api::DataSorter::call_003_AddKey, add_key_array),
    ENGINE_METHOD(api::DataSorter::call_000_Sort, sort_corners),
    ENGINE_METHOD(api::DataSorter::call_001_Sort, sort_area),
    ENGINE_METHOD(api::DataSorter::call_002_Sort, sort_own),
    ENGINE_METHOD(api::DataSorter::call_000_Clear, clear),
    ENGINE_METHOD(api::DataSorter::get_Keys, keys_get),
    ENGINE_METHOD(api::DataSorter::get_Key1, slot_key_get<0>),
    ENGINE_METHOD(api::DataSorter::set_Key1, slot_key_set<0>),
    ENGINE_METHOD(api::DataSorter::get_Key2, slot_key_get<1>),
    ENGINE_METHOD(api::DataSorter::set_Key2, slot_key_set<1>),
    ENGINE_METHOD(api::DataSorter::get_Key3, slot_key_get<2>),
    ENGINE_METHOD(api::DataSorter::set_Key3, slot_key_set<2>),
    ENGINE_METHOD(api::DataSorter::get_Order1, slot_order_get<0>),
    ENGINE_METHOD(api::DataSorter::set_Order1, slot_order_set<0>),
    ENGINE_METHOD(api::DataSorter::get_Order2, slot_order_get<1>),
    ENGINE_METHOD(api::DataSorter::set_Order2, slot_order_set<1>),
    ENGINE_METHOD(api::DataSorter::get_Order3, slot_order_get<2>),
    ENGINE_METHOD(api::DataSorter::set_Order3, slot_order_set<2>),
    ENGINE_METHOD(api::DataSorter::get_HasHeaders, flag_get<&DataSorterObject::has_headers>),
    ENGINE_METHOD(api::DataSorter::set_HasHeaders, flag_set<&DataSorterObject::has_headers>),
    ENGINE_METHOD(api::DataSorter::get_CaseSensitive, flag_get<&DataSorterObject::case_sensitive>),
    ENGINE_METHOD(api::DataSorter::set_CaseSensitive, flag_set<&DataSorterObject::case_sensitive>),
    ENGINE_METHOD(api::DataSorter::get_SortLeftToRight, flag_get<&DataSorterObject::left_to_right>),
    ENGINE_METHOD(api::DataSorter::set_SortLeftToRight, flag_set<&DataSorterObject::left_to_right>),
    ENGINE_METHOD(api::DataSorter::get_SortAsNumber, flag_get<&DataSorterObject::as_number>),
    ENGINE_METHOD(api::DataSorter::set_SortAsNumber, flag_set<&DataSorterObject::as_number>),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
