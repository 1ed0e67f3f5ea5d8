// A sheet's columns as the sheet part holds them (cols; read in sheet_columns_read.cpp).
#include "engine/number_format.h"
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

// Each run of columns with equal settings becomes one col element, its texts gathered first and
// then written through the binding; a sheet without runs gets no cols element.
void write_columns(XmlWriter& out, SheetWriteContext& ctx) {
  const auto& columns = ctx.sheet.column_infos();
  if (columns.empty()) return;
  out.start("cols");
  for (const auto& [first, run] : columns) {
    const ColumnInfo& info = run.info;
    // A negative width means none of its own: the standard width is written, without the custom
    // width mark.
    const double width = info.width >= 0 ? info.width : ctx.sheet.standard_column_width();
    ColumnTexts col;
    // From 0 here, from 1 in the file: columns 0 to 2 give min 1, max 3.
    col.min = std::to_string(first + 1), col.max = std::to_string(run.last + 1);
    col.width = number_to_exact_text(file_column_width(width));
    if (info.style) col.style = std::to_string(ctx.xf_of(info.style));
    if (info.hidden) col.hidden = "1";
    if (info.width >= 0) col.custom_width = "1";
    if (info.outline_level) col.outline_level = std::to_string(info.outline_level);
    if (info.collapsed) col.collapsed = "1";
    out.start("col");
    write_bound(out, kColBinding, col);
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
