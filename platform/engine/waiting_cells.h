// The cells a sheet's store keeps waiting beside its blocks (cell_store.h): a cell written where it
// would make a block before its column's last one, or join two far from its end. The cells waiting
// lie in the order they came; their places are kept exactly, in bits of words of 64 rows
// (waiting_places.h), and a hash of a place is made only when a look needs the cell. In the first
// sixteen columns that have cells waiting, the words lie side by side and hold a bit for every cell
// of the column, in its blocks or waiting: a cell written where none is, before the column's last
// block, waits after one look at its word and no search of the blocks.
//
// The cells waiting go into the blocks together (`settle`), each column's blocks over their rows
// made again in one pass: in those sixteen columns each cell goes straight to its place in the new
// blocks, the rank of its row among the bits; in others the cells are ordered by a radix sort on
// their places first.
//
// What the cells waiting ask of the blocks is the store's type `Blocks`, a reference to it:
// - `Cell`, `Block` (a run of cells: `first`, the row of `cells[0]`, `end()`, `holds(row)`) and
//   `kBlockCells`, the most cells a block holds;
// - `of(column)`: the column's blocks by row, null when it has none; `holds(p)`: whether a cell
//   stands in the blocks at p;
// - `moving(block)`: the cells of a block of `of` are about to move;
// - `replace(column, lo, hi, made, formulas)`: the column's blocks [lo, hi) (none where the column
//   has no cells) give way to `made`, where `formulas` tells whether a cell of them holds one;
// - `took(block, cell)`: a cell is put into a block; `packed(rows, cells, formulas)`: blocks of
//   the cells given in row order, moved from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/keyed_hash.h"
#include "engine/waiting_places.h"

namespace engine {

template <typename Blocks>
class WaitingCells {
  using CellT = typename Blocks::Cell;
  using Block = typename Blocks::Block;
  static constexpr int32_t kBlockCells = Blocks::kBlockCells;

 public:
  // The most cells of an area looked for one by one among those waiting.
  static constexpr size_t kFewCells = 256;

  bool empty() const { return cells_.empty(); }
  void clear() {
    cells_.clear();
    index_.clear();
    indexed_ = 0;
    places_.clear();
  }

  // Whether a cell made at p waits without a look into the blocks: cells of its column wait, none
  // is at p, and p comes before the column's last block.
  bool waits_at_once(CellPos p) const { return !cells_.empty() && places_.waits_at_once(p); }
  // A look at p is coming: what it reads first is asked for ahead.
  void prefetch(CellPos p) const {
    if (!cells_.empty()) places_.prefetch(p);
  }

  // A cell waits at p, where none stands or waits: its place is noted, and it is found by its place
  // only when a look for it needs it, so that cells written once in any order are never hashed one
  // by one.
  CellT& add(CellPos p, CellT&& cell, Blocks blocks) {
    if (cells_.size() + 1 == kMostWaiting) settle(blocks);  // a slot fits in its word
    if (auto* d = places_.add(p)) note_blocks(*d, blocks);
    cells_.push_back({p, std::move(cell)});
    return cells_.back().cell;
  }

  // The cell waiting at p; null where none does. (Where none waits, no call: the store asks each
  // time it misses a cell.)
  CellT* find(CellPos p) const { return cells_.empty() ? nullptr : look(p); }
  // Removes the cell waiting at p; false where none does.
  bool erase(CellPos p) { return !cells_.empty() && take(p); }

  // While cells wait, a cell came into the blocks at p, its column's last block beginning at row
  // `tail` now, or left them: the words of the column, where they lie side by side, follow.
  void entered(CellPos p, int32_t tail) {
    places_.mark(p, true);
    if (auto* d = places_.dense(p.column)) d->tail = tail;
  }
  void left(CellPos p) { places_.mark(p, false); }
  // Cells of a column came into or left its blocks over the rows (a few rows: an edit of many
  // settles the cells first).
  void rows_changed(int32_t column, int32_t first_row, int32_t last_row, Blocks blocks) {
    if (cells_.empty() || !places_.dense(column)) return;
    for (int32_t r = first_row; r <= last_row; ++r) places_.mark({r, column}, blocks.holds({r, column}));
  }

  // Whether a cell of the area may wait: a few cells are looked for one by one, so that the cells
  // of a row or a column written in any order do not make the others settle.
  bool may_wait_in(const Area& a, Blocks blocks) const {
    if (cells_.empty()) return false;
    if (a.cell_count() > int64_t(kFewCells)) return true;
    for (int32_t r = a.first_row; r <= a.last_row; ++r)
      for (int32_t c = a.first_column; c <= a.last_column; ++c)
        if (places_.contains({r, c}) && !blocks.holds({r, c}) && look({r, c}) != nullptr) return true;
    return false;
  }

  // The cells waiting go into the blocks: each column's blocks over the rows they take, or that
  // they join, are made again.
  void settle(Blocks blocks) {
    // The cells of columns whose places lie side by side go to their places in new blocks, in the
    // order they came (each place asked for well before its cell is moved); the others by their
    // words in a radix sort on the places.
    std::vector<Placing> placing = placings(blocks);
    auto placing_at = [&](int32_t column, size_t& last) -> Placing* {
      if (last < placing.size() && placing[last].column == column) return &placing[last];
      for (last = 0; last < placing.size(); ++last)
        if (placing[last].column == column) return &placing[last];
      return nullptr;
    };
    constexpr size_t kAhead = 16;
    std::vector<uint64_t> live;
    size_t last = 0, last_ahead = 0;
    auto ahead = cells_.begin();
    for (size_t i = 0; i < kAhead && ahead != cells_.end(); ++i) ++ahead;
    size_t i = 0;
    for (auto it = cells_.begin(); it != cells_.end(); ++it, ++i) {
      if (ahead != cells_.end()) {
        if (ahead->at.row >= 0)
          if (Placing* q = placing_at(ahead->at.column, last_ahead))
            if (const CellT* c = q->spot(ahead->at.row)) __builtin_prefetch(c, 1);
        ++ahead;
      }
      const CellPos p = it->at;
      if (p.row < 0) continue;
      // A cell with no place in its column's placing stays: the column is sorted (below).
      if (Placing* q = placing_at(p.column, last))
        q->put(p.row, std::move(it->cell));
      else
        live.push_back(live_word(p, i));
    }
    // A column whose words disagree with its cells is settled by the sort, as the others are.
    for (size_t k = 0; k < placing.size();)
      if (placing[k].whole()) {
        ++k;
      } else {
        unplace(placing[k], live, blocks);
        placing.erase(placing.begin() + std::ptrdiff_t(k));
      }
    sort_places(live);
    std::vector<int32_t> rows;
    std::vector<CellT*> cells;
    for (size_t k = 0; k < live.size();) {
      const int32_t column = column_of(live[k]);
      size_t end = k;
      while (end < live.size() && column_of(live[end]) == column) ++end;
      const int32_t top = row_of(live[k]), bottom = row_of(live[end - 1]);
      std::vector<Block>* bs = blocks.of(column);
      // The blocks [lo, hi) that the cells fall between or join.
      size_t lo = 0, hi = 0;
      if (bs) {
        lo = size_t(std::lower_bound(bs->begin(), bs->end(), top, [](const Block& b, int32_t r) { return b.end() < r; }) -
                    bs->begin());
        hi = lo;
        while (hi < bs->size() && (*bs)[hi].first <= bottom + 1) ++hi;
      }
      rows.clear();
      cells.clear();
      for (size_t bi = lo; bi < hi; ++bi) {
        Block& b = (*bs)[bi];
        blocks.moving(b);
        for (size_t i = 0; i < b.cells.size(); ++i) {
          const int32_t row = b.first + int32_t(i);
          for (; k < end && row_of(live[k]) < row; ++k) {
            rows.push_back(row_of(live[k]));
            cells.push_back(cell_of(live[k]));
          }
          rows.push_back(row);
          cells.push_back(&b.cells[i]);
        }
      }
      for (; k < end; ++k) {
        rows.push_back(row_of(live[k]));
        cells.push_back(cell_of(live[k]));
      }
      bool formulas = false;
      std::vector<Block> made = Blocks::packed(rows, cells, formulas);
      blocks.replace(column, lo, hi, made, formulas);
    }
    for (Placing& q : placing) blocks.replace(q.column, q.lo, q.hi, q.made, q.formulas);
    clear();
  }

  // For tests only: the bit of place p in the words of a column whose cells wait is set or cleared.
  void mark_place_for_tests(CellPos p, bool present) { places_.mark(p, present); }

 private:
  // A cell waiting to go into the blocks (`at.row` -1: removed since).
  struct Waiting {
    CellPos at;
    CellT cell;
  };

  // Out of line, as take is: the store's hot paths stay small.
  __attribute__((noinline)) CellT* look(CellPos p) const {
    if (!places_.contains(p)) return nullptr;
    const long i = slot(p, hash_of(p));
    return i < 0 ? nullptr : const_cast<CellT*>(&cells_[size_t(i)].cell);
  }
  bool take(CellPos p) {
    if (!places_.contains(p)) return false;
    const uint64_t hash = hash_of(p);
    const long i = slot(p, hash);
    if (i < 0) return false;
    index_.erase(hash, size_t(i));
    places_.remove(p);
    cells_[size_t(i)].at.row = -1;
    cells_[size_t(i)].cell = CellT();
    return true;
  }

  static uint64_t hash_of(CellPos p) {
    char key[8];
    std::memcpy(key, &p.row, 4);
    std::memcpy(key + 4, &p.column, 4);
    return KeyedHash()(std::string_view(key, sizeof key));
  }
  // The places in cells_ of the cells that came since the last look are hashed.
  void index_cells() const {
    for (; indexed_ < cells_.size(); ++indexed_)
      if (cells_[indexed_].at.row >= 0) index_.insert(hash_of(cells_[indexed_].at), indexed_);
  }
  long slot(CellPos p, uint64_t hash) const {
    index_cells();
    return index_.find(hash, [&](size_t i) { return cells_[i].at == p; });
  }

  // A column's words that lie side by side from now take the rows of its blocks.
  static void note_blocks(WaitingPlaces::Dense& d, Blocks blocks) {
    const std::vector<Block>* bs = blocks.of(d.column);
    if (!bs) return;
    d.tail = bs->back().first;
    if (d.words.size() <= size_t(bs->back().end() - 1) / 64) d.words.resize(size_t(bs->back().end() - 1) / 64 + 1);
    for (const Block& b : *bs) d.set_rows(b.first, b.end());
  }

  // A cell waiting as a word: its column, its row and its slot in cells_, from the high bits down.
  static constexpr int kRowBits = 20, kSlotBits = 30, kDigitBits = 12;
  static_assert(kMaxRow < (1 << kRowBits) && kMaxColumn < (1 << (64 - kRowBits - kSlotBits)));
  static constexpr size_t kMostWaiting = size_t(1) << kSlotBits;
  static int32_t column_of(uint64_t w) { return int32_t(w >> (kSlotBits + kRowBits)); }
  static int32_t row_of(uint64_t w) { return int32_t(w >> kSlotBits & ((uint64_t(1) << kRowBits) - 1)); }
  static uint64_t live_word(CellPos p, size_t slot) {
    return (uint64_t(uint32_t(p.column)) << kRowBits | uint32_t(p.row)) << kSlotBits | slot;
  }
  CellT* cell_of(uint64_t w) { return &cells_[size_t(w & (kMostWaiting - 1))].cell; }

  // The words of cells waiting in the order of their places: a radix sort on the column and the
  // row (a few by a plain sort).
  static void sort_places(std::vector<uint64_t>& live) {
    if (live.size() < kFewCells) {
      std::sort(live.begin(), live.end());  // a few: the same order without the digits' tables
      return;
    }
    std::vector<uint64_t> spare(live.size());
    constexpr uint64_t kDigit = (1 << kDigitBits) - 1;
    std::vector<size_t> at(kDigit + 2);
    for (int shift = kSlotBits; shift < 64; shift += kDigitBits) {
      std::fill(at.begin(), at.end(), 0);
      for (uint64_t w : live) ++at[(w >> shift & kDigit) + 1];
      if (at[(live[0] >> shift & kDigit) + 1] == live.size()) continue;  // one digit: in order already
      for (size_t d = 1; d < at.size(); ++d) at[d] += at[d - 1];
      for (uint64_t w : live) spare[at[w >> shift & kDigit]++] = w;
      live.swap(spare);
    }
  }

  // The cells waiting in a column whose places lie side by side, and the cells of the blocks they
  // fall between or join, go to new blocks over their rows: each row's place is its rank among
  // those rows, read from the words of the places (the rows of those blocks added to them).
  struct Placing {
    int32_t column;
    size_t lo = 0, hi = 0;  // the column's blocks made again
    size_t first_word = 0;  // the word of the first row
    std::vector<Block> made;
    // By word from first_word: the first block made that ends past the word's first row.
    std::vector<uint32_t> word_block;
    bool formulas = false;  // a cell put holds a formula
    size_t places = 0;      // the cells of the blocks made
    size_t filled = 0;      // the cells put
    bool strays = false;    // a cell came whose row is no place of the blocks made

    // The block made whose rows hold `row`; null where none does (the words disagree with the
    // cells): each step is checked against the bounds of what it reads.
    Block* block_of(int32_t row) {
      const size_t w = size_t(uint32_t(row) / 64) - first_word;
      if (w >= word_block.size()) return nullptr;
      size_t k = word_block[w];
      while (k < made.size() && made[k].end() <= row) ++k;
      return k < made.size() && made[k].holds(row) ? &made[k] : nullptr;
    }
    CellT* spot(int32_t row) {
      Block* b = block_of(row);
      return b ? &b->cells[size_t(row - b->first)] : nullptr;
    }
    // False, the cell left where it is, when the row is no place of the blocks made.
    bool put(int32_t row, CellT&& cell) {
      Block* b = block_of(row);
      if (!b) return !(strays = true);
      Blocks::took(*b, cell);
      formulas = formulas || cell.has_formula();
      ++filled;
      // The place holds a cell made empty, which owns nothing: the cell is built over it unread.
      ::new (static_cast<void*>(&b->cells[size_t(row - b->first)])) CellT(std::move(cell));
      return true;
    }
    // Whether every place made holds a cell that came and every cell that came found its place.
    bool whole() const { return !strays && filled == places; }
  };

  // The blocks of a column whose places lie side by side, made over the rows of its cells waiting
  // and of the blocks they touch, those blocks' cells put in (the cells waiting come after).
  static Placing placing_of(WaitingPlaces::Dense& d, Blocks blocks) {
    Placing q;
    q.column = d.column;
    std::vector<uint64_t>& words = d.words;
    int32_t first = d.top, last = d.bottom;
    std::vector<Block>* bs = blocks.of(d.column);
    if (bs) {
      const int32_t top = first, bottom = last;
      q.lo = size_t(std::lower_bound(bs->begin(), bs->end(), top, [](const Block& b, int32_t r) { return b.end() < r; }) -
                    bs->begin());
      q.hi = q.lo;
      while (q.hi < bs->size() && (*bs)[q.hi].first <= bottom + 1) ++q.hi;
      if (q.lo < q.hi) {
        first = std::min(first, (*bs)[q.lo].first);
        last = std::max(last, (*bs)[q.hi - 1].end() - 1);
      }
    }
    if (words.size() <= size_t(last) / 64) words.resize(size_t(last) / 64 + 1);
    // Where the words miss a cell of the blocks, nothing is made: the column settles by the sort.
    for (size_t bi = q.lo; bs && bi < q.hi; ++bi)
      if (!d.rows_set((*bs)[bi].first, (*bs)[bi].end())) return q;
    q.first_word = size_t(first) / 64;
    const size_t last_word = size_t(last) / 64;
    // Each run of rows a block, or blocks of a block's most cells.
    int32_t run = -1, run_end = -1;
    auto close = [&] {
      for (int32_t r = run; r < run_end; r += kBlockCells) {
        q.made.emplace_back();
        q.made.back().first = r;
        q.made.back().cells.resize(size_t(std::min(kBlockCells, run_end - r)));
        q.places += q.made.back().cells.size();
      }
    };
    for (size_t w = q.first_word; w <= last_word; ++w) {
      // The words hold the column's other blocks too: the rows outside [first, last] are not taken.
      uint64_t bits = words[w];
      if (w == q.first_word) bits &= ~uint64_t(0) << (first % 64);
      if (w == last_word) bits &= ~uint64_t(0) >> (63 - last % 64);
      while (bits != 0) {
        const int s = __builtin_ctzll(bits);
        const uint64_t rest = ~(bits >> s);
        const int n = rest == 0 ? 64 : __builtin_ctzll(rest);
        const int32_t start = int32_t(w * 64) + s;
        if (start != run_end) {
          close();
          run = start;
        }
        run_end = start + n;
        bits = s + n >= 64 ? 0 : bits & (~uint64_t(0) << (s + n));
      }
    }
    close();
    if (q.made.empty()) return q;  // the cells that waited were removed
    q.word_block.resize(last_word - q.first_word + 1);
    size_t k = 0;
    for (size_t w = q.first_word; w <= last_word; ++w) {
      while (k + 1 < q.made.size() && q.made[k].end() <= int32_t(w * 64)) ++k;
      q.word_block[w - q.first_word] = uint32_t(k);
    }
    if (bs)
      for (size_t bi = q.lo; bi < q.hi; ++bi) {
        Block& b = (*bs)[bi];
        blocks.moving(b);
        for (size_t i = 0; i < b.cells.size(); ++i) q.put(b.first + int32_t(i), std::move(b.cells[i]));
      }
    return q;
  }

  // The placings of the columns whose places lie side by side and hold a cell waiting.
  std::vector<Placing> placings(Blocks blocks) {
    std::vector<Placing> out;
    for (auto& d : places_.dense_columns()) {
      Placing q = placing_of(d, blocks);
      if (!q.made.empty()) out.push_back(std::move(q));
    }
    return out;
  }

  // A placing whose words disagree with the cells: each cell put goes back where it stood or
  // waited (a place made for no cell is dropped), and the column's cells waiting join those sorted
  // by their places. An internal fault: the words are kept with every edit.
  void unplace(Placing& q, std::vector<uint64_t>& live, Blocks blocks) {
    if (std::vector<Block>* bs = q.lo < q.hi ? blocks.of(q.column) : nullptr)
      for (size_t bi = q.lo; bi < q.hi; ++bi) {
        Block& b = (*bs)[bi];
        for (size_t i = 0; i < b.cells.size(); ++i)
          if (CellT* c = q.spot(b.first + int32_t(i))) b.cells[i] = std::move(*c);
      }
    size_t i = 0;
    for (auto it = cells_.begin(); it != cells_.end(); ++it, ++i) {
      if (it->at.column != q.column || it->at.row < 0) continue;
      if (CellT* c = q.spot(it->at.row)) it->cell = std::move(*c);
      live.push_back(live_word(it->at, i));
    }
  }

  std::deque<Waiting> cells_;      // in the order they came
  WaitingPlaces places_;           // their places
  mutable HashedPositions index_;  // the slots in cells_ of [0, indexed_) by the hash of their places
  mutable size_t indexed_ = 0;
};

}  // namespace engine
