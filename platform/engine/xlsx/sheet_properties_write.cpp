// A sheet's properties as the sheet part holds them: sheetPr with its tabColor, outlinePr and
// pageSetUpPr, and sheetFormatPr (read in sheet_properties_read.cpp).
#include "engine/number_format.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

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

}  // namespace engine::files::xlsx
