// A sheet's cell watches (cell_watches.h).
#include "engine/cell_watches.h"

#include <atomic>
#include <set>

namespace engine {

uint64_t CellWatches::next_key() {
  static std::atomic<uint64_t> last{0};
  // Counts up from 1 across the whole process, so 0, a CellWatch's default key, is not handed out;
  // the atomic keeps keys distinct between threads.
  return ++last;
}

size_t CellWatches::add(CellPos cell) {
  check_cell(cell.row, cell.column);
  // An empty place equals no cell, so add never fills one.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].cell == cell) return i;
  items_.push_back({next_key(), cell});
  return items_.size() - 1;
}

uint64_t CellWatches::insert(size_t place, std::optional<CellPos> cell) {
  if (cell) check_cell(cell->row, cell->column);
  const uint64_t key = next_key();
  items_.insert(items_.begin() + std::ptrdiff_t(place), CellWatch{key, cell});
  return key;
}

uint64_t CellWatches::set(size_t place, std::optional<CellPos> cell) {
  if (cell) check_cell(cell->row, cell->column);
  // Takes a new key even for the same cell, so find gives npos for the old one.
  items_.at(place) = {next_key(), cell};
  return items_[place].key;
}

size_t CellWatches::find(uint64_t key) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].key == key) return i;
  return npos;
}

void CellWatches::move(uint64_t key, CellPos cell) {
  check_cell(cell.row, cell.column);
  const size_t at = find(key);
  // Two watches may come to share a cell here; cells() still lists it once.
  if (at != npos) items_[at].cell = cell;
}

void CellWatches::follow(const SheetShift& shift) {
  shift.follow(items_, [](CellWatch& w) -> std::optional<CellPos>& { return w.cell; });
}

void CellWatches::follow_move(const Area& from, int32_t rows, int32_t columns) {
  // Tested once per watch, against its old cell, so an overlapping destination cannot move it
  // twice: with rows 0 to 4 moved by 2, row 1 ends at 3.
  for (CellWatch& w : items_)
    if (w.cell && from.contains(w.cell->row, w.cell->column)) w.cell = CellPos{w.cell->row + rows, w.cell->column + columns};
}

CellWatches CellWatches::copy() const {
  CellWatches c;
  c.items_.reserve(items_.size());
  // Empty places and repeated cells are kept, unlike in cells().
  for (const CellWatch& w : items_) c.items_.push_back({next_key(), w.cell});
  return c;
}

std::vector<CellPos> CellWatches::cells() const {
  std::vector<CellPos> out;
  std::set<CellPos> seen;
  // The first mention sets the order: B2, empty, A1, B2 gives B2, A1.
  for (const CellWatch& w : items_)
    if (w.cell && seen.insert(*w.cell).second) out.push_back(*w.cell);
  return out;
}

CellWatches CellWatches::of(const std::vector<CellPos>& cells) {
  CellWatches c;
  std::set<CellPos> seen;
  for (const CellPos& p : cells)
    if (seen.insert(p).second) c.items_.push_back({next_key(), p});
  return c;
}

}  // namespace engine
