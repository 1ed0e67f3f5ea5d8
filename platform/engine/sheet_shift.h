// Rows or columns inserted into a sheet or deleted from it, and how what names the sheet's cells
// follows them, as spreadsheet programs move it: what lies after the place moves, an insert inside
// an area widens it, a delete cuts it; an area that loses all its cells goes, and so does an item
// whose areas all go. An area spanning the whole axis (whole columns, for rows) stays as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/address.h"
#include "engine/formula/references.h"

namespace engine {

struct SheetShift {
  formula::Axis axis = formula::Axis::Rows;
  int32_t at = 0;     // the first row (column) inserted or deleted
  int32_t count = 0;  // > 0: inserted before `at`; < 0: deleted from `at` on

  bool rows() const { return axis == formula::Axis::Rows; }
  int32_t max() const { return rows() ? kMaxRow : kMaxColumn; }

  // The lines [lo, hi] of the axis; false, leaving them as they were, when none of them is left
  // (deleted or pushed off). So with each of the others.
  bool interval(int32_t& lo, int32_t& hi) const {
    if (lo == 0 && hi == max()) return true;
    return formula::shift_interval(lo, hi, at, count, max());
  }
  bool move(int32_t& line) const { return interval(line, line); }
  bool move(Area& a) const { return rows() ? interval(a.first_row, a.last_row) : interval(a.first_column, a.last_column); }
  bool move(CellPos& p) const { return move(rows() ? p.row : p.column); }
  // The areas that keep cells; false, leaving the list as it was, when a list that had areas has
  // none left.
  bool move(std::vector<Area>& areas) const {
    if (areas.empty()) return true;
    std::vector<Area> kept = areas;
    follow(kept, [](Area& a) -> Area& { return a; });
    if (kept.empty()) return false;
    areas.swap(kept);
    return true;
  }

  // Moves each item of a list by what `place(item)` gives (a line, an area, a cell or a list of
  // areas); the items that lose all their cells go, the others keep their order.
  template <typename T, typename Place>
  void follow(std::vector<T>& items, Place&& place) const {
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!move(place(items[i]))) continue;
      if (kept != i) items[kept] = std::move(items[i]);
      ++kept;
    }
    items.erase(items.begin() + std::ptrdiff_t(kept), items.end());
  }
};

}  // namespace engine
