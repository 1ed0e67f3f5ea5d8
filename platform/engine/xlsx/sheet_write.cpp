// A sheet part of the XLSX writer: its elements in the schema's order (CT_Worksheet), in one pass.
// This file writes the settings before the cells (sheetPr, dimension, sheetFormatPr, cols) and the
// tail's elements of no other file (sheetProtection, protectedRanges, legacyDrawing, picture); the
// view, the cells, the links, the rules and the page setup have files of their own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/number_format.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

std::string sheet_item(const Worksheet& ws, std::string_view what) {
  std::string out(what);
  return out.append(" of sheet '").append(ws.name()).append("'");
}

std::string cell_item(const Worksheet& ws, std::string_view what, int32_t row, int32_t column) {
  std::string out(what);
  return out.append(" of cell ").append(cell_name(row, column)).append(" of sheet '").append(ws.name()).append("'");
}

std::string areas_text(const std::vector<Area>& areas) {
  std::string out;
  for (const Area& a : areas) {
    if (!out.empty()) out += ' ';
    out += area_name(a);
  }
  return out;
}

namespace bound {

void write_default_width(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (f.default_width >= 0) out.double_attr(b.name, f.default_width);
}

void write_row_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (!at_declared_default(b, f.row_levels)) out.int_attr(b.name, f.row_levels);
}

void write_column_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (!at_declared_default(b, f.column_levels)) out.int_attr(b.name, f.column_levels);
}

}  // namespace bound

namespace {

void write_properties(XmlWriter& out, const Worksheet& ws) {
  const bool tab = !ws.view().tab_color.is_automatic();
  const bool fit = ws.page_setup().fit_to_pages;
  const SheetProperties properties{ws.code_name_given(), ws.transition_evaluation(), ws.transition_entry(),
                                   ws.filter_mode(), ws.summary_row_below(), ws.summary_column_right()};
  const bool outline = bound_set(kOutlinePrBinding, properties);
  if (!tab && !fit && !outline && !bound_set(kSheetPrBinding, properties)) return;
  out.start("sheetPr");
  write_bound(out, kSheetPrBinding, properties, sheet_item(ws, "the code name"));
  if (tab) write_color(out, "tabColor", ws.view().tab_color);
  if (outline) {
    out.start("outlinePr");
    write_bound(out, kOutlinePrBinding, properties);
    out.end();
  }
  if (fit) {
    out.start("pageSetUpPr");
    write_bound(out, kPageSetUpPrBinding, ws.page_setup());
    out.end();
  }
  out.end();
}

void write_dimension(XmlWriter& out, const Worksheet& ws) {
  Area used;
  out.start("dimension").attr("ref", ws.used_area(used) ? area_name(used) : std::string("A1")).end();
}

void write_format(XmlWriter& out, const Worksheet& ws) {
  SheetFormat format;
  format.base_width = ws.base_column_width();
  // The base's own default width is not written, as Excel writes it: a program reads it from the
  // base in the digits of the book's normal font, whatever that font is.
  if (ws.standard_column_width() != std::min(default_width_of_base(ws.base_column_width()), kMaxColumnWidth))
    format.default_width = file_column_width(ws.standard_column_width());
  format.default_height = ws.standard_row_height();
  format.custom_height = !ws.standard_height_matched();
  format.zero_height = ws.rows_hidden_by_default();
  format.row_levels = ws.max_row_outline_level(), format.column_levels = ws.max_column_outline_level();
  out.start("sheetFormatPr");
  write_bound(out, kSheetFormatPrBinding, format);
  out.end();
}

// The columns with settings: a `<col>` for each run of equal ones.
void write_columns(XmlWriter& out, SheetWriteContext& ctx) {
  const auto& columns = ctx.sheet.column_infos();
  if (columns.empty()) return;
  out.start("cols");
  for (const auto& [first, run] : columns) {
    const ColumnInfo& info = run.info;
    const double width = info.width >= 0 ? info.width : ctx.sheet.standard_column_width();
    out.start("col").int_attr("min", first + 1).int_attr("max", run.last + 1).double_attr("width", file_column_width(width));
    if (info.style) out.int_attr("style", ctx.xf_of(info.style));
    if (info.hidden) out.attr("hidden", "1");
    if (info.width >= 0) out.attr("customWidth", "1");
    if (info.outline_level) out.int_attr("outlineLevel", info.outline_level);
    if (info.collapsed) out.attr("collapsed", "1");
    out.end();
  }
  out.end();
}

}  // namespace

void write_sheet_part(XmlWriter& out, SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
  out.declaration();
  out.start("worksheet").attr("xmlns", kSpreadsheetNs).attr("xmlns:r", kRelationshipsNs);
  if (!ws.unique_id().empty())
    out.attr("xmlns:mc", kMarkupCompatibilityNs).attr("mc:Ignorable", "xr").attr("xmlns:xr", kRevisionNs).attr("xr:uid", ws.unique_id());
  write_properties(out, ws);
  write_dimension(out, ws);
  write_views(out, ctx);
  write_format(out, ws);
  write_columns(out, ctx);
  check_hyperlinks(ws);
  write_sheet_data(out, ctx);
  write_sheet_protection(out, ws.protection());
  write_protected_ranges(out, ws);
  write_auto_filter(out, ws);
  write_sort_state(out, ws, ws.sort_state());
  write_merges(out, ws);
  write_conditional_formats(out, ctx);
  write_data_validations(out, ctx);
  write_hyperlinks(out, ctx);
  write_print_settings(out, ws);
  write_page_breaks(out, ws);
  write_cell_watches(out, ws);
  if (!ctx.legacy_drawing_rid.empty()) out.start("legacyDrawing").attr("r:id", ctx.legacy_drawing_rid).end();
  if (!ctx.picture_rid.empty()) out.start("picture").attr("r:id", ctx.picture_rid).end();
  out.end();
}

}  // namespace engine::files::xlsx
