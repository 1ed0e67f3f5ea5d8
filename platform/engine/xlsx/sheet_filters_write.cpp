// A sheet's auto-filter as the sheet part holds it: autoFilter, its filter columns and their criteria
// (read in sheet_filters_read.cpp).
#include "engine/xlsx/filter_names.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace {

void write_filter_column(XmlWriter& out, const Worksheet& ws, const FilterColumn& c) {
  const auto item = [&] { return sheet_item(ws, "a filter criterion of the auto-filter"); };
  out.start("filterColumn").int_attr("colId", c.field);
  if (!ws.auto_filter_buttons() || c.hidden_button) out.attr("hiddenButton", "1");
  if (c.empty()) {
    // Its button's state alone.
    out.end();
    return;
  }
  if (c.top10_items > 0) {
    out.start("top10");
    if (!c.top10_top) out.attr("top", "0");
    if (c.top10_percent) out.attr("percent", "1");
    out.int_attr("val", c.top10_items);
  } else if (c.dynamic >= 0) {
    out.start("dynamicFilter").attr("type", kDynamicFilterNames[c.dynamic]);
  } else if (!c.custom.empty()) {
    out.start("customFilters");
    if (c.custom_and) out.attr("and", "1");
    for (const FilterCriterion& k : c.custom) {
      const FileComparison f = file_comparison(k);
      out.start("customFilter");
      for (const auto& [op, name] : kComparisonNames)
        if (op == f.op && op != FilterOperator::Equal) out.attr("operator", name);
      naming(item, [&] { out.xattr("val", f.value, ""); });
      out.end();
    }
  } else {
    out.start("filters");
    if (c.blanks) out.attr("blank", "1");
    for (const std::string& v : c.values) {
      out.start("filter");
      naming(item, [&] { out.xattr("val", v, ""); });
      out.end();
    }
    // Each part down to the one the grouping names.
    for (const FilterDateGroup& d : c.dates) {
      const int32_t parts[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
      out.start("dateGroupItem");
      for (int32_t i = 0; i < date_grouping_depth(d.grouping); ++i) out.int_attr(kDateGroupParts[i], parts[i]);
      out.attr("dateTimeGrouping", kDateGroupingNames[int32_t(d.grouping)]).end();
    }
  }
  out.end().end();
}

}  // namespace

void write_auto_filter(XmlWriter& out, const Worksheet& ws) {
  const std::optional<Area>& range = ws.auto_filter();
  if (!range) return;
  out.start("autoFilter").attr("ref", area_name(*range));
  // Hidden buttons are a column's setting in files: then every column of the range is written.
  size_t next = 0;
  const std::vector<FilterColumn>& columns = ws.filter_columns();
  for (int32_t field = 0; field < range->column_count(); ++field) {
    while (next < columns.size() && columns[next].field < field) ++next;
    if (next < columns.size() && columns[next].field == field)
      write_filter_column(out, ws, columns[next]);
    else if (!ws.auto_filter_buttons())
      out.start("filterColumn").int_attr("colId", field).attr("hiddenButton", "1").end();
  }
  write_sort_state(out, ws, ws.filter_sort_state());
  out.end();
}

}  // namespace engine::files::xlsx
