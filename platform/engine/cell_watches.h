// A sheet's cell watches, as files keep them (cellWatches): the cells watched, in the order they
// were added. A list made by hand may hold empty places, which files leave out. Each watch has a
// key no other watch has, so a view of one finds it however the list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/address.h"
#include "engine/sheet_shift.h"

namespace engine {

struct CellWatch {
  uint64_t key = 0;
  std::optional<CellPos> cell;  // none: an empty place
};

class CellWatches {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  const std::vector<CellWatch>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  // The place of the watch of a cell, adding one at the end when none watches it. Throws
  // EngineError for a cell outside the sheet.
  size_t add(CellPos cell);
  // Puts a watch (or an empty place) at a place, or in the place of one; its new key.
  uint64_t insert(size_t place, std::optional<CellPos> cell);
  uint64_t set(size_t place, std::optional<CellPos> cell);
  void remove_at(size_t place) { items_.erase(items_.begin() + std::ptrdiff_t(place)); }
  void clear() { items_.clear(); }
  // The place of the watch of a key; npos once it left the list.
  size_t find(uint64_t key) const;
  // Moves the watch of a key to another cell, keeping its place.
  void move(uint64_t key, CellPos cell);
  // Watches move with their cells; one whose cell is deleted leaves the list.
  void follow(const SheetShift& shift);
  // The watches of the cells of `from` follow them as they move by (rows, columns).
  void follow_move(const Area& from, int32_t rows, int32_t columns);
  // The same watches under keys of their own (a copied sheet's).
  CellWatches copy() const;
  // The cells watched, each once, in order (what a file keeps).
  std::vector<CellPos> cells() const;
  // A list of the cells, each once (what a file holds).
  static CellWatches of(const std::vector<CellPos>& cells);

 private:
  static uint64_t next_key();
  std::vector<CellWatch> items_;
};

}  // namespace engine
