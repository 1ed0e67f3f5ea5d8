// A sheet's columns as the sheet part holds them (cols), read into runs of equal settings; written
// in sheet_columns_write.cpp.
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

// A run of columns with settings; one of none says nothing. A style or a span that is no index or
// column refuses the part.
bool SheetItems::Scanner::read_column(sv n) {
  const std::string* level_text = attr(kOutlineLevel);
  const int level = level_text ? integer_noted(*level_text, 0, kMaxOutlineLevel, "the col", kOutlineLevel, &out_.corrected) : 0;
  bool collapsed = attr(kCollapsed) && truthy(*attr(kCollapsed));
  size_t xf = attr(kStyle) ? size_t(integer_or_refuse(*attr(kStyle), 0, INT64_MAX, part_, "style index")) : 0;
  const std::string* hidden = attr(kHidden);
  double width = -1;
  if (const std::string* w = attr("width")) {
    // A width past the widest is the widest (as the engine's, without the cell's padding).
    if (!written_number(*w, width) || width < 0) width = -1;
    if (width < 0 || width > kMaxColumnWidth + 1)
      correct_number(n, "width", *w, "a number from 0 to " + number_to_text(kMaxColumnWidth + 1),
                     width < 0 ? "the default" : number_to_text(kMaxColumnWidth));
  }
  if ((level > 0 || collapsed || xf || hidden || width >= 0) && attr(kMin) && attr(kMax)) {
    // Spans past the last column were clamped to it before (screen.cpp).
    int lo = int(integer_or_refuse(*attr(kMin), 1, kMaxColumn + 1, part_, "column number")) - 1;
    int hi = int(integer_or_refuse(*attr(kMax), 1, kMaxColumn + 1, part_, "column number")) - 1;
    const int8_t hide = hidden ? int8_t(truthy(*hidden)) : int8_t(-1);
    out_.columns.update(std::max(0, lo), std::min(hi, int(kMaxColumn)), [&](SheetExtras::ColumnRead& c) {
      if (level > 0 || collapsed) c.level = level, c.collapsed = collapsed;
      if (xf) c.xf = xf;
      if (hide >= 0) c.hidden = hide;
      if (width >= 0) c.width = width;
    });
  }
  return true;
}

}  // namespace engine::files::xlsx
