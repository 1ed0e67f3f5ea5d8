// A sheet's manual page breaks, as files keep them (rowBreaks, colBreaks): a horizontal break
// starts a page at a row, a vertical one at a column; each spans a run of the other axis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/address.h"
#include "engine/sheet_shift.h"

namespace engine {

struct PageBreak {
  int32_t index = 0;  // the first row (column) of the page the break starts, from 1
  int32_t start = 0;  // the first and last column (row) it spans
  int32_t end = 0;
  bool operator==(const PageBreak& o) const { return index == o.index && start == o.start && end == o.end; }
};

// The most manual breaks a sheet holds on each axis, as spreadsheet programs keep them.
constexpr size_t kMaxPageBreaks = 1026;

struct PageBreaks {
  std::vector<PageBreak> rows;     // horizontal breaks, by row
  std::vector<PageBreak> columns;  // vertical breaks, by column

  std::vector<PageBreak>& of(bool horizontal) { return horizontal ? rows : columns; }
  const std::vector<PageBreak>& of(bool horizontal) const { return horizontal ? rows : columns; }
  bool empty() const { return rows.empty() && columns.empty(); }
  // A break spanning the whole other axis.
  static PageBreak whole(bool horizontal, int32_t index) {
    return {index, 0, horizontal ? kMaxColumn : kMaxRow};
  }
  // Adds a break, kept in order of index; one at the index of another takes its place. Its place in
  // the list. Throws EngineError (nothing changes) for an index of 0 or past the axis, a span
  // outside the other axis or reversed, or a break past kMaxPageBreaks.
  size_t add(bool horizontal, const PageBreak& b);
  // Breaks move with their rows and columns; one whose line is deleted goes, and a span follows the
  // lines it spans.
  void follow(const SheetShift& shift);
};

}  // namespace engine
