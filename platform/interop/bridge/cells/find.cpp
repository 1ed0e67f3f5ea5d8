// Searching a sheet's cells: Duvov.find with FindOptions, find_formula, find_formula_contains.
#include <optional>

#include "engine/find.h"
#include "engine_cells.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::CellValue;

// ---- FindOptions --------------------------------------------------------------------------------

// What a FindOptions object keeps: the engine's options, with the look-at and look-in values as
// set (checked when searching) and SearchNext beside SearchBackward.
struct Search {
    // Kept as a plain integer, so the setter takes a number that matches no enumerator and
    // options_of refuses it later, before its cast. FindOptionsObject's constructor replaces this
    // default and the next one.
    int32_t look_at = static_cast<int32_t>(::engine::LookAt::EntireContent);
    int32_t look_in = static_cast<int32_t>(::engine::LookIn::Values);
    bool case_sensitive = false;
    // Independent of search_backward: setting one never changes the other, and options_of combines
    // the two into a single direction.
    bool search_next = true;
    bool search_backward = false;
    bool by_rows = true;
    bool regex = false;
    bool type_sensitive = false;
    bool convert_numeric = false;
    // Tells "no style condition" apart from a condition on a default Style; `style` counts only
    // while this is true.
    bool has_style = false;
    ::engine::Style style;
};

// Orvane.Tabrix.FindOptions made by its constructor: a new one searches for a value contained in a
// cell's text (case-insensitive), looking at formulas where cells have them and at values elsewhere.
class FindOptionsObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FindOptions";
    FindOptionsObject() : ModelObject(bound_type_of<FindOptionsObject>()) {
        // Search itself starts with EntireContent and Values; a newly constructed options object
        // must start with these two instead.
        search.look_at = static_cast<int32_t>(::engine::LookAt::Contains);
        search.look_in = static_cast<int32_t>(::engine::LookIn::Formulas);
    }
    // `range` alone can't show whether an area was chosen, since its zeros are also the valid area
    // of the first cell. options_of limits the search only when this flag is true.
    bool range_set = false;
    CellAreaFields range;
    Search search;
};

Receiver<FindOptionsObject> find_options_of(void* self) { return receiver_as<FindOptionsObject>(self); }

void* find_options_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<FindOptionsObject>()); });
}

// Before any SetRange this returns an area of four zeros, not null; IsRangeSet tells the two cases
// apart.
void* find_options_get_range(void* self) {
    return call<void*>(nullptr, [&] { return new_cell_area(find_options_of(self)->range); });
}
// Checks first and stores after, so an area that is refused leaves the earlier range and its flag
// as they were.
void find_options_set_range(void* self, const VariantArg* area) {
    call_void([&] {
        auto options = find_options_of(self);
        // Reads the four numbers without checking them; the make_area call below is there for its
        // check alone, and its result is dropped. A reversed area, such as start row 5 with end
        // row 2, therefore fails here and not at the later search.
        CellAreaFields fields = cell_area_fields(area, "ca");
        ::engine::make_area(fields.start_row, fields.start_column, fields.end_row, fields.end_column);
        options->range = fields;
        options->range_set = true;
    });
}
bool find_options_is_range_set(void* self) {
    return call<bool>(false, [&] { return find_options_of(self)->range_set; });
}

// A setting kept as a field of the search (look_at_type and look_in_type are checked when searching).
template <typename T, T Search::*Field>
T find_option_get(void* self) {
    return call<T>(T(), [&] { return find_options_of(self)->search.*Field; });
}
template <typename T, T Search::*Field>
void find_option_set(void* self, T value) {
    call_void([&] { find_options_of(self)->search.*Field = value; });
}
// Makes the getter and setter entries of one property. The parentheses around the template names
// are needed: without them the preprocessor would split the macro argument at the comma between
// `type` and `&Search::field`.
#define FIND_OPTION(name, type, field)                                                    \
    ENGINE_METHOD(api::FindOptions::get_##name, (find_option_get<type, &Search::field>)), \
        ENGINE_METHOD(api::FindOptions::set_##name, (find_option_set<type, &Search::field>))

// Null when no style condition is set. The style handle is made on detached_root() because an
// options object is constructed without a workbook.
void* find_options_get_style(void* self) {
    return call<void*>(nullptr, [&] {
        auto options = find_options_of(self);
        return options->search.has_style ? new_style_handle(detached_root(), options->search.style) : nullptr;
    });
}
void find_options_set_style(void* self, void* style) {
    call_void([&] {
        auto options = find_options_of(self);
        options->search.has_style = style != nullptr;
        // A null argument removes the condition and also drops the style held before.
        options->search.style = style != nullptr ? style_argument(style, "value") : ::engine::Style();
    });
}

const EngineClass<api::FindOptions::type> kFindOptions = {
    ENGINE_STATIC(api::FindOptions::ctor_000_FindOptions, find_options_new),
    ENGINE_METHOD(api::FindOptions::call_000_GetRange, find_options_get_range),
    ENGINE_METHOD(api::FindOptions::call_000_SetRange, find_options_set_range),
    ENGINE_METHOD(api::FindOptions::get_IsRangeSet, find_options_is_range_set),
    // Both spellings of case sensitivity are one setting.
    FIND_OPTION(CaseSensitive, bool, case_sensitive),
    FIND_OPTION(IsCaseSensitive, bool, case_sensitive),
    FIND_OPTION(LookAtType, int32_t, look_at),
    FIND_OPTION(LookInType, int32_t, look_in),
    FIND_OPTION(SearchNext, bool, search_next),
    FIND_OPTION(SearchBackward, bool, search_backward),
    FIND_OPTION(SeachOrderByRows, bool, by_rows),
    FIND_OPTION(RegexKey, bool, regex),
    FIND_OPTION(ValueTypeSensitive, bool, type_sensitive),
    FIND_OPTION(ConvertNumericData, bool, convert_numeric),
    ENGINE_METHOD(api::FindOptions::get_Style, find_options_get_style),
    ENGINE_METHOD(api::FindOptions::set_Style, find_options_set_style),
};
#undef FIND_OPTION

// ---- searching ----------------------------------------------------------------------------------

// The engine's options of a FindOptions object.
::engine::FindOptions options_of(void* options) {
    // `s` refers into the object that `own` holds, so `own` has to stay in scope until the options
    // are built.
    auto own = find_options_of(options);
    const Search& s = own->search;
    // The check takes EntireContent as the highest LookAt value, as the next one takes
    // OriginalValues for LookIn; an enumerator added after either would be refused here until the
    // bound is changed.
    if (s.look_at < 0 || s.look_at > static_cast<int32_t>(::engine::LookAt::EntireContent))
        throw_argument("The LookAtType value " + std::to_string(s.look_at) + " is not defined. (Parameter 'findOptions')");
    if (s.look_in < 0 || s.look_in > static_cast<int32_t>(::engine::LookIn::OriginalValues))
        throw_argument("The LookInType value " + std::to_string(s.look_in) + " is not defined. (Parameter 'findOptions')");
    ::engine::FindOptions o;
    if (own->range_set)
        o.area = ::engine::make_area(own->range.start_row, own->range.start_column, own->range.end_row, own->range.end_column);
    o.look_at = static_cast<::engine::LookAt>(s.look_at);
    o.look_in = static_cast<::engine::LookIn>(s.look_in);
    o.case_sensitive = s.case_sensitive;
    // Either setting alone turns the search round. The defaults (next true, backward false) give
    // forward; next false gives backward; next true with backward true also gives backward.
    o.backward = s.search_backward || !s.search_next;
    o.by_rows = s.by_rows;
    o.regex = s.regex;
    o.type_sensitive = s.type_sensitive;
    o.convert_numeric = s.convert_numeric;
    // Left unset without a style condition, which find_with relies on when it decides whether an
    // empty key is allowed.
    if (s.has_style)
        o.style = s.style;
    return o;
}

// The previous cell of a search: None starts at the beginning; a cell of another sheet is refused.
std::optional<::engine::CellPos> previous_of(CellsObject& cells, void* previous_cell) {
    auto previous = argument_as<CellObject>(previous_cell, "previousCell", true);
    if (!previous)
        return std::nullopt;
    // Only a row and a column go on to the engine, so a cell of another sheet would silently pass
    // as a position in this one. The engine sheets are compared, not the bridge objects that wrap
    // them.
    if (previous->sheet_ref() != cells.sheet_ref())
        throw_argument("The previous cell lies on another worksheet. (Parameter 'previousCell')");
    return ::engine::CellPos{previous->row(), previous->column()};
}

// No match is an ordinary result and gives a null handle, not an exception.
void* found_cell(CellsObject& cells, const std::optional<::engine::CellPos>& found) {
    return found ? cell_handle(cells, found->row, found->column) : nullptr;
}

// Takes the options by value because it fills in `after` itself. It throws on bad arguments, so
// callers run it inside call<>.
void* find_with(void* self, const VariantArg* what, void* previous_cell, ::engine::FindOptions o) {
    auto cells = receiver_as<CellsObject>(self);
    ::engine::Worksheet& sheet = cells->sheet();
    CellValue key = from_variant(what, sheet.workbook().date_system());
    // An empty key is accepted only together with a style condition, so cells can be searched for
    // by style alone.
    if (key.is_empty() && !o.style)
        throw_argument_null("what");
    o.after = previous_of(*cells, previous_cell);
    return found_cell(*cells, ::engine::find(sheet, key, o));
}

// Find(what, previous_cell): the next cell whose value is the whole key (text compared ignoring
// case; formula cells by their results), after previous_cell (None: from the first cell), row by row.
void* cells_find(void* self, const VariantArg* what, void* previous_cell) {
    return call<void*>(nullptr, [&] { return find_with(self, what, previous_cell, ::engine::FindOptions()); });
}

// Find(what, previous_cell, options): as the options say (None: as above).
void* cells_find_with(void* self, const VariantArg* what, void* previous_cell, void* options) {
    return call<void*>(nullptr, [&] {
        // Passing no options is not the same as passing a new FindOptions. With the key "12", a
        // cell holding "312" is passed over without options, but matches with a new FindOptions,
        // which looks for contained text.
        return find_with(self, what, previous_cell, options != nullptr ? options_of(options) : ::engine::FindOptions());
    });
}

// Shared by both formula searches, which differ only in `contains`. To walk through all matches, a
// caller passes each cell found as the next previous_cell until null comes back.
void* find_formula_with(void* self, const StringArg* formula, void* previous_cell, bool contains) {
    auto cells = receiver_as<CellsObject>(self);
    const std::string key = text(formula, "formula");
    std::optional<::engine::CellPos> after = previous_of(*cells, previous_cell);
    return found_cell(*cells, ::engine::find_formula(cells->sheet(), key, contains, after));
}

void* cells_find_formula(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] { return find_formula_with(self, formula, previous_cell, false); });
}

void* cells_find_formula_contains(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] { return find_formula_with(self, formula, previous_cell, true); });
}

// The two Find entries are overloads told apart by number: 000 takes no options, 001 takes them.
// Each must stay paired with the function that has its parameter list.
const EngineClass<api::Duvov::type> kCellsFind = {
    ENGINE_METHOD(api::Duvov::call_000_Find, cells_find),
    ENGINE_METHOD(api::Duvov::call_001_Find, cells_find_with),
    ENGINE_METHOD(api::Duvov::call_000_FindFormula, cells_find_formula),
    ENGINE_METHOD(api::Duvov::call_000_FindFormulaContains, cells_find_formula_contains),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
