// Orvane.Tabrix.UnionRange over the engine (several areas of one sheet handled as one), made by
// WorksheetCollection.create_union_range; the typed-array members of ranges and names
// (Range.hyperlinks, Name.get_ranges, Name.get_referred_areas).
#include <algorithm>
#include <optional>

#include "engine/area_edits.h"
#include "engine/area_lists.h"
#include "engine_cells.h"
#include "engine_enumerators.h"
#include "engine_styles.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {

// The areas are kept in the order given, without a check for repeats. Callers that need each area
// once pass them through add_distinct first, as sheet_areas, united and intersected do.
UnionRangeObject::UnionRangeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
                                   std::vector<::engine::Area> areas)
    : SheetBoundObject(bound_type_of<UnionRangeObject>(), root, false, std::move(sheet)), m_areas(std::move(areas)) {}
UnionRangeObject::~UnionRangeObject() = default;

namespace {

using ::engine::Area;
using ::engine::CellValue;

// A tag gives a TypedArray its element type by name, so even an array without items says what it
// would hold.
const generic::ElementTag& range_tag() { return generic::element_named("Orvane.Tabrix.Range"); }
const generic::ElementTag& hyperlink_tag() { return generic::element_named("Orvane.Tabrix.Hyperlink"); }
const generic::ElementTag& referred_area_tag() { return generic::element_named("Orvane.Tabrix.ReferredArea"); }

Receiver<UnionRangeObject> union_of(void* self) { return receiver_as<UnionRangeObject>(self); }

// The result is bound to the workbook and sheet of base, whose own areas stay untouched. The areas
// passed in must therefore lie on that sheet.
void* new_union(UnionRangeObject& base, std::vector<Area> areas) {
    return handle_of(std::make_shared<UnionRangeObject>(base.root(), base.sheet_ref(), std::move(areas)));
}

int32_t get_first_row(void* self) {
    return call<int32_t>(0, [&] { return ::engine::bounding_area(union_of(self)->areas()).first_row; });
}
int32_t get_first_column(void* self) {
    return call<int32_t>(0, [&] { return ::engine::bounding_area(union_of(self)->areas()).first_column; });
}
// Measures the box around all areas, gaps included: areas on rows 1 to 2 and on row 5 give 5 rows,
// not 3. A union without areas gives 0.
int32_t get_row_count(void* self) {
    return call<int32_t>(0, [&] {
        auto u = union_of(self);
        return u->areas().empty() ? 0 : ::engine::bounding_area(u->areas()).row_count();
    });
}
int32_t get_column_count(void* self) {
    return call<int32_t>(0, [&] {
        auto u = union_of(self);
        return u->areas().empty() ? 0 : ::engine::bounding_area(u->areas()).column_count();
    });
}
// A cell that lies in several areas counts once. The count is 64 bits wide and is capped to fit
// int32_t: 65536 rows by 32768 columns are 2147483648 cells, one more than fits, and give
// 2147483647.
int32_t get_cell_count(void* self) {
    return call<int32_t>(0, [&] {
        return static_cast<int32_t>(std::min<int64_t>(::engine::distinct_cell_count(union_of(self)->areas()), 2147483647));
    });
}
// Counts areas as listed, so two areas that overlap or touch still count as two.
int32_t get_range_count(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(union_of(self)->areas().size()); });
}
bool get_has_range(void* self) {
    return call<bool>(false, [&] { return !union_of(self)->areas().empty(); });
}

// One Range for each area, in the union's order. A union without areas gives an empty array, not
// None.
void* get_ranges(void* self) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        u->sheet();
        std::vector<clr::ObjectRef> items;
        for (const Area& a : u->areas())
            items.push_back(std::make_shared<RangeObject>(u->root(), u->sheet_ref(), a));
        return handle_of(std::make_shared<generic::TypedArray>(range_tag(), std::move(items)));
    });
}

// The hyperlinks of a sheet whose areas meet any of the areas, in the sheet's order.
void* hyperlinks_in(SheetBoundObject& owner, const std::vector<Area>& areas) {
    ::engine::Worksheet& sheet = owner.sheet();
    std::vector<clr::ObjectRef> items;
    // The links are the outer loop, which is what gives the sheet's order. The position i in this
    // list is what the HyperlinkObject is made with, so it must be the index in the full list and
    // not in the filtered one.
    const auto& links = sheet.hyperlinks();
    for (size_t i = 0; i < links.size(); ++i)
        for (const Area& a : areas)
            if (links[i].area.intersects(a)) {
                items.push_back(std::make_shared<HyperlinkObject>(owner.root(), owner.sheet_ref(), i));
                // Stops at the first area the link meets; without it, a link that spans two of the
                // areas would be listed twice.
                break;
            }
    return handle_of(std::make_shared<generic::TypedArray>(hyperlink_tag(), std::move(items)));
}

void* get_hyperlinks(void* self) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return hyperlinks_in(*u, u->areas());
    });
}

// "=Sheet1!$A$1:$B$2,Sheet1!$D$4".
std::string refers_to_text(UnionRangeObject& u) { return ::engine::refers_to_text(u.sheet().name(), u.areas()); }

PyRef get_refers_to(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto u = union_of(self);
        // Without areas there is no reference to write, so the answer is None and not a bare
        // equals sign.
        if (u->areas().empty())
            return new_text_or_none(nullptr);
        return new_text(refers_to_text(*u));
    });
}

// The first name of the workbook referring to exactly these areas, None if none.
PyRef get_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto u = union_of(self);
        ::engine::Worksheet& sheet = u->sheet();
        ::engine::Workbook& wb = sheet.workbook();
        for (size_t i = 0; i < wb.name_count(); ++i) {
            std::vector<std::pair<int, Area>> areas;
            // Passes over names that do not resolve to areas and names with a different number of
            // areas. The test for empty keeps a union without areas from matching a name without
            // areas.
            if (!wb.name_areas(i, areas) || areas.size() != u->areas().size() || areas.empty())
                continue;
            bool same = true;
            // Areas are compared place by place, including the sheet index. A name that lists the
            // same areas in another order does not match.
            for (size_t k = 0; k < areas.size() && same; ++k)
                same = areas[k].first == sheet.index() && areas[k].second == u->areas()[k];
            if (same)
                return new_text(wb.name(i).name);
        }
        return new_text_or_none(nullptr);
    });
}

// Naming the union defines a workbook name referring to its area (or points the name there).
void set_name(void* self, const StringArg* value) {
    call_void([&] {
        auto u = union_of(self);
        std::string name = text(value, "value");
        // Both refusals come before the workbook's names are looked at, so a refused union leaves
        // an existing name of that text pointing where it did.
        if (u->areas().empty())
            throw_invalid_operation("An empty union range cannot be named.");
        // Names refer to formulas, whose grammar has no union operator: one area only.
        if (u->areas().size() > 1)
            throw_not_supported("A name can refer to one area only; this union range has " +
                                std::to_string(u->areas().size()) + ".");
        ::engine::Workbook& wb = u->sheet().workbook();
        // The same -1 is used for the search and for adding, so the name looked for is of the same
        // scope as the one that would be made. An existing name keeps its entry and only gets a
        // new reference.
        long existing = wb.find_name(name, -1);
        if (existing >= 0)
            wb.set_refers_to(static_cast<size_t>(existing), refers_to_text(*u));
        else
            wb.add_name(name, refers_to_text(*u), -1);
    });
}

// The value of one area: a cell's value, or rows of values.
clr::ObjectRef area_value(::engine::Worksheet& sheet, const Area& a) {
    ::engine::DateSystem system = sheet.workbook().date_system();
    // A single cell gives its bare value, not a list of one row with one value.
    if (a.is_single_cell())
        return to_object(sheet.typed_value(a.first_row, a.first_column), system);
    std::vector<clr::ObjectRef> rows;
    // The last row and column are included: rows 0 to 1 and columns 0 to 2 give two lists of three
    // values each.
    for (int32_t row = a.first_row; row <= a.last_row; ++row) {
        std::vector<clr::ObjectRef> line;
        for (int32_t column = a.first_column; column <= a.last_column; ++column)
            line.push_back(to_object(sheet.typed_value(row, column), system));
        rows.push_back(std::make_shared<model::ObjectArray>(std::move(line)));
    }
    return std::make_shared<model::ObjectArray>(std::move(rows));
}

// Value: one area's value as Range.value gives it; for several areas a list of their values.
PyRef get_value(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto u = union_of(self);
        ::engine::Worksheet& sheet = u->sheet();
        // Tested before any cell is read, so an oversized union costs no memory for values.
        // Exactly 1000000 cells still pass.
        if (::engine::distinct_cell_count(u->areas()) > 1000000)
            throw_invalid_operation("The union range is too large to read as one value.");
        if (u->areas().empty())
            return model::to_python(nullptr);
        // A single area is not wrapped in a further list, so its value has the same shape as that
        // of a plain range.
        if (u->areas().size() == 1)
            return model::to_python(area_value(sheet, u->areas()[0]));
        // Each area adds one element of its own shape: for A1:B2 and D4 the result is a list of
        // two, first the two rows of A1:B2, then the bare value of D4.
        std::vector<clr::ObjectRef> values;
        for (const Area& a : u->areas())
            values.push_back(area_value(sheet, a));
        return model::to_python(std::make_shared<model::ObjectArray>(std::move(values)));
    });
}

// Setting a value puts one value in every cell of every area.
void set_value(void* self, const VariantArg* value) {
    call_void([&] {
        auto u = union_of(self);
        ::engine::Worksheet& sheet = u->sheet();
        clr::ObjectRef object = model::from_variant(value);
        // A list is recognised by its converted type and refused before any cell is written.
        if (std::dynamic_pointer_cast<model::ObjectArray>(object))
            throw_argument("A union range takes one value for all its cells, not a list. (Parameter 'value')");
        ::engine::CellValue v = from_object(object, sheet.workbook().date_system());
        // Every cell gets the same value, so the text is checked once, against the first cell of
        // the first area. The test for empty guards front(), which is undefined on an empty
        // vector.
        if (!u->areas().empty())
            check_cell_text(sheet, u->areas().front().first_row, u->areas().front().first_column, v);
        ::engine::set_value(sheet, u->areas(), std::move(v));
    });
}

// Merges each area, all or none (the engine's merge of several areas).
void merge(void* self) {
    call_void([&] {
        auto u = union_of(self);
        ::engine::merge(u->sheet(), u->areas());
    });
}

// Works area by area in the union's order, in contrast to merge, which hands the engine all areas
// in one call.
void un_merge(void* self) {
    call_void([&] {
        auto u = union_of(self);
        ::engine::Worksheet& sheet = u->sheet();
        for (const Area& a : u->areas())
            sheet.unmerge(a);
    });
}

// ---- styles, borders, copies and cells -----------------------------------------------------------

// A delegate of Range (resolved once per member).
template <class Tag, class Function>
Function range_delegate(const Delegate<Tag, Function>& member) {
    // A null result means that no function is registered under the member, which is a mistake in
    // the program and not in the caller's arguments, hence the logic_error with the member's name.
    const Function function = resolved_delegate(member);
    if (function == nullptr)
        throw std::logic_error(std::string("Range has no delegate ") + member.name);
    return function;
}

// Runs a Range delegate on a Range of each area in turn; a refusal (already reported by the
// delegate) stops the run. The arguments are the same for every area, so what the first area
// refuses changes nothing.
template <class Run>
void on_each_area(UnionRangeObject& u, Run run) {
    u.sheet();
    for (const Area& a : u.areas()) {
        // The delegate takes a handle, as an outside caller would pass it, so each area is wrapped
        // in a temporary Range.
        void* handle = handle_of(std::make_shared<RangeObject>(u.root(), u.sheet_ref(), a));
        // The delegate returns nothing and reports its refusals itself, so a change in this
        // counter is the only sign of failure available here.
        const uint64_t reported = reported_count();
        run(handle, a);
        // Released before the counter is compared, so the handle is freed whether the run goes on
        // or stops. Areas handled before a refusal keep their changes.
        clr::free_handle(handle);
        if (reported_count() != reported)
            return;
    }
}

// PutValue(text, is_converted, set_style) on every cell of every area (None empties them).
void put_value(void* self, const StringArg* value, bool convert, bool set_style) {
    call_void([&] {
        auto u = union_of(self);
        // Starts out holding an empty string, so that optional_text has somewhere to write. A
        // false result means None and resets it, which keeps None apart from an empty text: the
        // engine call empties the cells for a missing text.
        std::optional<std::string> text(std::in_place);
        if (!optional_text(value, *text))
            text.reset();
        else if (!u->areas().empty())
            check_cell_text(u->sheet(), u->areas().front().first_row, u->areas().front().first_column, *text);
        ::engine::put_typed_text(u->sheet(), u->areas(), text, convert, set_style);
    });
}

// SetStyle: every area takes the whole style.
void set_style(void* self, void* style) {
    call_void([&] {
        auto u = union_of(self);
        // The style is resolved before the engine is called. StyleFlags::everything() is what sets
        // this apart from apply_style, where the caller's flag picks the parts.
        const ::engine::Style& s = style_argument(style, "style");
        ::engine::apply_style(u->sheet(), u->areas(), s, ::engine::StyleFlags::everything());
    });
}

// ApplyStyle: every area takes the parts of the style that the flag names.
void apply_style(void* self, void* style, void* flag) {
    call_void([&] {
        auto u = union_of(self);
        const ::engine::Style& s = style_argument(style, "style");
        // Style and flag are both resolved first, so a wrong flag is refused before a cell
        // changes.
        const ::engine::StyleFlags& flags = flag_argument(flag, "flag");
        ::engine::apply_style(u->sheet(), u->areas(), s, flags);
    });
}

// SetOutlineBorders: the outline of each area, as Range.set_outline_borders draws it.
void set_outline_borders(void* self, const VariantArg* styles, const VariantArg* colors) {
    call_void([&] {
        // The static is set on the first call and reused after that. If range_delegate throws, the
        // static stays uninitialised and the next call tries again.
        static const auto range_outline =
            range_delegate(api::Range::call_002_SetOutlineBorders);
        on_each_area(*union_of(self), [&](void* range, const Area&) { range_outline(range, styles, colors); });
    });
}

// The form with one style and one colour for all sides; it differs from the one above only in the
// Range overload it looks up and in the arguments it passes on.
void set_outline_border_color(void* self, int32_t style, const ShlColorObject* color) {
    call_void([&] {
        static const auto range_outline =
            range_delegate(api::Range::call_001_SetOutlineBorders);
        on_each_area(*union_of(self), [&](void* range, const Area&) { range_outline(range, style, color); });
    });
}

// Copy(source, options): the source's areas into this union's, the i-th into the i-th, as
// Range.copy copies them; a source of one area goes into each area. Other shapes are refused, and
// every copy is checked (one that would leave the sheet, cut a merge, ...) before anything changes.
void copy(void* self, void* source, void* options) {
    call_void([&] {
        auto u = union_of(self);
        auto from = argument_as<UnionRangeObject>(source, "range");
        ::engine::Worksheet& src = from->sheet();
        const std::vector<Area>& targets = u->areas();
        const std::vector<Area>& sources = from->areas();
        // This return comes before the comparison of the counts, so a union without areas accepts
        // any source and does nothing.
        if (targets.empty())
            return;
        // For two targets, one or two source areas pass, while three are refused. A source without
        // areas is refused as well, since 0 is neither 1 nor the number of targets.
        if (sources.size() != targets.size() && sources.size() != 1)
            throw_argument("The source has " + std::to_string(sources.size()) + " areas and this union range " +
                           std::to_string(targets.size()) +
                           "; a union range copies from one area or from as many areas as it has. (Parameter 'range')");
        std::vector<std::pair<Area, ::engine::CellPos>> copies;
        // Only the top left cell of a target is passed on, so the source area alone decides how
        // much is pasted. One source S and the targets T1 and T2 give the pairs S to T1 and S to
        // T2.
        for (size_t i = 0; i < targets.size(); ++i)
            copies.push_back({sources.size() == 1 ? sources[0] : sources[i], {targets[i].first_row, targets[i].first_column}});
        // All pairs go to the engine in a single call; a call for each pair could not refuse the
        // whole copy once the first pair had been pasted.
        u->sheet().paste_each(src, copies, paste_options(options));
    });
}

// GetEnumerator: the cells of every area, area after area, each row by row (a cell an earlier
// area holds once).
void get_enumerator(void* self, CollectionArg* out) {
    call_void([&] {
        auto u = union_of(self);
        fill_enumerator(out, area_cells_enumerator(u, u->areas()));
    });
}

// ---- union and intersection ---------------------------------------------------------------------

std::vector<Area> areas_of_text(UnionRangeObject& u, const StringArg* range) {
    // The union's sheet is handed to the parser together with the text, and the name "range" is
    // the parameter that refusals refer to.
    return ::engine::parse_sheet_areas(text(range, "range"), u.sheet(), "range");
}

std::vector<Area> areas_of_union(UnionRangeObject& u, void* other) {
    auto that = argument_as<UnionRangeObject>(other, "unionRange");
    // An Area holds only rows and columns, so areas from another sheet would silently be taken as
    // cells of this one. The sheets are therefore compared first, by pointer.
    if (that->sheet_ref() != u.sheet_ref())
        throw_argument("The union range lies on another worksheet. (Parameter 'unionRange')");
    return that->areas();
}

std::vector<Area> areas_of_ranges(UnionRangeObject& u, const VariantArg* ranges) {
    bool present = false;
    std::vector<clr::ObjectRef> items = array_items(ranges, RangeObject::kClrName, present);
    // A missing list is an error, but an empty one is not: it yields no areas, so a union with it
    // repeats the receiver's areas and an intersection with it gives None.
    if (!present)
        throw_argument_null("ranges");
    std::vector<Area> areas;
    for (const clr::ObjectRef& item : items) {
        auto range = std::dynamic_pointer_cast<RangeObject>(item);
        // The cast above gives null both for a null element and for an object of another kind, so
        // the element itself is tested first to tell the two cases apart.
        if (!item)
            throw_argument("The list of ranges holds a null element. (Parameter 'ranges')");
        if (!range)
            throw_not_supported("The range is not backed by the engine.");
        // The range is checked before its sheet and area are read, because it may have become
        // unusable since it was put in the list.
        range->check_usable();
        if (range->sheet_ref() != u.sheet_ref())
            throw_argument("A range of the list lies on another worksheet. (Parameter 'ranges')");
        areas.push_back(range->area());
    }
    return areas;
}

// Starts from a copy of the receiver's areas, which therefore come first and keep their order. An
// added area that is already listed is not repeated: A1:B2 united with A1:B2 and D4 gives A1:B2
// and D4.
void* united(UnionRangeObject& u, const std::vector<Area>& others) {
    std::vector<Area> areas = u.areas();
    for (const Area& a : others)
        ::engine::add_distinct(areas, a);
    return new_union(u, std::move(areas));
}

// The common parts of every area with every other one; None when nothing is common.
void* intersected(UnionRangeObject& u, const std::vector<Area>& others) {
    // The common part takes the larger of the first rows and columns and the smaller of the last
    // ones: rows 0 to 4, columns 0 to 2 with rows 3 to 8, columns 1 to 5 give rows 3 to 4, columns
    // 1 to 2. The intersects test must come first, since these bounds would be reversed for areas
    // that do not meet.
    std::vector<Area> areas;
    for (const Area& a : u.areas())
        for (const Area& b : others)
            if (a.intersects(b))
                ::engine::add_distinct(areas, Area{std::max(a.first_row, b.first_row), std::max(a.first_column, b.first_column),
                                                   std::min(a.last_row, b.last_row), std::min(a.last_column, b.last_column)});
    if (areas.empty())
        return nullptr;
    return new_union(u, std::move(areas));
}

// The text, union and list forms differ only in the helper that reads the other areas. Each one
// builds a new union and leaves the receiver as it is.
void* union_text(void* self, const StringArg* range) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return united(*u, areas_of_text(*u, range));
    });
}
void* union_union(void* self, void* other) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return united(*u, areas_of_union(*u, other));
    });
}
void* union_ranges(void* self, const VariantArg* ranges) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return united(*u, areas_of_ranges(*u, ranges));
    });
}
// The three intersections mirror the three unions above, but can give None, because intersected
// returns null when no areas meet.
void* intersect_text(void* self, const StringArg* range) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return intersected(*u, areas_of_text(*u, range));
    });
}
void* intersect_union(void* self, void* other) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return intersected(*u, areas_of_union(*u, other));
    });
}
void* intersect_ranges(void* self, const VariantArg* ranges) {
    return call<void*>(nullptr, [&] {
        auto u = union_of(self);
        return intersected(*u, areas_of_ranges(*u, ranges));
    });
}

const EngineClass<api::UnionRange::type> kUnionRange = {
    ENGINE_METHOD(api::UnionRange::call_000_Intersect, intersect_text),
    ENGINE_METHOD(api::UnionRange::call_001_Intersect, intersect_union),
    ENGINE_METHOD(api::UnionRange::call_002_Intersect, intersect_ranges),
    ENGINE_METHOD(api::UnionRange::call_000_Union, union_text),
    ENGINE_METHOD(api::UnionRange::call_001_Union, union_union),
    ENGINE_METHOD(api::UnionRange::call_002_Union, union_ranges),
    ENGINE_METHOD(api::UnionRange::call_000_Merge, merge),
    ENGINE_METHOD(api::UnionRange::call_000_UnMerge, un_merge),
    ENGINE_METHOD(api::UnionRange::call_000_PutValue, put_value),
    ENGINE_METHOD(api::UnionRange::call_000_SetStyle, set_style),
    ENGINE_METHOD(api::UnionRange::call_000_ApplyStyle, apply_style),
    ENGINE_METHOD(api::UnionRange::call_000_SetOutlineBorders, set_outline_borders),
    ENGINE_METHOD(api::UnionRange::call_001_SetOutlineBorders, set_outline_border_color),
    ENGINE_METHOD(api::UnionRange::call_000_Copy, copy),
    ENGINE_METHOD(api::UnionRange::call_000_GetEnumerator, get_enumerator),
    ENGINE_METHOD(api::UnionRange::get_FirstRow, get_first_row),
    ENGINE_METHOD(api::UnionRange::get_FirstColumn, get_first_column),
    ENGINE_METHOD(api::UnionRange::get_RowCount, get_row_count),
    ENGINE_METHOD(api::UnionRange::get_ColumnCount, get_column_count),
    ENGINE_METHOD(api::UnionRange::get_Value, get_value),
    ENGINE_METHOD(api::UnionRange::set_Value, set_value),
    ENGINE_METHOD(api::UnionRange::get_Name, get_name),
    ENGINE_METHOD(api::UnionRange::set_Name, set_name),
    ENGINE_METHOD(api::UnionRange::get_RefersTo, get_refers_to),
    ENGINE_METHOD(api::UnionRange::get_HasRange, get_has_range),
    ENGINE_METHOD(api::UnionRange::get_Hyperlinks, get_hyperlinks),
    ENGINE_METHOD(api::UnionRange::get_CellCount, get_cell_count),
    ENGINE_METHOD(api::UnionRange::get_RangeCount, get_range_count),
    ENGINE_METHOD(api::UnionRange::get_Ranges, get_ranges),
};

// The sheet of an index and the areas of an address text on it, each once.
std::pair<std::shared_ptr<WorksheetObject>, std::vector<Area>> sheet_areas(void* self, const StringArg* address,
                                                                           int32_t sheet_index) {
    auto sheets = receiver_as<WorksheetCollectionObject>(self);
    ::engine::Workbook& wb = sheets->book();
    // With three sheets the indexes 0 to 2 pass. The sign is tested separately, before the cast to
    // the unsigned type that sheet_count is compared in.
    if (sheet_index < 0 || static_cast<size_t>(sheet_index) >= wb.sheet_count())
        throw_out_of_range("sheetIndex", "The sheet index must lie in 0.." + std::to_string(wb.sheet_count() - 1) +
                                             ", not " + std::to_string(sheet_index) + ".");
    std::shared_ptr<WorksheetObject> sheet = sheets->root().worksheet_at(static_cast<size_t>(sheet_index));
    std::vector<Area> unique;
    // Repeats are dropped here, so an address such as "A1,A1" counts as one area and is accepted
    // by create_range too.
    for (const Area& a : ::engine::parse_sheet_areas(text(address, "address"), sheet->sheet(), "address"))
        ::engine::add_distinct(unique, a);
    return {sheet, std::move(unique)};
}

// CreateUnionRange(address, sheet_index): the areas of the text on the sheet of that index.
void* create_union_range(void* self, const StringArg* address, int32_t sheet_index) {
    return call<void*>(nullptr, [&] {
        // The address has been parsed on the chosen sheet, and the same sheet object then supplies
        // the root and the sheet of the union, so areas and sheet cannot drift apart.
        auto [sheet, areas] = sheet_areas(self, address, sheet_index);
        return handle_of(std::make_shared<UnionRangeObject>(sheet->root(), sheet->sheet_ref(), std::move(areas)));
    });
}

// CreateRange(address, sheet_index): the range of a text of one area on the sheet of that index.
void* create_range(void* self, const StringArg* address, int32_t sheet_index) {
    return call<void*>(nullptr, [&] {
        auto [sheet, areas] = sheet_areas(self, address, sheet_index);
        // Counts what is left after repeats were dropped, and refuses an address with no area as
        // well as one with several.
        if (areas.size() != 1)
            throw_argument("The address holds " + std::to_string(areas.size()) +
                           " areas; a range is one (create_union_range takes several). (Parameter 'address')");
        return handle_of(std::make_shared<RangeObject>(sheet->root(), sheet->sheet_ref(), areas[0]));
    });
}

// GetNamedRanges: a Range per defined name that refers to one area, in the names' order; None
// when there is none (the engine keeps no tables, so GetNamedRangesAndTables gives the same).
void* named_ranges(void* self) {
    // The return type is spelled out because the lambda returns nullptr in one place and a handle
    // in another, from which no single type could be deduced.
    return call<void*>(nullptr, [&]() -> void* {
        auto sheets = receiver_as<WorksheetCollectionObject>(self);
        ::engine::Workbook& wb = sheets->book();
        std::vector<clr::ObjectRef> items;
        for (size_t i = 0; i < wb.name_count(); ++i) {
            std::vector<std::pair<int, Area>> areas;
            // Names that do not resolve to areas and names with several areas are passed over.
            // Each Range is made on the sheet its name refers to, so the array can span several
            // sheets.
            if (wb.name_areas(i, areas) && areas.size() == 1)
                items.push_back(std::make_shared<RangeObject>(sheets->root(), wb.sheet_ptr(static_cast<size_t>(areas[0].first)),
                                                              areas[0].second));
        }
        if (items.empty())
            return nullptr;
        return handle_of(std::make_shared<generic::TypedArray>(range_tag(), std::move(items)));
    });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetsUnion = {
    ENGINE_METHOD(api::WorksheetCollection::call_000_CreateUnionRange, create_union_range),
    ENGINE_METHOD(api::WorksheetCollection::call_000_CreateRange, create_range),
    ENGINE_METHOD(api::WorksheetCollection::call_000_GetNamedRanges, named_ranges),
    ENGINE_METHOD(api::WorksheetCollection::call_000_GetNamedRangesAndTables, named_ranges),
};

// ---- typed arrays of ranges and names -----------------------------------------------------------

void* range_get_hyperlinks(void* self) {
    return call<void*>(nullptr, [&] {
        auto range = receiver_as<RangeObject>(self);
        // The braces make a list of one area, so a plain range uses the same search as a union.
        return hyperlinks_in(*range, {range->area()});
    });
}

const EngineClass<api::Range::type> kRangeArrays = {
    ENGINE_METHOD(api::Range::get_Hyperlinks, range_get_hyperlinks),
};

// The index of the name behind a Name receiver.
struct NameAt {
    // The receiver is kept beside the index, so callers go on using the same object that the index
    // was read from.
    Receiver<NameObject> name;
    size_t index;
};
NameAt name_at(void* self) {
    auto name = receiver_as<NameObject>(self);
    // Read before the move below, since name must not be used once it has been moved from.
    const size_t index = name->index();
    return NameAt{std::move(name), index};
}

// GetRanges: a Range per area of a name made of references only; None for any other name.
void* name_get_ranges(void* self) {
    return call<void*>(nullptr, [&]() -> void* {
        NameAt n = name_at(self);
        ::engine::Workbook& wb = n.name->book();
        std::vector<std::pair<int, Area>> areas;
        // A false result means that the name is not made of references only, and gives None where
        // named_ranges would just pass over the name.
        if (!wb.name_areas(n.index, areas))
            return nullptr;
        std::vector<clr::ObjectRef> items;
        // Each area comes with its own sheet index, so a name that refers to two sheets gives
        // ranges on both.
        for (const auto& entry : areas)
            items.push_back(std::make_shared<RangeObject>(n.name->root(), wb.sheet_ptr(static_cast<size_t>(entry.first)),
                                                          entry.second));
        return handle_of(std::make_shared<generic::TypedArray>(range_tag(), std::move(items)));
    });
}
// The flag is ignored: both forms read the name's areas in the same way and give the same result.
void* name_get_ranges_recalculate(void* self, bool) { return name_get_ranges(self); }

// GetReferredAreas: a ReferredArea per area of a name made of references only; None otherwise.
void* name_get_referred_areas(void* self, bool) {
    return call<void*>(nullptr, [&]() -> void* {
        NameAt n = name_at(self);
        ::engine::Workbook& wb = n.name->book();
        std::vector<std::pair<int, Area>> areas;
        if (!wb.name_areas(n.index, areas))
            return nullptr;
        std::vector<clr::ObjectRef> items;
        // The last argument is true for an area of more than one cell, so A1:B2 passes true and D4
        // passes false. The member's own flag is ignored here as well.
        for (const auto& entry : areas)
            items.push_back(std::make_shared<ReferredAreaObject>(
                n.name->root(), wb.sheet_ptr(static_cast<size_t>(entry.first)), entry.second, !entry.second.is_single_cell()));
        return handle_of(std::make_shared<generic::TypedArray>(referred_area_tag(), std::move(items)));
    });
}

const EngineClass<api::Name::type> kNameArrays = {
    ENGINE_METHOD(api::Name::call_000_GetRanges, name_get_ranges),
    ENGINE_METHOD(api::Name::call_001_GetRanges, name_get_ranges_recalculate),
    ENGINE_METHOD(api::Name::call_000_GetReferredAreas, name_get_referred_areas),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
