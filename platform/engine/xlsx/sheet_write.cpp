// A sheet part of the XLSX writer: its elements in the schema's order (CT_Worksheet), in one pass.
// This file writes the elements of no other file (dimension, legacyDrawing, picture; sheetProtection
// and protectedRanges by settings_parts.cpp); the properties, the view, the columns, the cells, the
// links, the filters, the rules, the page setup and the sorts and breaks have files of their own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/number_format.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_bindings.h"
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

namespace {

void write_dimension(XmlWriter& out, const Worksheet& ws) {
  Area used;
  out.start("dimension").attr(kDimensionRef, ws.used_area(used) ? area_name(used) : std::string("A1")).end();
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
