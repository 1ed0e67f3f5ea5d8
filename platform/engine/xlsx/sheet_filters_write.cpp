// A sheet's auto-filter as the sheet part holds it: autoFilter, its filter columns and their criteria
// (read in sheet_filters_read.cpp).
#include "engine/xlsx/filter_names.h"
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace bound {

// Walks the columns of the auto-filter's range in order and writes a filterColumn for those the
// sheet holds settings for, or for every column when the sheet's buttons are hidden. A column's
// criteria go out as a single kind of element, filled through the binding tables. The sort state
// closes the autoFilter.
void write_filter_field(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&) { out.int_attr(b.name, c.field); }

void write_top10_items(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&) {
  out.int_attr(b.name, c.top10_items);
}

// The name table is indexed directly, so dynamic must not be negative; write_filter_column checks
// that before it opens dynamicFilter.
void write_dynamic_type(XmlWriter& out, const BoundSpec& b, const FilterColumn& c, const NoContext&) {
  out.attr(b.name, kDynamicFilterNames[c.dynamic]);
}

}  // namespace bound

namespace {

void write_filter_column(XmlWriter& out, const Worksheet& ws, const FilterColumn& c) {
  const auto item = [&] { return sheet_item(ws, "a filter criterion of the auto-filter"); };
  out.start("filterColumn");
  // Changed in a copy, since the sheet's hidden buttons are stated on each column in the file but
  // not in the model's column.
  FilterColumn shown = c;
  shown.hidden_button = !ws.auto_filter_buttons() || c.hidden_button;
  write_bound(out, kFilterColumnBinding, shown);
  if (c.empty()) {
    // Its button's state alone.
    out.end();
    return;
  }
  // The first kind that applies wins: with a top10_items of 10, a list of values in the same
  // column is not written.
  if (c.top10_items > 0) {
    out.start("top10");
    write_bound(out, kTop10Binding, c);
  } else if (c.dynamic >= 0) {
    out.start("dynamicFilter");
    write_bound(out, kDynamicFilterBinding, c);
  } else if (!c.custom.empty()) {
    out.start("customFilters");
    write_bound(out, kCustomFiltersBinding, c);
    for (const FilterCriterion& k : c.custom) {
      const FileComparison f = file_comparison(k);
      CustomFilterTexts texts;
      // Equal is what a customFilter without an operator means, so op stays unset for it.
      for (const auto& [op, name] : kComparisonNames)
        if (op == f.op && op != FilterOperator::Equal) texts.op = name;
      texts.val = f.value;
      out.start("customFilter");
      naming(item, [&] { write_bound(out, kCustomFilterBinding, texts); });
      out.end();
    }
  } else {
    out.start("filters");
    write_bound(out, kFiltersBinding, c);
    for (const std::string& v : c.values) {
      out.start("filter");
      naming(item, [&] { write_bound(out, kFilterBinding, FilterTexts{v}); });
      out.end();
    }
    // Each part down to the one the grouping names.
    for (const FilterDateGroup& d : c.dates) {
      const int32_t parts[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
      DateGroupTexts texts;
      // With a depth of 2, only year and month are written, and the day and time parts stay out.
      for (int32_t i = 0; i < date_grouping_depth(d.grouping); ++i) texts.*kDateGroupTexts[i] = std::to_string(parts[i]);
      texts.grouping = kDateGroupingNames[int32_t(d.grouping)];
      out.start("dateGroupItem");
      write_bound(out, kDateGroupItemBinding, texts);
      out.end();
    }
  }
  out.end().end();
}

}  // namespace

void write_auto_filter(XmlWriter& out, const Worksheet& ws) {
  const std::optional<Area>& range = ws.auto_filter();
  if (!range) return;
  out.start(kAutoFilterElement);
  write_bound(out, kAutoFilterBinding, AutoFilterTexts{area_name(*range)});
  // Hidden buttons are a column's setting in files: then every column of the range is written.
  size_t next = 0;
  const std::vector<FilterColumn>& columns = ws.filter_columns();
  // One forward pass over both sequences, which relies on the columns being sorted by field. For a
  // range of 4 columns with a filter on field 2, shown buttons give one filterColumn, hidden ones
  // give four.
  for (int32_t field = 0; field < range->column_count(); ++field) {
    while (next < columns.size() && columns[next].field < field) ++next;
    if (next < columns.size() && columns[next].field == field)
      write_filter_column(out, ws, columns[next]);
    else if (!ws.auto_filter_buttons()) {
      // put_auto_filter takes the buttons as hidden only if as many columns hide theirs as the
      // range has, so a skipped column would bring them back.
      FilterColumn hidden;
      hidden.field = field, hidden.hidden_button = true;
      out.start("filterColumn");
      write_bound(out, kFilterColumnBinding, hidden);
      out.end();
    }
  }
  write_sort_state(out, ws, ws.filter_sort_state());
  out.end();
}

}  // namespace engine::files::xlsx
