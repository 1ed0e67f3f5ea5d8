// A sheet's columns as the sheet part holds them (cols; read in sheet_columns_read.cpp).
#include "engine/number_format.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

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

}  // namespace engine::files::xlsx
