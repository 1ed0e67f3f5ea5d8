#include "engine/blank_lines.h"

#include <utility>
#include <vector>

#include "engine/workbook.h"

namespace engine {

void delete_blank_lines(Worksheet& sheet, bool rows) {
  Area used;
  if (!sheet.used_area(used)) return;
  const int32_t last = rows ? used.last_row : used.last_column;
  std::vector<bool> data(static_cast<size_t>(last) + 1, false);
  sheet.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t row, int32_t column, const Cell& cell) {
    if (cell.has_formula() || cell.value.type() != CellType::Empty) data[static_cast<size_t>(rows ? row : column)] = true;
  });
  // Runs (first, count) from the last to the first, so that each delete leaves the runs before it in place.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t i = last; i >= 0;) {
    if (data[static_cast<size_t>(i)]) {
      --i;
      continue;
    }
    const int32_t end = i;
    while (i >= 0 && !data[static_cast<size_t>(i)]) --i;
    runs.emplace_back(i + 1, end - i);
  }
  sheet.delete_lines(rows ? formula::Axis::Rows : formula::Axis::Columns, runs);  // all or none
}

}  // namespace engine
