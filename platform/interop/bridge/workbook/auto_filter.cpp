// Orvane.Tabrix.AutoFilter of a worksheet over the engine sheet's auto-filter range and the filters
// of its columns (FilterColumn, MultipleFilterCollection, CustomFilterCollection, CustomFilter, and a
// top-10 or dynamic filter's Top10 and DynamicFilter).
#include <algorithm>
#include <functional>
#include <string>

#include "engine/number_format.h"
#include "engine_bridge.h"
#include "engine_cells.h"
#include "engine_enumerators.h"
#include "generic_array_impl.h"
#include "top10_settings.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {
namespace {

// Turns auto-filter calls on a worksheet into reads and edits of what the engine sheet keeps: the
// filter range, the button flag and a list of filter columns keyed by field. The auto-filter's
// methods replace or extend one column's filter through column_set. The objects handed out for
// columns, comparisons, top-10 and dynamic filters hold the sheet and a field, and look the column
// up again on each use, so they see later changes and throw once it is gone. Setting a filter
// hides no rows here; refresh does that, and show_all undoes it. The tables at the end bind the
// functions to the API's methods.
class AutoFilterObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.AutoFilter";
    AutoFilterObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<AutoFilterObject>(), root, true, std::move(sheet)) {}
};

// ---- the auto-filter's range -------------------------------------------------------------------

PyRef auto_filter_range_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::optional<::engine::Area>& a = receiver_as<AutoFilterObject>(self)->sheet().auto_filter();
        // A sheet without an auto-filter gives None, the same value that removes the range when
        // set.
        if (!a)
            return py_none();
        // Both corners are written even when they are the same cell, so a range of one cell reads
        // as "B2:B2".
        return new_text(::engine::cell_name(a->first_row, a->first_column) + ":" +
                        ::engine::cell_name(a->last_row, a->last_column));
    });
}

// The range as a CellArea (all 0 when the sheet has none).
void* auto_filter_cell_area(void* self) {
    return call<void*>(nullptr, [&] {
        const std::optional<::engine::Area>& a = receiver_as<AutoFilterObject>(self)->sheet().auto_filter();
        // A sheet without a range still gets an area object, so a caller who must tell the two
        // cases apart asks worksheet_has_autofilter instead.
        return new_cell_area(a.value_or(::engine::Area{0, 0, 0, 0}));
    });
}

// Bound to the worksheet, not to its AutoFilter, so the receiver here is a WorksheetObject.
void worksheet_remove_auto_filter(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        // The column filters go as well as the range, so a range set later does not start with the
        // old filters. Rows hidden by an earlier refresh are not asked to be shown here, as
        // show_all does.
        sheet.set_filter_columns({});
        sheet.set_auto_filter(std::nullopt);
    });
}

bool worksheet_has_autofilter(void* self) {
    return call<bool>(false, [&] { return receiver_as<WorksheetObject>(self)->sheet().auto_filter().has_value(); });
}

// None and "" remove the auto-filter; otherwise one area ("A1:F2001").
void auto_filter_range_set(void* self, const StringArg* value) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        std::string text;
        // optional_text gives false for None; an empty text is given but names no area, so both
        // end in the same removal.
        if (!optional_text(value, text) || text.empty()) {
            sheet.set_auto_filter(std::nullopt);
            return;
        }
        // The parser is the one for print areas, which may name several areas. An auto-filter has
        // one, so the count is checked before areas[0] is read; this also covers a text that
        // yields no area.
        std::vector<::engine::Area> areas = ::engine::parse_print_areas(text);
        // A '!' would name a sheet. The range belongs to the sheet of this object, so a text with
        // a sheet name is refused even when it holds a single area.
        if (areas.size() != 1 || text.find('!') != std::string::npos)
            throw_argument("The auto-filter range must be one area of its sheet, as \"A1:F20\", not \"" + text + "\".");
        sheet.set_auto_filter(areas[0]);
    });
}

// The range of one row from a first to a last column.
void auto_filter_set_row_range(void* self, int32_t row, int32_t start_column, int32_t end_column) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        // First and last row are both `row`, so the range is a header without rows below it, and
        // show_all has no rows to show for it.
        sheet.set_auto_filter(::engine::make_area(row, start_column, row, end_column));
    });
}

// ---- the filters of the auto-filter's columns ---------------------------------------------------

// Changes the filter of one column (::engine::edit_filter_column).
template <class F>
void column_set(void* self, int32_t field, F edit) {
    // The edit runs inside call_void, so checks that throw within it (criteria_text, criterion,
    // date_group) are reported the same way as errors of the sheet itself. Most edits assign a
    // whole new FilterColumn, which would reset hidden_button to its default; that is why the flag
    // is read before the edit and written back after it.
    call_void([&] {
        ::engine::edit_filter_column(receiver_as<AutoFilterObject>(self)->sheet(), field, [&](::engine::FilterColumn& c) {
            const bool hidden_button = c.hidden_button;  // the kinds of filter come and go, the button stays
            edit(c);
            c.hidden_button = hidden_button;
        });
    });
}

// A column filtered by a list (of values, blanks and dates): the filters of other kinds give way.
void as_list(::engine::FilterColumn& c) {
    ::engine::FilterColumn list{c.field, std::move(c.values), c.blanks, {}, false, std::move(c.dates)};
    // The new FilterColumn starts with the default button state. column_set would restore it, but
    // multiple_filters_add comes here through FilterColumnObject::edit, which does not, so the
    // flag is carried over here.
    list.hidden_button = c.hidden_button;
    c = std::move(list);
}

// None is refused while "" is accepted as a value of its own, unlike in auto_filter_range_set,
// where both mean removal.
std::string criteria_text(const StringArg* criteria) {
    std::string v;
    if (!optional_text(criteria, v))
        throw_argument_null("criteria");
    return v;
}

// A value shown; the column's comparisons give way to the list.
void add_filter(void* self, int32_t field, const StringArg* criteria) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Read before as_list, so that a missing criteria throws while the column still has its
        // old filter.
        std::string v = criteria_text(criteria);
        as_list(c);
        // The list holds a value once: adding "A", "B" and "A" again leaves "A", "B". The
        // comparison is exact, so "a" and "A" are two values.
        if (std::find(c.values.begin(), c.values.end(), v) == c.values.end())
            c.values.push_back(v);
    });
}

// The one value shown.
void filter_one(void* self, int32_t field, const StringArg* criteria) {
    // The whole filter is replaced, not extended: earlier values, blanks, dates and comparisons
    // go, and the list holds this text alone. The braces give field, values, blanks, comparisons
    // and their and-flag in that order; members after them take their defaults.
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {criteria_text(criteria)}, false, {}, false}; });
}

// Takes one value out of a column's list, or, when criteria is None, takes out everything the
// column filters by.
void remove_value(void* self, int32_t field, const StringArg* criteria) {
    std::string v;
    // The text is read outside the edit because None is not an error here: it selects the other
    // branch.
    bool given = optional_text(criteria, v);
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // With a value given, just the matching text is erased and blanks, dates and comparisons
        // stay. Removing "B" from "A", "B" leaves "A"; a value that is not in the list changes
        // nothing.
        if (!given)
            c = {field, {}, false, {}, false};
        else
            c.values.erase(std::remove(c.values.begin(), c.values.end(), v), c.values.end());
    });
}

void remove_column_filter(void* self, int32_t field) {
    // An empty filter is assigned instead of erasing the column from the sheet's list, and
    // column_set then puts the button state back, so a hidden button is not lost with the filter.
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {}, false}; });
}

// A comparison's value as files write it: a number's shortest text, a text as it is.
::engine::FilterCriterion criterion_of(const ::engine::Worksheet& sheet, int32_t op, const VariantArg* value) {
    // Checked first, because the cast to FilterOperator at the end would take any integer.
    enum_arg(op, "Orvane.Tabrix.FilterOperatorType", "operator_type");
    ::engine::CellValue v = from_variant(value, sheet.workbook().date_system());
    // The types are tried in turn and the text stays "" for an empty value, which is thus a valid
    // comparison with nothing. True becomes "TRUE"; a value of any remaining type, such as a cell
    // error, is refused.
    std::string text;
    if (v.is_numeric())
        text = ::engine::number_to_text(v.as_double());
    else if (v.type() == ::engine::CellType::String)
        text = v.as_string();
    else if (v.type() == ::engine::CellType::Bool)
        text = v.as_bool() ? "TRUE" : "FALSE";
    else if (!v.is_empty())
        throw_argument("A filter's criteria is a number or a text.");
    // The result keeps no type beside the text, so criterion_value_get has to work out from the
    // text whether it was a number.
    return {::engine::FilterOperator(op), text};
}

::engine::FilterCriterion criterion(void* self, int32_t op, const VariantArg* value) {
    // Takes the sheet from the auto-filter, since criterion_of needs it for the workbook's date
    // system.
    return criterion_of(receiver_as<AutoFilterObject>(self)->sheet(), op, value);
}

void custom_one(void* self, int32_t field, int32_t op, const VariantArg* value) {
    // One comparison replaces the column's former filter. The and-flag is false, as there is no
    // second comparison to join.
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {criterion(self, op, value)}, false}; });
}

void custom_two(void* self, int32_t field, int32_t op1, const VariantArg* value1, bool is_and, int32_t op2,
                const VariantArg* value2) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Both comparisons are built before the assignment, so if the second value is refused, c
        // has not yet taken the first. is_and is the flag that CustomFilterCollection's And reads
        // and writes later.
        c = {field, {}, false, {criterion(self, op1, value1), criterion(self, op2, value2)}, is_and};
    });
}

void match_blanks(void* self, int32_t field) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Values and date groups already listed stay, so blanks are shown in addition to them:
        // after add_filter with "A", the column shows "A" and blanks. Comparisons, a top-10 or a
        // dynamic filter are dropped.
        as_list(c);
        c.blanks = true;
    });
}

// Files keep "not blank" as a comparison with one space.
void match_non_blanks(void* self, int32_t field) {
    // The filter is replaced, so values listed before are gone, in contrast to match_blanks. Read
    // as an object, the column has the type CustomFilters with one comparison, not a type of its
    // own.
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {{::engine::FilterOperator::NotEqual, " "}}, false}; });
}

bool show_filter_button_get(void* self) {
    // This is the flag of the whole auto-filter; filter_column_button_get combines it with the
    // column's own.
    return call<bool>(true, [&] { return receiver_as<AutoFilterObject>(self)->sheet().auto_filter_buttons(); });
}
void show_filter_button_set(void* self, bool value) {
    call_void([&] { receiver_as<AutoFilterObject>(self)->sheet().set_auto_filter_buttons(value); });
}

// The greatest (or least) items of the column, a count or a percent of its numbers.
void filter_top10(void* self, int32_t field, bool is_top, bool is_percent, int32_t item_count) {
    // 0 items must never be stored, because top10_items == 0 is how a column without a top-10
    // filter is told apart. The throw is wrapped in call_void so that it is reported like errors
    // raised inside column_set.
    if (item_count < 1)
        return call_void([&] { throw_out_of_range("itemCount", "A top-10 filter shows at least 1 item, not " + std::to_string(item_count) + "."); });
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Starting from a fresh FilterColumn drops values, comparisons and a dynamic filter, so
        // that the column holds one kind. The field must then be set again, as it is the key by
        // which the column is found.
        c = ::engine::FilterColumn();
        c.field = field;
        c.top10_items = item_count;
        c.top10_top = is_top;
        c.top10_percent = is_percent;
    });
}

// A filter of the values above or below the average, or of dates in a period; None takes the
// column's filter away.
void dynamic_filter(void* self, int32_t field, int32_t type) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        c = ::engine::FilterColumn();
        c.field = field;
        // -1 marks a column without a dynamic filter; the kinds count from 0. None is tested
        // before enum_arg and stored as -1, since storing its own number would make the column
        // look like one with a dynamic filter.
        c.dynamic = type == ::engine::kDynamicFilterNone ? -1 : enum_arg(type, "Orvane.Tabrix.DynamicFilterType", "dynamicFilterType");
    });
}

// A date group of the parts given, its grouping checked.
::engine::FilterDateGroup date_group(int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                     int32_t second) {
    // Called for its check: it throws on an undefined grouping before the number is cast to
    // DateGrouping.
    enum_arg(grouping, "Orvane.Tabrix.DateTimeGroupingType", "dateTimeGroupingType");
    return ::engine::date_group(::engine::DateGrouping(grouping), year, month, day, hour, minute, second);
}

void add_date_filter(void* self, int32_t field, int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour,
                     int32_t minute, int32_t second) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Built before as_list, so parts that are refused throw while the column still has its old
        // filter.
        const ::engine::FilterDateGroup d = date_group(grouping, year, month, day, hour, minute, second);
        as_list(c);
        // A group equal to one already listed is not added again. Values and blanks stay beside
        // the dates, as all three belong to the list kind of filter.
        if (std::find(c.dates.begin(), c.dates.end(), d) == c.dates.end())
            c.dates.push_back(d);
    });
}

void remove_date_filter(void* self, int32_t field, int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour,
                        int32_t minute, int32_t second) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        // Built the same way as in add_date_filter, so the same arguments compare equal to the
        // group that was added. A group not found leaves the dates as they are.
        const ::engine::FilterDateGroup d = date_group(grouping, year, month, day, hour, minute, second);
        c.dates.erase(std::remove(c.dates.begin(), c.dates.end(), d), c.dates.end());
    });
}

// No filter left, and the rows of the range below its first shown again.
void show_all(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        // The range itself stays, unlike in worksheet_remove_auto_filter, so new filters can be
        // added at once. The first row is skipped as the header: a range from row 0 to row 19
        // shows 19 rows starting at row 1. A range of one row, or no range, leaves nothing to
        // show.
        sheet.set_filter_columns({});
        if (const std::optional<::engine::Area>& a = sheet.auto_filter())
            if (a->last_row > a->first_row)
                sheet.set_rows_hidden(a->first_row + 1, a->last_row - a->first_row, false);
    });
}

// Hides the rows of the range below its first that a column's filter leaves out and shows the
// others (when `hide`); the Int32[] of the rows left out.
void* refresh(void* self, bool hide) {
    return call<void*>(nullptr, [&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        // With hide false, the caller just learns which rows the filters leave out. The filters
        // set by the other methods take effect on the rows through this call.
        return int32_array_handle(::engine::apply_auto_filter(sheet, hide));
    });
}

// The form without an argument hides rows, the same as refresh(true).
void* refresh_all(void* self) { return refresh(self, true); }

// ---- the filter columns as objects ---------------------------------------------------------------

// One column's filter of a sheet's auto-filter, found by its field on every use (a view; equal for
// the same sheet and field).
class FilterColumnObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FilterColumn";
    FilterColumnObject(const clr::Type* type, WorkbookObject& root, const std::shared_ptr<::engine::Worksheet>& sheet,
                       int32_t field)
        : SheetBoundObject(type, root.shared_root(), sheet), field(field) {}
    // The column's filter: what the sheet keeps of it (System.InvalidOperationException once gone).
    const ::engine::FilterColumn& column() const {
        // The reference returned points into the sheet's own list, so it must not be used after
        // the list is changed; copy what is needed before an edit.
        for (const ::engine::FilterColumn& c : sheet().filter_columns())
            if (c.field == field)
                return c;
        throw_invalid_operation("The filter of column " + std::to_string(field) + " was removed.");
    }
    // Changes the column's filter (::engine::edit_filter_column).
    template <class F>
    void edit(F change) const {
        // Called for its throw. The auto-filter's methods use edit_filter_column to make filters
        // too, so without this check a view of a removed filter could bring the column back.
        column();
        ::engine::edit_filter_column(sheet(), field, change);
    }
    // The type takes part, so a FilterColumn and a Top10 over the same sheet and field are not
    // equal although both are views of one column.
    bool equals(const clr::Object& other) const override {
        auto o = dynamic_cast<const FilterColumnObject*>(&other);
        return o != nullptr && o->type() == type() && o->sheet_ref() == sheet_ref() && o->field == field;
    }
    // Built from the sheet and field that equals compares, so equal objects have equal hashes. The
    // type is left out, and the comparisons of one column share a hash too, which is allowed and
    // leaves the decision to equals.
    int32_t hash_code() const override { return static_cast<int32_t>(std::hash<const void*>()(sheet_ref().get())) ^ field; }
    // The key of the view. filter_column_field_set moves it together with the column's field.
    int32_t field;
};

// The list of a sheet's filter columns (an owned part per sheet). Columns are made by the
// auto-filter's methods; removing one removes its filter.
class FilterColumnsObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FilterColumnCollection";
    FilterColumnsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<FilterColumnsObject>(), root, true, std::move(sheet)) {}
    const clr::Type* element_type() const override { return bound_type_of<FilterColumnObject>(); }
    size_t size() const override { return sheet().filter_columns().size(); }
    // Each call makes a new view that remembers the field, not the index, so it stays with its
    // column when others are removed or reordered.
    clr::ObjectRef at(size_t index) const override {
        return std::make_shared<FilterColumnObject>(element_type(), root(), sheet_ref(),
                                                    sheet().filter_columns().at(index).field);
    }
    void set(size_t, clr::ObjectRef) override { refuse(); }
    void insert(size_t, clr::ObjectRef) override { refuse(); }
    void remove_at(size_t index) override {
        // The sheet's list is copied, changed and handed back whole, since the sheet gives it out
        // read-only. The index must be below size(); it is not checked here.
        std::vector<::engine::FilterColumn> columns = sheet().filter_columns();
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(index));
        sheet().set_filter_columns(std::move(columns));
    }
    void clear() override { sheet().set_filter_columns({}); }
    void reorder(const std::vector<size_t>& order) override {
        // order lists old positions in their new sequence: with fields 0, 3, 5 and order 2, 0, 1
        // the result is 5, 0, 3. The new list is completed before it is stored, because the old
        // one is read until the last step.
        std::vector<::engine::FilterColumn> sorted;
        for (size_t from : order)
            sorted.push_back(sheet().filter_columns().at(from));
        sheet().set_filter_columns(std::move(sorted));
    }

private:
    [[noreturn]] static void refuse() {
        throw_not_supported("Filter columns are made by the auto-filter's methods (add_filter, custom, match_blanks, ...).");
    }
};

// The comparisons of one column (a view of the column), and one of them by its place.
class CustomFiltersObject : public FilterColumnObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CustomFilterCollection";
    using FilterColumnObject::FilterColumnObject;
    const clr::Type* element_type() const override;
    // Throws when the column's filter was removed, and gives 0 when the column now holds another
    // kind of filter without comparisons.
    size_t size() const override { return column().custom.size(); }
    clr::ObjectRef at(size_t index) const override;
    void set(size_t, clr::ObjectRef) override { refuse(); }
    void insert(size_t, clr::ObjectRef) override { refuse(); }
    void remove_at(size_t index) override {
        // Goes through edit, so the column is looked up first. The comparisons after this one move
        // down a place, which the CustomFilter views, found by their place, will notice.
        edit([&](::engine::FilterColumn& c) { c.custom.erase(c.custom.begin() + static_cast<std::ptrdiff_t>(index)); });
    }

private:
    [[noreturn]] static void refuse() { throw_not_supported("A column's comparisons are set by AutoFilter.custom."); }
};

// One comparison, identified by sheet, field and place in the column. With two comparisons, once
// the first is removed, the view of place 0 reads what was the second and the view of place 1
// throws.
class CustomFilterObject : public FilterColumnObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CustomFilter";
    CustomFilterObject(const clr::Type* type, WorkbookObject& root, const std::shared_ptr<::engine::Worksheet>& sheet,
                       int32_t field, size_t index)
        : FilterColumnObject(type, root, sheet, field), index(index) {}
    const ::engine::FilterCriterion& criterion() const {
        const ::engine::FilterColumn& c = column();
        // The column may still exist with fewer comparisons, or with none after a filter of
        // another kind was set, so the place is checked on each use.
        if (index >= c.custom.size())
            throw_invalid_operation("The comparison was removed from the filter of column " + std::to_string(field) + ".");
        return c.custom[index];
    }
    template <class F>
    void edit_criterion(F change) const {
        // Called for its throws, which keep custom[index] within bounds in the edit below.
        criterion();
        edit([&](::engine::FilterColumn& c) { change(c.custom[index]); });
    }
    bool equals(const clr::Object& other) const override {
        // The base compares type, sheet and field; the place is added so that the two comparisons
        // of one column differ.
        auto o = dynamic_cast<const CustomFilterObject*>(&other);
        return o != nullptr && FilterColumnObject::equals(other) && o->index == index;
    }
    size_t index;
};

// Defined here and not in the class because bound_type_of needs CustomFilterObject complete, and
// that class comes after the collection.
const clr::Type* CustomFiltersObject::element_type() const { return bound_type_of<CustomFilterObject>(); }
clr::ObjectRef CustomFiltersObject::at(size_t index) const {
    // size() looks the column up first, so a removed filter is reported as such and not as a bad
    // index.
    if (index >= size())
        throw_index_out_of_range("index");
    return std::make_shared<CustomFilterObject>(element_type(), root(), sheet_ref(), field, index);
}

void* filter_columns_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto filter = receiver_as<AutoFilterObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = filter->sheet_ref();
        // The collection is a part of the workbook root, keyed by the sheet and its type, so
        // reading the property again gives the same object. It holds no columns of its own, so it
        // needs no refresh when filters change.
        return handle_of(filter->root().part<FilterColumnsObject>(
            PartKey(sheet.get(), bound_type_of<FilterColumnsObject>(), 0),
            [&] { return new FilterColumnsObject(filter->root(), sheet); }));
    });
}

void* filter_columns_get_by_index(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto columns = receiver_as<FilterColumnsObject>(self);
        // The sign is tested before the cast, as a negative index would become a huge size_t.
        if (index < 0 || size_t(index) >= columns->size())
            throw_index_out_of_range("index");
        return handle_of(columns->at(size_t(index)));
    });
}

int32_t filter_column_field_get(void* self) {
    // Read through column() rather than from the view's own field: the number is the same, but a
    // removed filter throws.
    return call<int32_t>(0, [&] { return receiver_as<FilterColumnObject>(self)->column().field; });
}

void filter_column_field_set(void* self, int32_t value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        if (value < 0 || value > ::engine::kMaxColumn)
            throw_out_of_range("value", "A field index is a column of the range, from 0, not " + std::to_string(value) + ".");
        // The unchanged value must return before the search below, which would find the column
        // itself and report it as a duplicate.
        if (value == column->field)
            return;
        // Columns are found by field, first match, so two with one field would leave the second
        // out of reach.
        for (const ::engine::FilterColumn& c : column->sheet().filter_columns())
            if (c.field == value)
                throw_argument("Column " + std::to_string(value) + " has a filter already.");
        // The order matters: edit finds the column by the view's old field, so the view takes the
        // new number afterwards. Other views made for the old field do not follow and no longer
        // find this column.
        column->edit([&](::engine::FilterColumn& c) { c.field = value; });
        column->field = value;
    });
}

// FilterType: CustomFilters (1) for comparisons, MultipleFilters (3) for a list of values.
// Top10 (5) and DynamicFilter (2) for those filters; None (6) for a column that only holds its
// button's state.
int32_t filter_type_of(const ::engine::FilterColumn& c) {
    // The kinds are tested in turn, and the list comes last but one as the case left over: a
    // column with blanks or dates but no values also counts as MultipleFilters once it is past the
    // empty test.
    return c.empty() ? 6 : c.top10_items > 0 ? 5
                       : c.dynamic >= 0      ? 2
                       : c.custom.empty()    ? 3
                                             : 1;
}

int32_t filter_column_type_get(void* self) {
    return call<int32_t>(6, [&] { return filter_type_of(receiver_as<FilterColumnObject>(self)->column()); });
}

void filter_column_type_set(void* self, int32_t value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        // Writing back the type just read is accepted and changes nothing, which lets a caller
        // copy properties one by one. Another kind is refused, since a type alone does not say
        // what to filter by.
        if (enum_arg(value, "Orvane.Tabrix.FilterType", "value") != filter_type_of(column->column()))
            throw_not_supported("A column's kind of filter is set by the auto-filter's methods (add_filter, custom, ...).");
    });
}

// A column's top-10 filter as a Top10 over the column: its item count, percent and bottom
// (System.InvalidOperationException once the column holds another kind of filter).
class FilterTop10Object : public FilterColumnObject, public Top10Settings {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Top10";
    using FilterColumnObject::FilterColumnObject;
    const ::engine::FilterColumn& top10() const {
        const ::engine::FilterColumn& c = column();
        // A set top-10 filter has at least 1 item, so 0 safely marks its absence.
        if (c.top10_items == 0)
            throw_invalid_operation("The filter of column " + std::to_string(field) + " is no longer a top-10 filter.");
        return c;
    }
    int32_t rank() const override { return top10().top10_items; }
    void set_rank(int32_t value) const override {
        // A rank of 0 would turn the column into one without a top-10 filter, and the next read
        // here would throw.
        if (value < 1)
            throw_out_of_range("value", "A top-10 filter shows at least 1 item, not " + std::to_string(value) + ".");
        change([&](::engine::FilterColumn& c) { c.top10_items = value; });  // the sheet checks the upper bound
    }
    bool percent() const override { return top10().top10_percent; }
    void set_percent(bool value) const override {
        change([&](::engine::FilterColumn& c) { c.top10_percent = value; });
    }
    // The engine keeps the opposite flag, so reading and writing both negate it: bottom true is
    // top10_top false.
    bool bottom() const override { return !top10().top10_top; }
    void set_bottom(bool value) const override {
        change([&](::engine::FilterColumn& c) { c.top10_top = !value; });
    }

private:
    template <class F>
    void change(F f) const {
        // Checks the kind as well as the column's existence, so percent, bottom or rank are not
        // written into a column that has since taken a list or comparisons.
        top10();
        edit(f);
    }
};

// A column's dynamic filter as a DynamicFilter over the column: its kind (DynamicFilterType.NONE takes
// the column's filter away, as AutoFilter.dynamic_filter does).
class DynamicFilterObject : public FilterColumnObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DynamicFilter";
    using FilterColumnObject::FilterColumnObject;
    const ::engine::FilterColumn& dynamic() const {
        const ::engine::FilterColumn& c = column();
        // The kinds start at 0, so a negative value means the column has no dynamic filter, as
        // dynamic_filter stores for None.
        if (c.dynamic < 0)
            throw_invalid_operation("The filter of column " + std::to_string(field) + " is no longer a dynamic filter.");
        return c;
    }
};

int32_t dynamic_filter_type_get(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<DynamicFilterObject>(self)->dynamic().dynamic; });
}

void dynamic_filter_type_set(void* self, int32_t value) {
    call_void([&] {
        auto filter = receiver_as<DynamicFilterObject>(self);
        // The new kind is checked before the column is looked up, so an undefined number is
        // reported even when the filter is gone.
        const int32_t type = value == ::engine::kDynamicFilterNone ? -1 : enum_arg(value, "Orvane.Tabrix.DynamicFilterType", "value");
        filter->dynamic();
        // Writing -1 ends this view's use: the column no longer has a dynamic filter, and the next
        // read of the type throws.
        filter->edit([&](::engine::FilterColumn& c) { c.dynamic = type; });
    });
}

// A column's list of values, handed out as a list of its values (read when handed out); adding a
// value and matching blanks change the column.
class MultipleFiltersObject : public untyped::TestList, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.MultipleFilterCollection";
    // Takes the values as they were at the time of the read. A value that add_filter puts into the
    // column later does not appear in this list; reading the filter again gives a new one.
    MultipleFiltersObject(std::shared_ptr<FilterColumnObject> column, std::vector<clr::ObjectRef> values)
        : TestList(bound_type_of<MultipleFiltersObject>(), std::move(values), untyped::ListShape::kCollectionBase),
          column(std::move(column)) {}
    // The very view the list was read from, not a copy, so the list follows when that view's field
    // index is changed.
    const std::shared_ptr<FilterColumnObject> column;
};

// The receiver is found by a cast, not receiver_as: null raises a null reference, and a list of
// another origin is refused because it has no column to change.
std::shared_ptr<MultipleFiltersObject> multiple_filters_of(void* self) {
    if (self == nullptr)
        clr::throw_null_reference();
    auto list = std::dynamic_pointer_cast<MultipleFiltersObject>(clr::target_of(self));
    if (!list)
        throw_not_supported("The list is not a column's values.");
    return list;
}

// The filter object of the column's kind: a Top10 or a DynamicFilter over the column, the
// comparisons as a CustomFilterCollection over it, a list of values as a MultipleFilterCollection of
// them.
PyRef filter_column_filter_get(void* self) {
    return call<PyRef>(nullptr, [&]() -> PyRef {
        auto column = receiver_as<FilterColumnObject>(self);
        const ::engine::FilterColumn& c = column->column();
        // The kinds are tested in the order of filter_type_of, but there is no case for a column
        // without a filter: it falls through to an empty MultipleFilterCollection, to which values
        // can be added.
        if (c.top10_items > 0)
            return model::to_python(std::make_shared<FilterTop10Object>(bound_type_of<FilterTop10Object>(), column->root(),
                                                                        column->sheet_ref(), c.field));
        if (c.dynamic >= 0)
            return model::to_python(std::make_shared<DynamicFilterObject>(bound_type_of<DynamicFilterObject>(),
                                                                          column->root(), column->sheet_ref(), c.field));
        if (!c.custom.empty())
            return model::to_python(std::make_shared<CustomFiltersObject>(bound_type_of<CustomFiltersObject>(),
                                                                          column->root(), column->sheet_ref(), c.field));
        // Only the texts go into the list. Blanks are read from the column through MatchBlank, and
        // date groups are not listed.
        std::vector<clr::ObjectRef> values;
        for (const std::string& v : c.values)
            values.push_back(to_object(::engine::CellValue::string(v), ::engine::DateSystem::D1900));
        return model::to_python(std::make_shared<MultipleFiltersObject>(column, std::move(values)));
    });
}

void multiple_filters_add(void* self, const StringArg* value) {
    call_void([&] {
        auto list = multiple_filters_of(self);
        std::string v;
        if (!optional_text(value, v))
            throw_argument_null("filter");
        // The column is changed before the list's items, so if the filter is gone the throw leaves
        // the list as it was. Comparisons set since the list was read give way to the values.
        list->column->edit([&](::engine::FilterColumn& c) {
            as_list(c);
            if (std::find(c.values.begin(), c.values.end(), v) == c.values.end())
                c.values.push_back(v);
        });
        list->items.push_back(to_object(::engine::CellValue::string(v), ::engine::DateSystem::D1900));
        // Counted up with the change, after the .NET convention by which an enumeration under way
        // notices that its list was modified.
        ++list->version;
    });
}

bool multiple_filters_blank_get(void* self) {
    // Read from the column on each call, so it shows a later match_blanks, while the list's items
    // do not change by themselves.
    return call<bool>(false, [&] { return multiple_filters_of(self)->column->column().blanks; });
}

void multiple_filters_blank_set(void* self, bool value) {
    call_void([&] { multiple_filters_of(self)->column->edit([&](::engine::FilterColumn& c) { c.blanks = value; }); });
}

// The column's drop-down button: shown unless the column or the whole auto-filter hides it.
bool filter_column_button_get(void* self) {
    return call<bool>(true, [&] {
        auto column = receiver_as<FilterColumnObject>(self);
        // Both flags must allow the button. Even with the shared flag off the column is not looked
        // up, as && stops at the first false.
        return column->sheet().auto_filter_buttons() && !column->column().hidden_button;
    });
}
void filter_column_button_set(void* self, bool value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        // Without this check the column's flag would be set and the getter would still answer
        // false. Hiding one column's button is allowed in either state.
        if (value && !column->sheet().auto_filter_buttons())
            throw_invalid_operation("The auto-filter hides every column's button: AutoFilter.show_filter_button shows them.");
        column->edit([&](::engine::FilterColumn& c) { c.hidden_button = !value; });
    });
}

// Setting a column's filter object: the filter another column holds (its list or its comparisons,
// read through FilterColumn.filter) becomes this column's too.
void filter_column_filter_set(void* self, const VariantArg* value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        // None gives a null object, which matches no cast below and ends in the same error as an
        // object of a wrong type. The object is held until the end of the call, which keeps `from`
        // valid.
        clr::ObjectRef object = value != nullptr ? ::interop::target_of(value) : nullptr;
        const FilterColumnObject* from = nullptr;
        // The comparisons, top-10 and dynamic filter are views of a column themselves; the list of
        // values is not, so it leads to its column. What is copied is the column's present filter,
        // not the items the list was read with.
        if (auto list = std::dynamic_pointer_cast<MultipleFiltersObject>(object))
            from = list->column.get();
        else if (auto custom = std::dynamic_pointer_cast<CustomFiltersObject>(object))
            from = custom.get();
        else if (auto top10 = std::dynamic_pointer_cast<FilterTop10Object>(object))
            from = top10.get();
        else if (auto dynamic = std::dynamic_pointer_cast<DynamicFilterObject>(object))
            from = dynamic.get();
        if (from == nullptr)
            throw_argument(
                "FilterColumn.filter takes the filter of a column (what FilterColumn.filter reads); a column's values "
                "and comparisons are given by the auto-filter's methods (add_filter, custom, ...). (Parameter 'value')");
        ::engine::FilterColumn copy = from->column();
        // The copy is taken by value before the edit, since the edit may change the list it came
        // from. Field and button stay this column's own: giving column 5 the filter of column 2
        // copies its values but keeps field 5, without which there would be two columns with field
        // 2.
        column->edit([&](::engine::FilterColumn& c) {
            copy.field = c.field;
            copy.hidden_button = c.hidden_button;
            c = copy;
        });
    });
}

bool custom_and_get(void* self) {
    return call<bool>(false, [&] { return receiver_as<CustomFiltersObject>(self)->column().custom_and; });
}

void custom_and_set(void* self, bool value) {
    // Changes how the comparisons are joined and leaves the comparisons themselves alone;
    // custom_two sets the same flag.
    call_void([&] { receiver_as<CustomFiltersObject>(self)->edit([&](::engine::FilterColumn& c) { c.custom_and = value; }); });
}

int32_t criterion_operator_get(void* self) {
    return call<int32_t>(6, [&] { return int32_t(receiver_as<CustomFilterObject>(self)->criterion().op); });
}

void criterion_operator_set(void* self, int32_t value) {
    call_void([&] {
        // Checked before the cast and before the column is touched. The value compared with stays
        // as it is.
        const int32_t op = enum_arg(value, "Orvane.Tabrix.FilterOperatorType", "value");
        receiver_as<CustomFilterObject>(self)->edit_criterion([&](::engine::FilterCriterion& k) { k.op = ::engine::FilterOperator(op); });
    });
}

// The value compared with: a number when its text is one, else the text.
PyRef criterion_value_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& v = receiver_as<CustomFilterObject>(self)->criterion().value;
        double number = 0;
        // The stored text has no type, so the text "5" and the number 5 are read back alike, as
        // the number 5. Text that does not parse, such as the single space of match_non_blanks, is
        // returned unchanged.
        if (::engine::parse_number_text(v, ::engine::DateSystem::D1900, number))
            return to_python(::engine::CellValue::number(number), ::engine::DateSystem::D1900);
        return new_text(v);
    });
}
void criterion_value_set(void* self, const VariantArg* value) {
    call_void([&] {
        auto filter = receiver_as<CustomFilterObject>(self);
        // criterion_of needs an operator, so the present one is passed and just the value is taken
        // from the result. It is built before the edit, so a value of an unsupported type leaves
        // the comparison as it was.
        const ::engine::FilterCriterion next = criterion_of(filter->sheet(), int32_t(filter->criterion().op), value);
        filter->edit_criterion([&](::engine::FilterCriterion& k) { k.value = next.value; });
    });
}

void criterion_set(void* self, int32_t op, const VariantArg* value) {
    call_void([&] {
        auto filter = receiver_as<CustomFilterObject>(self);
        // Operator and value are checked together first and then replaced in one edit, so a bad
        // value does not leave a new operator with the old value.
        const ::engine::FilterCriterion next = criterion_of(filter->sheet(), op, value);
        filter->edit_criterion([&](::engine::FilterCriterion& k) { k = next; });
    });
}

const EngineClass<api::FilterColumnCollection::type> kFilterColumns = {
    ENGINE_METHOD(api::FilterColumnCollection::call_000_GetByIndex, filter_columns_get_by_index),
};
const EngineClass<api::DynamicFilter::type> kDynamicFilter = {
    ENGINE_METHOD(api::DynamicFilter::get_DynamicFilterType, dynamic_filter_type_get),
    ENGINE_METHOD(api::DynamicFilter::set_DynamicFilterType, dynamic_filter_type_set),
};

// IsDropdownVisible and Visibledropdown are two names for one state and share their functions, so
// a change to the button's rules reaches both.
const EngineClass<api::FilterColumn::type> kFilterColumn = {
    ENGINE_METHOD(api::FilterColumn::get_FieldIndex, filter_column_field_get),
    ENGINE_METHOD(api::FilterColumn::set_FieldIndex, filter_column_field_set),
    ENGINE_METHOD(api::FilterColumn::get_FilterType, filter_column_type_get),
    ENGINE_METHOD(api::FilterColumn::set_FilterType, filter_column_type_set),
    ENGINE_METHOD(api::FilterColumn::get_Filter, filter_column_filter_get),
    ENGINE_METHOD(api::FilterColumn::set_Filter, filter_column_filter_set),
    ENGINE_METHOD(api::FilterColumn::get_IsDropdownVisible, filter_column_button_get),
    ENGINE_METHOD(api::FilterColumn::set_IsDropdownVisible, filter_column_button_set),
    ENGINE_METHOD(api::FilterColumn::get_Visibledropdown, filter_column_button_get),
    ENGINE_METHOD(api::FilterColumn::set_Visibledropdown, filter_column_button_set),
};
const EngineClass<api::MultipleFilterCollection::type> kMultipleFilters = {
    ENGINE_METHOD(api::MultipleFilterCollection::call_000_Add, multiple_filters_add),
    ENGINE_METHOD(api::MultipleFilterCollection::get_MatchBlank, multiple_filters_blank_get),
    ENGINE_METHOD(api::MultipleFilterCollection::set_MatchBlank, multiple_filters_blank_set),
};
const EngineClass<api::CustomFilterCollection::type> kCustomFilters = {
    ENGINE_METHOD(api::CustomFilterCollection::get_And, custom_and_get),
    ENGINE_METHOD(api::CustomFilterCollection::set_And, custom_and_set),
};
const EngineClass<api::CustomFilter::type> kCustomFilter = {
    ENGINE_METHOD(api::CustomFilter::get_FilterOperatorType, criterion_operator_get),
    ENGINE_METHOD(api::CustomFilter::set_FilterOperatorType, criterion_operator_set),
    ENGINE_METHOD(api::CustomFilter::get_Criteria, criterion_value_get),
    ENGINE_METHOD(api::CustomFilter::set_Criteria, criterion_value_set),
    ENGINE_METHOD(api::CustomFilter::call_000_SetCriteria, criterion_set),
};

// Messages for the methods that kAutoFilter binds with ENGINE_REFUSED: they take the place of a
// function, so the call has a stated reason for being refused.
constexpr char kFontColorFilter[] =
    "AutoFilter.add_font_color_filter is not supported: the engine keeps no colour filters (their colours are differential formats of the styles).";
constexpr char kFillColorFilter[] =
    "AutoFilter.add_fill_color_filter is not supported: the engine keeps no colour filters (their colours are differential formats of the styles).";
constexpr char kIconFilter[] = "AutoFilter.add_icon_filter is not supported: the engine keeps no icon sets.";

// clang-format off
const EngineClass<api::AutoFilter::type> kAutoFilter = {
    ENGINE_METHOD(api::AutoFilter::get_Range, auto_filter_range_get),
    ENGINE_METHOD(api::AutoFilter::set_Range, auto_filter_range_set),
    ENGINE_METHOD(api::AutoFilter::call_000_SetRange, auto_filter_set_row_range),
    ENGINE_METHOD(api::AutoFilter::call_000_AddFilter, add_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_Filter, filter_one),
    ENGINE_METHOD(api::AutoFilter::call_000_RemoveFilter, remove_value),
    ENGINE_METHOD(api::AutoFilter::call_001_RemoveFilter, remove_column_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_Custom, custom_one),
    ENGINE_METHOD(api::AutoFilter::call_001_Custom, custom_two),
    ENGINE_METHOD(api::AutoFilter::call_000_MatchBlanks, match_blanks),
    ENGINE_METHOD(api::AutoFilter::call_000_MatchNonBlanks, match_non_blanks),
    ENGINE_METHOD(api::AutoFilter::call_000_ShowAll, show_all),
    ENGINE_METHOD(api::AutoFilter::call_000_GetCellArea, auto_filter_cell_area),
    ENGINE_METHOD(api::AutoFilter::get_FilterColumns, filter_columns_get),
    ENGINE_METHOD(api::AutoFilter::call_000_Refresh, refresh_all),
    ENGINE_METHOD(api::AutoFilter::call_000_FilterTop10, filter_top10),
    ENGINE_METHOD(api::AutoFilter::get_ShowFilterButton, show_filter_button_get),
    ENGINE_METHOD(api::AutoFilter::set_ShowFilterButton, show_filter_button_set),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddFontColorFilter, kFontColorFilter),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddFillColorFilter, kFillColorFilter),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddIconFilter, kIconFilter),
    ENGINE_METHOD(api::AutoFilter::call_000_DynamicFilter, dynamic_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_AddDateFilter, add_date_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_RemoveDateFilter, remove_date_filter),
    ENGINE_METHOD(api::AutoFilter::call_001_Refresh, refresh),
};
// clang-format on

// clang-format off
const EngineClass<api::Worksheet::type> kWorksheetAutoFilter = {
    ENGINE_METHOD(api::Worksheet::get_AutoFilter, sheet_part<AutoFilterObject>),
    ENGINE_METHOD(api::Worksheet::get_HasAutofilter, worksheet_has_autofilter),
    ENGINE_METHOD(api::Worksheet::call_000_RemoveAutoFilter, worksheet_remove_auto_filter),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
