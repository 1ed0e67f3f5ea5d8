#pragma once
// The sheet part's elements read and written by the element's own code (its window's pane and
// selections, the columns, the page breaks, the auto-filter and its criteria), each attribute in one
// row (attribute_binding.h) that names it, takes its type and default from the schema's declaration
// and ties it to a field: of the model where a flag or a number says all, else of the element's
// texts as written (`...Texts`), which the element's reader converts and names where it cannot
// take them, and its writer fills from the model. The rows are also the attributes the load's
// survey keeps of each element (attribute_survey.h); a row `checked_by_reader` is one whose value
// the survey leaves to the reader.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/filter.h"
#include "engine/xlsx/attribute_binding.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

// Elements of the sheet part named like an attribute of another (selection/@pane,
// sheetProtection/@autoFilter), for the reader's element table and the writer alike.
inline constexpr std::string_view kPaneElement = "pane";
inline constexpr std::string_view kAutoFilterElement = "autoFilter";

// The row of `table` that binds the text `member`; one the table does not bind fails the build
// where it is constant.
template <class S, class C, size_t N>
constexpr const BoundSpec& bound_row(const BoundAttribute<S, C> (&table)[N], std::optional<std::string> S::*member) {
  for (const BoundAttribute<S, C>& b : table)
    if (b.given == member) return b;
  throw std::logic_error("a text the binding does not bind");
}
// The row of `table` that binds the computed attribute written by `write`; likewise.
template <class S, class C, size_t N>
constexpr const BoundSpec& bound_row(const BoundAttribute<S, C> (&table)[N], void (*write)(XmlWriter&, const BoundSpec&, const S&, const C&)) {
  for (const BoundAttribute<S, C>& b : table)
    if (b.kind == Bound::Computed && b.write == write) return b;
  throw std::logic_error("a computed attribute the binding does not bind");
}

namespace bound {

// A text written whenever the element has it, at the declared default too.
template <auto M>
void write_always(XmlWriter& out, const BoundSpec& b, const typename MemberOf<decltype(M)>::Owner& s, const NoContext&) {
  if (s.*M) out.attr(b.name, *(s.*M));
}
// A text written as an escaped string whenever the element has it (the item named by the writer).
template <auto M>
void write_escaped(XmlWriter& out, const BoundSpec& b, const typename MemberOf<decltype(M)>::Owner& s, const NoContext&) {
  if (s.*M) out.xattr(b.name, *(s.*M), "");
}

constexpr std::string_view kPane = schema_attributes("worksheet", "pane");
constexpr std::string_view kSelection = schema_attributes("worksheet", "selection");
constexpr std::string_view kCol = schema_attributes("worksheet", "col");
constexpr std::string_view kDimension = schema_attributes("worksheet", "dimension");
constexpr std::string_view kBrk = schema_attributes("worksheet", "brk");
constexpr std::string_view kCellWatch = schema_attributes("worksheet", "cellWatch");
constexpr std::string_view kAutoFilter = schema_attributes("worksheet", "autoFilter");
constexpr std::string_view kFilterColumn = schema_attributes("worksheet", "filterColumn");
constexpr std::string_view kFilters = schema_attributes("worksheet", "filters");
constexpr std::string_view kFilter = schema_attributes("worksheet", "filter");
constexpr std::string_view kDateGroupItem = schema_attributes("worksheet", "dateGroupItem");
constexpr std::string_view kTop10 = schema_attributes("worksheet", "top10");
constexpr std::string_view kDynamicFilter = schema_attributes("worksheet", "dynamicFilter");
constexpr std::string_view kCustomFilters = schema_attributes("worksheet", "customFilters");
constexpr std::string_view kCustomFilter = schema_attributes("worksheet", "customFilter");

// A filter column's place in the range as integer_in reads it, written always; a top ten's count
// (none out of its range), written always; a dynamic filter's type by its name (sheet_filters_read.cpp,
// sheet_filters_write.cpp).
void read_filter_field(FilterColumn& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_filter_field(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&);
void read_top10_items(FilterColumn& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_top10_items(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&);
void read_dynamic_type(FilterColumn& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_dynamic_type(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&);

}  // namespace bound

// The sheet's used area (dimension, which the load takes from the cells) and a watched cell, each
// written and read by the element's own code.
inline constexpr std::string_view kDimensionRef = bound::declared_name(bound::kDimension, "ref");
inline constexpr std::string_view kCellWatchCell = bound::declared_name(bound::kCellWatch, "r");

// pane: the splits (whole columns and rows when frozen, twentieths of a point when split), the first
// cell of the pane beside them, the active pane and the state (both written at their defaults too).
struct PaneTexts {
  std::optional<std::string> x_split, y_split, top_left, active_pane, state;
};

inline constexpr BoundAttribute<PaneTexts> kPaneBinding[] = {
  checked_by_reader(bind<&PaneTexts::x_split>(bound::kPane, "xSplit", Bound::Text)),
  checked_by_reader(bind<&PaneTexts::y_split>(bound::kPane, "ySplit", Bound::Text)),
  checked_by_reader(bind<&PaneTexts::top_left>(bound::kPane, "topLeftCell", Bound::Text)),
  written_by<NoContext>(bind<&PaneTexts::active_pane>(bound::kPane, "activePane", Bound::Text),
                        bound::write_always<&PaneTexts::active_pane>),
  written_by<NoContext>(bind<&PaneTexts::state>(bound::kPane, "state", Bound::Text), bound::write_always<&PaneTexts::state>),
};

// selection: its pane, the active cell, the area holding it and the areas (the active selection's
// written always).
struct SelectionTexts {
  std::optional<std::string> pane, active_cell, active_cell_id, sqref;
};

inline constexpr BoundAttribute<SelectionTexts> kSelectionBinding[] = {
  bind<&SelectionTexts::pane>(bound::kSelection, "pane", Bound::Text),
  checked_by_reader(bind<&SelectionTexts::active_cell>(bound::kSelection, "activeCell", Bound::Text)),
  bind<&SelectionTexts::active_cell_id>(bound::kSelection, "activeCellId", Bound::Text),
  checked_by_reader(written_by<NoContext>(bind<&SelectionTexts::sqref>(bound::kSelection, "sqref", Bound::Text),
                                          bound::write_always<&SelectionTexts::sqref>)),
};

// col: a run of columns (min and max, from 1), its width as the file holds it (with the cell's
// padding), style (written whenever the column has one), hidden state, outline level and collapsed
// state; customWidth is written where the width is the column's own.
struct ColumnTexts {
  std::optional<std::string> min, max, width, style, hidden, custom_width, outline_level, collapsed;
};

inline constexpr BoundAttribute<ColumnTexts> kColBinding[] = {
  checked_by_reader(bind<&ColumnTexts::min>(bound::kCol, "min", Bound::Text)),
  checked_by_reader(bind<&ColumnTexts::max>(bound::kCol, "max", Bound::Text)),
  checked_by_reader(bind<&ColumnTexts::width>(bound::kCol, "width", Bound::Text)),
  checked_by_reader(
    written_by<NoContext>(bind<&ColumnTexts::style>(bound::kCol, "style", Bound::Text), bound::write_always<&ColumnTexts::style>)),
  bind<&ColumnTexts::hidden>(bound::kCol, "hidden", Bound::Text),
  bind<&ColumnTexts::custom_width>(bound::kCol, "customWidth", Bound::Text),
  checked_by_reader(bind<&ColumnTexts::outline_level>(bound::kCol, "outlineLevel", Bound::Text)),
  bind<&ColumnTexts::collapsed>(bound::kCol, "collapsed", Bound::Text),
};

// brk: a manual page break, its line (id) and the lines it spans; id and max are written always.
struct BreakTexts {
  std::optional<std::string> id, min, max, man;
};

inline constexpr BoundAttribute<BreakTexts> kBrkBinding[] = {
  checked_by_reader(written_by<NoContext>(bind<&BreakTexts::id>(bound::kBrk, "id", Bound::Text), bound::write_always<&BreakTexts::id>)),
  checked_by_reader(bind<&BreakTexts::min>(bound::kBrk, "min", Bound::Text)),
  checked_by_reader(written_by<NoContext>(bind<&BreakTexts::max>(bound::kBrk, "max", Bound::Text), bound::write_always<&BreakTexts::max>)),
  bind<&BreakTexts::man>(bound::kBrk, "man", Bound::Text),
};

// autoFilter: its range.
struct AutoFilterTexts {
  std::optional<std::string> ref;
};

inline constexpr BoundAttribute<AutoFilterTexts> kAutoFilterBinding[] = {
  checked_by_reader(bind<&AutoFilterTexts::ref>(bound::kAutoFilter, "ref", Bound::Text)),
};

// filterColumn: its place in the range and its button's state.
inline constexpr BoundAttribute<FilterColumn> kFilterColumnBinding[] = {
  checked_by_type(bind_computed<FilterColumn>(bound::kFilterColumn, "colId", bound::read_filter_field, bound::write_filter_field)),
  bind_flag<&FilterColumn::hidden_button>(bound::kFilterColumn, "hiddenButton"),
};

// filters: whether the blanks are shown beside the values and dates.
inline constexpr BoundAttribute<FilterColumn> kFiltersBinding[] = {
  bind_flag<&FilterColumn::blanks>(bound::kFilters, "blank"),
};

// filter: a value shown, an escaped string (written always).
struct FilterTexts {
  std::optional<std::string> val;
};

inline constexpr BoundAttribute<FilterTexts> kFilterBinding[] = {
  written_by<NoContext>(bind<&FilterTexts::val>(bound::kFilter, "val", Bound::Text), bound::write_escaped<&FilterTexts::val>),
};

// dateGroupItem: a date group, its parts down to the one its grouping names.
struct DateGroupTexts {
  std::optional<std::string> year, month, day, hour, minute, second, grouping;
};

// The parts by DateGrouping's order.
inline constexpr std::optional<std::string> DateGroupTexts::*kDateGroupTexts[] = {
  &DateGroupTexts::year, &DateGroupTexts::month, &DateGroupTexts::day, &DateGroupTexts::hour, &DateGroupTexts::minute, &DateGroupTexts::second};

inline constexpr BoundAttribute<DateGroupTexts> kDateGroupItemBinding[] = {
  checked_by_reader(bind<&DateGroupTexts::year>(bound::kDateGroupItem, "year", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::month>(bound::kDateGroupItem, "month", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::day>(bound::kDateGroupItem, "day", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::hour>(bound::kDateGroupItem, "hour", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::minute>(bound::kDateGroupItem, "minute", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::second>(bound::kDateGroupItem, "second", Bound::Text)),
  checked_by_reader(bind<&DateGroupTexts::grouping>(bound::kDateGroupItem, "dateTimeGrouping", Bound::Text)),
};

// top10: the greatest or least, a percent or a count of items (one out of its range leaves the
// column out).
inline constexpr BoundAttribute<FilterColumn> kTop10Binding[] = {
  bind_flag<&FilterColumn::top10_top>(bound::kTop10, "top"),
  bind_flag<&FilterColumn::top10_percent>(bound::kTop10, "percent"),
  checked_by_type(bind_computed<FilterColumn>(bound::kTop10, "val", bound::read_top10_items, bound::write_top10_items)),
};

// dynamicFilter: its type (one of no dynamic filter leaves the column out).
inline constexpr BoundAttribute<FilterColumn> kDynamicFilterBinding[] = {
  bind_computed<FilterColumn>(bound::kDynamicFilter, "type", bound::read_dynamic_type, bound::write_dynamic_type),
};

// customFilters: whether both comparisons hold, or either.
inline constexpr BoundAttribute<FilterColumn> kCustomFiltersBinding[] = {
  bind_flag<&FilterColumn::custom_and>(bound::kCustomFilters, "and"),
};

// customFilter: a comparison, its operator (none: equal) and its value, an escaped string written
// always.
struct CustomFilterTexts {
  std::optional<std::string> op, val;
};

inline constexpr BoundAttribute<CustomFilterTexts> kCustomFilterBinding[] = {
  checked_by_reader(bind<&CustomFilterTexts::op>(bound::kCustomFilter, "operator", Bound::Text)),
  written_by<NoContext>(bind<&CustomFilterTexts::val>(bound::kCustomFilter, "val", Bound::Text),
                        bound::write_escaped<&CustomFilterTexts::val>),
};

}  // namespace engine::files::xlsx
