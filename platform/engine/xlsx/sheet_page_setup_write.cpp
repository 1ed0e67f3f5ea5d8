// A sheet's auto-filter and page setup as the sheet part holds them: autoFilter, printOptions,
// pageMargins, pageSetup and headerFooter (sheetPr's fitToPage is with the sheet's properties).
#include <cctype>

#include "engine/xlsx/filter_names.h"
#include "engine/xlsx/settings_bindings.h"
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

void write_page_setup(XmlWriter& out, const Worksheet& ws, const PageSetup& p) {
  out.start("pageSetup");
  // The scale, the pages to fit and the first page number are written as held whether or not the
  // flag that makes them count is set (fitToPage, useFirstPageNumber).
  write_bound(out, kPageSetupBinding, p, bound::OfSheet{ws.name()});
  out.end();
}

void write_header_footer(XmlWriter& out, const Worksheet& ws, const PageSetup& p) {
  static constexpr const char* kNames[] = {"the header", "the footer", "the even page header",
                                           "the even page footer", "the first page header", "the first page footer"};
  bool any = bound_set(kHeaderFooterBinding, p);
  for (const auto& [name, text] : kHeaderFooterScripts) any = any || !(p.*text).empty();
  if (!any) return;
  out.start("headerFooter");
  write_bound(out, kHeaderFooterBinding, p);
  for (size_t i = 0; i < std::size(kHeaderFooterScripts); ++i) {
    const std::string& text = p.*kHeaderFooterScripts[i].second;
    if (text.empty()) continue;
    const std::string script = without_header_footer_pictures(text);
    const auto item = [&] { return sheet_item(ws, kNames[i]); };
    check_length(item, script, kMaxHeaderFooterLength);
    naming(item, [&] { out.element(kHeaderFooterScripts[i].first, script, Text::Escaped, ""); });
  }
  out.end();
}

}  // namespace

namespace bound {

// A paper without a code (0) is written as none.
void write_paper_size(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (const int32_t code = paper_code_of(p.paper_size); code > 0 && !at_declared_default(b, code)) out.int_attr(b.name, code);
}

namespace {

void write_paper_measure(XmlWriter& out, const BoundSpec& b, const std::string& text, const OfSheet& sheet) {
  if (text.empty()) return;
  if (!is_paper_measure(text))
    throw_argument("The paper " + std::string(b.name.substr(5)) + " of sheet '" + std::string(sheet.sheet) + "' is \"" + text +
                   "\", which is no size like \"210mm\" or \"8.5in\"");
  out.attr(b.name, text);
}

}  // namespace

void write_paper_height(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet) {
  write_paper_measure(out, b, p.paper_height, sheet);
}

void write_paper_width(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet) {
  write_paper_measure(out, b, p.paper_width, sheet);
}

// Written while the page numbers are not automatic.
void write_first_page_number(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (!p.auto_first_page_number || !at_declared_default(b, p.first_page_number)) out.int_attr(b.name, p.first_page_number);
}

void write_orientation(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (!p.orientation_unstated) out.attr(b.name, p.printer_orientation ? "default" : p.landscape ? "landscape"
                                                                                                : "portrait");
}

void write_horizontal_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (p.print_quality > 0) out.int_attr(b.name, p.print_quality);
}

// The vertical resolution as the horizontal one where it is the same.
void write_vertical_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (p.vertical_quality > 0 || p.print_quality > 0) out.int_attr(b.name, p.vertical_quality > 0 ? p.vertical_quality : p.print_quality);
}

}  // namespace bound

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

void write_print_settings(XmlWriter& out, const Worksheet& ws) {
  const PageSetup& p = ws.page_setup();
  const bool setup = !p.is_default();
  if (bound_set(kPrintOptionsBinding, p)) {
    out.start("printOptions");
    write_bound(out, kPrintOptionsBinding, p);
    out.end();
  }
  // A sheet that holds no margins writes the defaults, unless it was read from a file without any.
  if (p.margins || p.write_default_margins) {
    out.start("pageMargins");
    write_bound(out, kPageMarginsBinding, p.margins ? *p.margins : PageMargins());
    out.end();
  }
  if (setup) write_page_setup(out, ws, p);
  write_header_footer(out, ws, p);
}

}  // namespace engine::files::xlsx
