// A sheet's columns as the sheet part holds them (cols), read into runs of equal settings; written
// in sheet_columns_write.cpp.
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

// A run of columns with settings; one of none says nothing. A style or a span that is no index or
// column refuses the part.
bool SheetItems::Scanner::read_column(sv n) {
  ColumnTexts col;
  read_bound_element(kColBinding, col, n);
  const auto name = [](std::optional<std::string> ColumnTexts::*text) { return bound_row(kColBinding, text).name; };
  const int level = col.outline_level ? integer_noted(*col.outline_level, 0, kMaxOutlineLevel, "the col",
                                                      name(&ColumnTexts::outline_level), &out_.corrected)
                                      : 0;
  bool collapsed = col.collapsed && truthy(*col.collapsed);
  size_t xf = col.style ? size_t(integer_or_refuse(*col.style, 0, INT64_MAX, part_, "style index")) : 0;
  double width = -1;
  if (const std::optional<std::string>& w = col.width) {
    // A width past the widest is the widest (as the engine's, without the cell's padding).
    if (!written_number(*w, width) || width < 0) width = -1;
    if (width < 0 || width > kMaxColumnWidth + 1)
      correct_number(n, name(&ColumnTexts::width), *w, "a number from 0 to " + number_to_text(kMaxColumnWidth + 1),
                     width < 0 ? "the default" : number_to_text(kMaxColumnWidth));
  }
  if ((level > 0 || collapsed || xf || col.hidden || width >= 0) && col.min && col.max) {
    // Spans past the last column were clamped to it before (screen.cpp).
    int lo = int(integer_or_refuse(*col.min, 1, kMaxColumn + 1, part_, "column number")) - 1;
    int hi = int(integer_or_refuse(*col.max, 1, kMaxColumn + 1, part_, "column number")) - 1;
    const int8_t hide = col.hidden ? int8_t(truthy(*col.hidden)) : int8_t(-1);
    out_.columns.update(std::max(0, lo), std::min(hi, int(kMaxColumn)), [&](SheetRecord::ColumnRead& c) {
      if (level > 0 || collapsed) c.level = level, c.collapsed = collapsed;
      if (xf) c.xf = xf;
      if (hide >= 0) c.hidden = hide;
      if (width >= 0) c.width = width;
    });
  }
  return true;
}

}  // namespace engine::files::xlsx
