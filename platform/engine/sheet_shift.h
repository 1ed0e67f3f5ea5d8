// Rows or columns inserted into a sheet or deleted from it, and how what names the sheet's cells
// follows them, as spreadsheet programs move it: what lies after the place moves, an insert inside
// an area widens it, a delete cuts it; an area that loses all its cells goes, and so does an item
// whose areas all go. An area spanning the whole axis (whole columns, for rows) stays as it is.
// A shift of a band (cells inserted or deleted in some columns only, shifting down or up; in some
// rows, shifting right or left) moves what lies wholly in the band as a shift of whole lines moves
// it, and leaves the rest, and the lines themselves (their sizes, the page breaks), as they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/address.h"
#include "engine/formula/references.h"

namespace engine {

struct SheetShift {
  formula::Axis axis = formula::Axis::Rows;
  int32_t at = 0;      // the first row (column) inserted or deleted
  int32_t count = 0;   // > 0: inserted before `at`; < 0: deleted from `at` on
  formula::Band band;  // the lines of the other axis that shift

  bool rows() const { return axis == formula::Axis::Rows; }
  int32_t max() const { return rows() ? kMaxRow : kMaxColumn; }
  int32_t cross_max() const { return rows() ? kMaxColumn : kMaxRow; }
  bool whole() const { return band.first <= 0 && band.last >= cross_max(); }
  // Whether the lines [lo, hi] of the other axis all shift.
  bool in_band(int32_t lo, int32_t hi) const { return band.holds(lo, hi); }
  bool in_band(const Area& a) const {
    return rows() ? in_band(a.first_column, a.last_column) : in_band(a.first_row, a.last_row);
  }
  bool in_band(const CellPos& p) const { return rows() ? in_band(p.column, p.column) : in_band(p.row, p.row); }

  // The lines [lo, hi] of the axis; false, leaving them as they were, when none of them is left
  // (deleted or pushed off). So with each of the others.
  bool interval(int32_t& lo, int32_t& hi) const {
    if (lo == 0 && hi == max()) return true;
    return formula::shift_interval(lo, hi, at, count, max());
  }
  // A line of the axis moves with a shift of whole lines only.
  bool move(int32_t& line) const { return !whole() || interval(line, line); }
  bool move(Area& a) const {
    if (!in_band(a)) return true;
    return rows() ? interval(a.first_row, a.last_row) : interval(a.first_column, a.last_column);
  }
  bool move(CellPos& p) const {
    if (!in_band(p)) return true;
    return interval(rows() ? p.row : p.column, rows() ? p.row : p.column);
  }
  // No cell stays no cell.
  bool move(std::optional<CellPos>& p) const { return !p || move(*p); }
  // Where the cell the shift leaves at `p` was before it (one it inserted: where it is).
  CellPos origin(CellPos p) const {
    if (!in_band(p)) return p;
    int32_t& along = rows() ? p.row : p.column;
    if (along >= at + std::max(count, 0)) along -= count;
    return p;
  }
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

  // What a band shift makes of an area as of the cells it covers (as what cells carry moves: a
  // validation, a hyperlink): the part in the band moves, the parts beside it stay; an area only
  // the band holds moves as move(Area) moves it. Appends the pieces kept to `out`.
  void split(const Area& a, std::vector<Area>& out) const {
    Area moved = a;
    const int32_t lo = rows() ? a.first_column : a.first_row, hi = rows() ? a.last_column : a.last_row;
    const int32_t along = rows() ? a.last_row : a.last_column;
    if (in_band(lo, hi) || hi < band.first || lo > band.last || along < at) {
      if (move(moved)) out.push_back(moved);
      return;
    }
    auto cross = [&](int32_t first, int32_t last) {
      Area piece = a;
      (rows() ? piece.first_column : piece.first_row) = first;
      (rows() ? piece.last_column : piece.last_row) = last;
      return piece;
    };
    if (lo < band.first) out.push_back(cross(lo, band.first - 1));
    Area inside = cross(std::max(lo, band.first), std::min(hi, band.last));
    if (move(inside)) out.push_back(inside);
    if (hi > band.last) out.push_back(cross(band.last + 1, hi));
  }
  bool split(std::vector<Area>& areas) const {
    return pieces_of(areas, [this](const Area& a, std::vector<Area>& out) { split(a, out); });
  }

  // What a band delete makes of an area that keeps its place as a reference does (a conditional
  // format's): one the deleted cells do not meet keeps it; from one they meet, they are taken out
  // as split takes them (the part in the band loses them and what follows in it moves up or left;
  // the parts beside the band stay). An area only the band holds moves as move(Area) moves it.
  // Appends the pieces kept to `out`.
  void cut(const Area& a, std::vector<Area>& out) const {
    Area moved = a;
    if (count >= 0 || in_band(a)) {
      if (move(moved)) out.push_back(moved);
      return;
    }
    const int32_t last = at - count - 1;
    const Area gone = rows() ? Area{at, band.first, last, band.last} : Area{band.first, at, band.last, last};
    if (!a.intersects(gone)) {
      out.push_back(a);
      return;
    }
    split(a, out);
  }
  bool cut(std::vector<Area>& areas) const {
    return pieces_of(areas, [this](const Area& a, std::vector<Area>& out) { cut(a, out); });
  }
  // Each area's pieces in its place; false when areas there were and no piece is left (the item goes).
  template <typename Pieces>
  static bool pieces_of(std::vector<Area>& areas, Pieces pieces) {
    if (areas.empty()) return true;
    std::vector<Area> kept;
    for (const Area& a : areas) pieces(a, kept);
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
