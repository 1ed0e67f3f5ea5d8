// The stored cells of a sheet, by column: each column is a sorted run of blocks, each block the
// cells of consecutive rows in one array. A cell is found by a binary search over columns and over
// a column's blocks, then by its offset in the block; a place kept from the last search makes the
// next cell of a row or column constant work. A gap between cells costs nothing; an empty column
// is not kept. Iteration goes row by row (a merge of the columns) or column by column.
//
// Cells stay where they are while other cells come and go in their block's spare room. A cell
// moves in memory when its block grows past its room, when a cell before it in its block is
// added or removed, or when blocks split and join: `take_formula_moved()` tells whether a cell
// holding a formula moved since it was last asked, for holders of pointers to formula cells.
//
// Each block knows whether it may hold a formula cell, so that the formula cells are found without
// going through the others: cells that come into a block through the store are seen; a cell given
// a formula in place must be told with `note_formula`.
//
// A cell added where it would make a block before its column's last one, or join two blocks far
// from its end (cells written in any order but row order), waits beside the blocks
// (waiting_cells.h) until a walk or an edit of more than a few cells that may meet it, when the
// cells waiting go into the blocks together, each column's blocks over their rows made again in
// one pass. So no write moves the blocks after it, whatever the order, and a column written in
// shuffled order keeps few blocks to search until its cells settle. The store tells the cells
// waiting what comes into and leaves its blocks, and they ask it for the blocks they settle
// among through `Blocks`.
//
// A walk over the formula cells that is told what each one reaches (`Reach`: how far on its own
// sheet, which sheets) leaves it with the block, and a later walk passes over the blocks of whose
// reach it learns that nothing of them changes. A formula that comes into a block makes its reach
// unknown again.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/address.h"
#include "engine/waiting_cells.h"

namespace engine {

class Cell;

// Whether a cell's bytes copied to another place are the same cell there, the bytes left behind
// then written over unread, as a move and the end of the cell moved from would leave it: true of a
// trivially copyable cell, and of a cell type that says so (`static constexpr bool kMovesAsBytes`).
template <typename T, typename = void>
struct CellMovesAsBytes : std::is_trivially_copyable<T> {};
template <typename T>
struct CellMovesAsBytes<T, std::void_t<decltype(T::kMovesAsBytes)>> : std::bool_constant<T::kMovesAsBytes> {};

template <typename CellT>
class BasicCellStore {
 public:
  // The most cells a block holds: inserting into a block moves at most this many.
  static constexpr int32_t kBlockCells = 1024;

  // What formulas reach: the last row [0] and column [1] on their own sheet, the last that they
  // read on other sheets, and the other sheets they name, a bit per sheet (`sheet_bit`). Unknown:
  // all of every sheet.
  struct Reach {
    std::array<int32_t, 2> last{INT32_MAX, INT32_MAX};
    std::array<int32_t, 2> far{INT32_MAX, INT32_MAX};
    uint64_t sheets = ~uint64_t(0);

    static Reach none() { return {{-1, -1}, {-1, -1}, 0}; }
    static uint64_t sheet_bit(int id) { return uint64_t(1) << (uint32_t(id) % 64); }
    // Whether a shift of another sheet from line `at` of an axis (0: rows) may change them.
    bool reached_from(int sheet, size_t axis, int32_t at) const { return (sheets & sheet_bit(sheet)) != 0 && far[axis] >= at; }
    void add(const Reach& o) {
      for (size_t k = 0; k < 2; ++k) last[k] = std::max(last[k], o.last[k]), far[k] = std::max(far[k], o.far[k]);
      sheets |= o.sheets;
    }
  };

  size_t size() const { return size_; }
  // A look at p is coming (a handle to the cell was made): where cells wait, the word of their
  // places that tells whether one is at p is asked for ahead, so that the look (a write of a cell in
  // shuffled order, mostly) does not wait for it.
  void prefetch(CellPos p) const { waiting_.prefetch(p); }
  bool empty() const { return size_ == 0; }

  void clear() {
    columns_.clear();
    waiting_.clear();
    size_ = 0;
    finger_valid_ = false;
  }
  void swap(BasicCellStore& o) {
    settle();
    o.settle();
    columns_.swap(o.columns_);
    std::swap(size_, o.size_);
    std::swap(formula_moved_, o.formula_moved_);
    moved_untracked_ = o.moved_untracked_ = true;  // the pointers of both are taken again
    moved_rows_.clear();
    o.moved_rows_.clear();
    finger_valid_ = o.finger_valid_ = false;
  }

  // The cells waiting go into the blocks: each column's blocks over the rows they take, or that
  // they join, are made again. A walk or an edit of many cells sees the blocks alone; a holder of
  // pointers to cells settles the store before it takes them (and asks take_formula_moved).
  void settle() const {
    if (!waiting_.empty()) const_cast<BasicCellStore&>(*this).waiting_.settle(blocks());
  }

  // Whether a cell holding a formula moved in memory since the last call. `rows`, where given,
  // takes where they stood, as (column, first row, last row) with column -1 for every column; it
  // is left empty when the store did not keep track (a holder takes its pointers again then).
  using MovedRows = std::array<int32_t, 3>;
  bool take_formula_moved(std::vector<MovedRows>* rows = nullptr) {
    bool m = formula_moved_;
    formula_moved_ = false;
    if (rows) {
      rows->clear();
      if (m && !moved_untracked_) rows->swap(moved_rows_);
    }
    moved_rows_.clear();
    moved_untracked_ = false;
    return m;
  }

  const CellT* find(CellPos p) const {
    const Spot s = locate(p);
    if (!s.found) return waiting_.find(p);
    return &columns_[s.column].blocks[s.block].cells[size_t(p.row - columns_[s.column].blocks[s.block].first)];
  }
  CellT* find(CellPos p) { return const_cast<CellT*>(static_cast<const BasicCellStore&>(*this).find(p)); }

  // The cell at p; made as CellT(args...) when missing (`made` tells which).
  template <typename... Args>
  CellT& emplace(CellPos p, bool& made, Args&&... args) {
    // Where cells of the column wait and none is at p, before its last block, the cell waits
    // without a look into the blocks.
    if (waiting_.waits_at_once(p)) {
      made = true;
      return wait(p, CellT(std::forward<Args>(args)...));
    }
    Spot s = locate(p);
    made = !s.found;
    if (s.found) return columns_[s.column].blocks[s.block].cells[size_t(p.row - columns_[s.column].blocks[s.block].first)];
    if (CellT* c = waiting_.find(p)) {
      made = false;
      return *c;
    }
    if (!s.column_exists) columns_.insert(columns_.begin() + std::ptrdiff_t(s.column), Column{p.column, {}, 0});
    Column& col = columns_[s.column];
    // s.block: the first block after the row.
    const size_t next = s.block;
    Block* before = next > 0 ? &col.blocks[next - 1] : nullptr;
    Block* after = next < col.blocks.size() ? &col.blocks[next] : nullptr;
    // A block made before the column's last one, or two joined far from its end, would move the
    // blocks after it and leave the column more blocks to search: the cell waits.
    const bool appends = before && before->end() == p.row && before->cells.size() < size_t(kBlockCells);
    const bool joins = appends && after && after->first == p.row + 1 &&
                       before->cells.size() + after->cells.size() + 1 <= size_t(kBlockCells);
    const bool prepends = !appends && after && after->first == p.row + 1 && after->cells.size() < size_t(kBlockCells);
    if ((joins && col.blocks.size() - next > kNearEnd) || (!appends && !prepends && after))
      return wait(p, CellT(std::forward<Args>(args)...));
    size_t at;
    int32_t offset;
    if (before && before->end() == p.row && before->cells.size() < size_t(kBlockCells)) {
      if (before->cells.size() == before->cells.capacity()) {
        // Grown by doubling, never past a block's most cells.
        note_moved(*before, 0);
        before->cells.reserve(std::min(2 * before->cells.size(), size_t(kBlockCells)));
      }
      before->cells.emplace_back(std::forward<Args>(args)...);
      took(*before, before->cells.back());
      at = next - 1;
      offset = p.row - before->first;
      if (after && after->first == p.row + 1 && before->cells.size() + after->cells.size() <= size_t(kBlockCells)) {
        // The cell closes the gap between two blocks: they become one.
        join_next(col.blocks, next - 1);
      }
    } else if (after && after->first == p.row + 1 && after->cells.size() < size_t(kBlockCells)) {
      note_moved(*after, 0);
      after->cells.emplace(after->cells.begin(), std::forward<Args>(args)...);
      took(*after, after->cells.front());
      after->first = p.row;
      at = next;
      offset = 0;
    } else {
      Block b;
      b.first = p.row;
      b.cells.reserve(1);
      b.cells.emplace_back(std::forward<Args>(args)...);
      took(b, b.cells.back());
      col.blocks.insert(col.blocks.begin() + std::ptrdiff_t(next), std::move(b));
      at = next;
      offset = 0;
    }
    ++size_;
    col.formulas = col.formulas || col.blocks[at].formulas;
    set_finger(s.column, at);
    if (!waiting_.empty()) waiting_.entered(p, col.blocks.back().first);
    return col.blocks[at].cells[size_t(offset)];
  }

  // Removes the cell at p; false if there is none.
  bool erase(CellPos p) {
    const Spot s = locate(p);
    if (!s.found) {
      if (!waiting_.erase(p)) return false;
      --size_;
      return true;
    }
    Column& col = columns_[s.column];
    Block& b = col.blocks[s.block];
    const size_t offset = size_t(p.row - b.first);
    if (offset + 1 == b.cells.size()) {
      b.cells.pop_back();
    } else if (offset == 0) {
      note_moved(b, 1);
      b.cells.erase(b.cells.begin());
      ++b.first;
    } else {
      // A cell inside a block: the cells after it become a block of their own.
      Block tail = cut_tail(b, p.row + 1);
      b.cells.pop_back();
      col.blocks.insert(col.blocks.begin() + std::ptrdiff_t(s.block) + 1, std::move(tail));
    }
    drop_empty(s.column, s.block);
    --size_;
    finger_valid_ = false;
    if (!waiting_.empty()) waiting_.left(p);
    return true;
  }

  // Puts rows [first_row, last_row] of a column, top to bottom, in one pass over its blocks. The
  // policy answers for each row: `stays(row, cell)` whether the stored cell there is kept (false:
  // it is removed), `makes(row)` whether a missing cell is made; `put(row, cell)` puts into a cell
  // kept and `make(row)` gives a cell made. Cells are put in place when none comes or goes, and
  // made cells are appended in place when none is stored in the rows; otherwise the blocks over the
  // rows are made again.
  template <typename Policy>
  void put_rows(int32_t column, int32_t first_row, int32_t last_row, Policy& policy) {
    settle_over(Area{first_row, column, last_row, column});
    const size_t ci = first_column_at(column);
    if (ci == columns_.size() || columns_[ci].index != column) {
      std::vector<Block> made;
      Packer pack(*this, made, nullptr, last_row);
      for (int32_t row = first_row; row <= last_row; ++row)
        if (policy.makes(row)) pack.add(row, policy.make(row));
      if (made.empty()) return;
      columns_.insert(columns_.begin() + std::ptrdiff_t(ci), Column{column, std::move(made), 0, pack.formulas()});
      finger_valid_ = false;
      waiting_.rows_changed(column, first_row, last_row, blocks());
      return;
    }
    std::vector<Block>& bs = columns_[ci].blocks;
    // The blocks holding cells of the rows: [lo, hi).
    const size_t lo = size_t(std::upper_bound(bs.begin(), bs.end(), first_row,
                                              [](int32_t r, const Block& b) { return r < b.end(); }) -
                             bs.begin());
    size_t hi = lo;
    while (hi < bs.size() && bs[hi].first <= last_row) ++hi;
    // No cell stored in a few rows before the column's last block, which they would join far from
    // its end or make a block of their own before it: those made wait.
    const bool touches = (lo > 0 && bs[lo - 1].end() == first_row) || (lo < bs.size() && bs[lo].first == last_row + 1);
    if (lo == hi && lo < bs.size() && (bs.size() - lo > kNearEnd || !touches) && size_t(last_row - first_row) < WaitingCells<Blocks>::kFewCells) {
      for (int32_t row = first_row; row <= last_row; ++row)
        if (policy.makes(row)) wait({row, column}, policy.make(row));
      return;
    }
    if (lo == hi) {
      // No cell stored in the rows: those made follow the block before, in it where it ends there.
      std::vector<Block> made;
      Block* before = lo > 0 && bs[lo - 1].end() == first_row ? &bs[lo - 1] : nullptr;
      Packer pack(*this, made, before, last_row);
      for (int32_t row = first_row; row <= last_row; ++row)
        if (policy.makes(row)) pack.add(row, policy.make(row));
      bs.insert(bs.begin() + std::ptrdiff_t(lo), std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
      columns_[ci].formulas = columns_[ci].formulas || pack.formulas();
      finger_valid_ = false;
      waiting_.rows_changed(column, first_row, last_row, blocks());
      return;
    }
    // In place when every stored cell stays and no missing one is made.
    bool in_place = true;
    for_rows(bs, lo, hi, first_row, last_row, [&](int32_t row, CellT* c) {
      in_place = in_place && (c ? policy.stays(row, *c) : !policy.makes(row));
    });
    if (in_place) {
      bool formulas = false;
      for_rows(bs, lo, hi, first_row, last_row, [&](int32_t row, CellT* c) {
        if (!c) return;
        policy.put(row, *c);
        formulas = formulas || c->has_formula();
      });
      for (size_t bi = lo; bi < hi && formulas; ++bi) {
        bs[bi].formulas = columns_[ci].formulas = true;
        bs[bi].forget_reach();
      }
      return;
    }
    for (size_t bi = lo; bi < hi; ++bi) note_moved(bs[bi], 0);
    std::vector<Block> out;
    Packer pack(*this, out, nullptr, std::max(last_row, bs[hi - 1].end() - 1));
    const Block& head = bs[lo];
    for (int32_t row = head.first; row < first_row; ++row) pack.add(row, std::move(bs[lo].cells[size_t(row - head.first)]));
    size_ -= size_t(std::max(0, first_row - head.first));  // added again by the packer
    for_rows(bs, lo, hi, first_row, last_row, [&](int32_t row, CellT* c) {
      if (c) {
        --size_;
        if (!policy.stays(row, *c)) return;
        policy.put(row, *c);
        pack.add(row, std::move(*c));
      } else if (policy.makes(row)) {
        pack.add(row, policy.make(row));
      }
    });
    Block& tail = bs[hi - 1];
    for (int32_t row = std::max(last_row + 1, tail.first); row < tail.end(); ++row) {
      --size_;
      pack.add(row, std::move(tail.cells[size_t(row - tail.first)]));
    }
    bs.erase(bs.begin() + std::ptrdiff_t(lo), bs.begin() + std::ptrdiff_t(hi));
    bs.insert(bs.begin() + std::ptrdiff_t(lo), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    columns_[ci].hint = 0;
    columns_[ci].formulas = columns_[ci].formulas || pack.formulas();
    finger_valid_ = false;
    if (bs.empty()) columns_.erase(columns_.begin() + std::ptrdiff_t(ci));
    waiting_.rows_changed(column, first_row, last_row, blocks());
  }

  // Moves the cells of the area to other places in it: `to(pos)` gives the new place of the cell at
  // pos, a map of the area onto itself that no two cells share. A column of the area whose every
  // row holds a cell, its cells moving along it, keeps its blocks: the cells trade places in them,
  // none held aside. Otherwise the cells are taken out of each column's blocks over the area's
  // rows, put in the order of their new places (by counting where they fill the area, else by
  // sorting), and each column gets new blocks over the rows: a cell moves in memory twice,
  // whatever the order.
  template <typename To>
  void move_within(const Area& a, To&& to) {
    settle();
    if (permute_column(a, to)) return;
    std::vector<CellT> taken;
    std::vector<CellPos> place;  // the new place of each cell taken
    const size_t count = cell_count(a);
    if (count == 0) return;
    taken.reserve(count);
    place.reserve(count);
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column;) {
      std::vector<Block>& bs = columns_[ci].blocks;
      const size_t lo = size_t(std::upper_bound(bs.begin(), bs.end(), a.first_row,
                                                [](int32_t r, const Block& b) { return r < b.end(); }) -
                               bs.begin());
      size_t hi = lo;
      while (hi < bs.size() && bs[hi].first <= a.last_row) ++hi;
      if (lo == hi) {
        ++ci;
        continue;
      }
      // The blocks [lo, hi) give up the area's cells; their cells above and below it stay, in
      // blocks of their own.
      std::vector<Block> kept;
      for (size_t bi = lo; bi < hi; ++bi) {
        Block& b = bs[bi];
        note_moved(b, 0);
        if (b.first < a.first_row) kept.push_back(cut_head(b, size_t(a.first_row - b.first)));
        size_t i = 0;
        for (; i < b.cells.size() && b.first + int32_t(i) <= a.last_row; ++i) {
          place.push_back(to(CellPos{b.first + int32_t(i), columns_[ci].index}));
          taken.push_back(std::move(b.cells[i]));
        }
        size_ -= i;
        if (i < b.cells.size()) kept.push_back(cut_tail(b, b.first + int32_t(i)));
      }
      bs.erase(bs.begin() + std::ptrdiff_t(lo), bs.begin() + std::ptrdiff_t(hi));
      bs.insert(bs.begin() + std::ptrdiff_t(lo), std::make_move_iterator(kept.begin()),
                std::make_move_iterator(kept.end()));
      ci = past_column(ci);
    }
    finger_valid_ = false;
    if (taken.empty()) return;
    // The cells by their new places, column by column and down each column.
    std::vector<uint32_t> order;
    const int64_t height = int64_t(a.last_row) - a.first_row + 1;
    auto slot_of = [&](CellPos p) { return (p.column - a.first_column) * height + (p.row - a.first_row); };
    if (a.cell_count() <= int64_t(4 * taken.size())) {
      std::vector<uint32_t> slots(size_t(a.cell_count()), UINT32_MAX);
      for (size_t i = 0; i < place.size(); ++i) slots[size_t(slot_of(place[i]))] = uint32_t(i);
      order.reserve(taken.size());
      for (uint32_t i : slots)
        if (i != UINT32_MAX) order.push_back(i);
    } else {
      order.resize(taken.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
      std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return slot_of(place[x]) < slot_of(place[y]); });
    }
    std::vector<int32_t> rows;
    std::vector<CellT*> cells;
    for (size_t k = 0; k < order.size();) {
      const int32_t column = place[order[k]].column;
      size_t ci = first_column_at(column);
      if (ci == columns_.size() || columns_[ci].index != column)
        columns_.insert(columns_.begin() + std::ptrdiff_t(ci), Column{column, {}, 0});
      Column& col = columns_[ci];
      rows.clear();
      cells.clear();
      for (; k < order.size() && place[order[k]].column == column; ++k) {
        rows.push_back(place[order[k]].row);
        cells.push_back(&taken[order[k]]);
      }
      std::vector<Block> made = packed(rows, cells, col.formulas);
      size_ += cells.size();
      const size_t at = size_t(std::lower_bound(col.blocks.begin(), col.blocks.end(), a.first_row,
                                                [](const Block& b, int32_t r) { return b.first < r; }) -
                               col.blocks.begin());
      col.blocks.insert(col.blocks.begin() + std::ptrdiff_t(at), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
      col.hint = 0;
    }
  }

  // Moves the cells of the area's rows among those rows, each column alone: the area's row i takes
  // the cells of its row from[i] (each counted from the area's first row; a permutation), and
  // to(pos) gives the same move as move_within takes it. A column holding a cell in every row
  // finds the permutation given, not made again column after column.
  template <typename To>
  void permute_rows(const Area& a, const std::vector<uint32_t>& from, To&& to) {
    settle();
    const std::unique_ptr<unsigned char[]> room(new unsigned char[from.size() * sizeof(CellT)]);
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column;) {
      const int32_t column = columns_[ci].index;
      const Area one{a.first_row, column, a.last_row, column};
      if (const FullRows f = full_rows(one); f.full)
        gather_column(one, f, from, room.get());
      else
        move_within(one, to);
      ci = first_column_at(column + 1);
    }
  }

  // Removes the cells of the area for which remove(pos, cell) is true (it may change the others);
  // each block is gone through once.
  template <typename Remove>
  void remove_if(const Area& a, Remove&& remove) {
    settle();
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column;) {
      Column& col = columns_[ci];
      std::vector<Block> out;
      bool any = false;
      bool open = false;  // out.back() is a block made here, which kept cells may join
      for (size_t bi = 0; bi < col.blocks.size(); ++bi) {
        Block& b = col.blocks[bi];
        if (b.end() <= a.first_row || b.first > a.last_row) {
          out.push_back(std::move(b));
          open = false;
          continue;
        }
        std::vector<char> gone(b.cells.size(), 0);
        bool removed = false;
        for (size_t i = 0; i < b.cells.size(); ++i) {
          const int32_t row = b.first + int32_t(i);
          if (row < a.first_row || row > a.last_row) continue;
          if (remove(CellPos{row, col.index}, b.cells[i]))
            gone[i] = removed = true;
          else
            took(b, b.cells[i]);
          col.formulas = col.formulas || b.formulas;
        }
        if (!removed) {
          out.push_back(std::move(b));
          open = false;
          continue;
        }
        any = true;
        note_moved(b, 0);
        // The cells kept, in runs of consecutive rows.
        for (size_t i = 0; i < b.cells.size(); ++i) {
          if (gone[i]) {
            --size_;
            continue;
          }
          const int32_t row = b.first + int32_t(i);
          if (!open || out.back().end() != row || out.back().cells.size() >= size_t(kBlockCells)) {
            Block n;
            n.first = row;
            out.push_back(std::move(n));
            open = true;
          }
          took(out.back(), b.cells[i]);
          out.back().cells.push_back(std::move(b.cells[i]));
        }
      }
      col.blocks.swap(out);
      if (any) finger_valid_ = false;
      if (col.blocks.empty()) {
        columns_.erase(columns_.begin() + std::ptrdiff_t(ci));
        finger_valid_ = false;
      } else {
        ++ci;
      }
    }
  }

  // Moves the rows from `at` on down by `count` (> 0), removing cells pushed past the last row; or
  // (count < 0) removes the -count rows from `at` on and moves those after up; in the columns
  // [first_column, last_column]. The work is in the blocks after `at`: the cells of a block move in
  // memory only where it is cut.
  void shift_rows(int32_t at, int32_t count, int32_t first_column = 0,
                  int32_t last_column = std::numeric_limits<int32_t>::max()) {
    if (count == 0) return;
    settle();
    for (size_t ci = first_column_at(first_column); ci < columns_.size() && columns_[ci].index <= last_column;) {
      std::vector<Block>& bs = columns_[ci].blocks;
      // The first block with a cell at or after `at`.
      size_t bi = size_t(std::upper_bound(bs.begin(), bs.end(), at, [](int32_t r, const Block& b) { return r < b.end(); }) -
                         bs.begin());
      if (count > 0) {
        if (bi < bs.size() && bs[bi].first < at) bs.insert(bs.begin() + std::ptrdiff_t(bi) + 1, cut_tail(bs[bi], at));
        for (size_t k = bi; k < bs.size(); ++k)
          if (bs[k].first >= at) bs[k].first += count;
        while (!bs.empty() && bs.back().first > kMaxRow) {
          size_ -= bs.back().cells.size();
          bs.pop_back();
        }
        if (!bs.empty() && bs.back().end() > kMaxRow + 1) {
          size_ -= size_t(bs.back().end() - kMaxRow - 1);
          bs.back().cells.resize(size_t(kMaxRow + 1 - bs.back().first));
        }
      } else {
        const int32_t end = at - count;  // the first row after those removed
        if (bi < bs.size() && bs[bi].first < at) {
          Block& b = bs[bi];
          const size_t from = size_t(at - b.first), to = size_t(std::min(end, b.end()) - b.first);
          note_moved(b, from);
          b.cells.erase(b.cells.begin() + std::ptrdiff_t(from), b.cells.begin() + std::ptrdiff_t(to));
          size_ -= to - from;
          ++bi;
        }
        size_t gone = bi;  // the blocks all of whose rows go: [bi, gone)
        for (; gone < bs.size() && bs[gone].end() <= end; ++gone) size_ -= bs[gone].cells.size();
        if (gone < bs.size() && bs[gone].first < end) {
          Block& b = bs[gone];
          const size_t cut = size_t(end - b.first);
          note_moved(b, cut);
          b.cells.erase(b.cells.begin(), b.cells.begin() + std::ptrdiff_t(cut));
          b.first = end;
          size_ -= cut;
        }
        bs.erase(bs.begin() + std::ptrdiff_t(bi), bs.begin() + std::ptrdiff_t(gone));
        for (size_t k = bi; k < bs.size(); ++k) bs[k].first += count;
        // The blocks the cut closes up become one where it moves few cells: an insert and a delete
        // at one place cost little, and so do many of them at different places.
        if (bi > 0 && bi < bs.size() && bs[bi - 1].end() == bs[bi].first && bs[bi].cells.size() <= kJoinCells &&
            bs[bi - 1].cells.size() + bs[bi].cells.size() <= size_t(kBlockCells))
          join_next(bs, bi - 1);
      }
      ci = past_column(ci);
    }
    finger_valid_ = false;
  }

  // The same for columns: those from `at` on move right by `count`, or the -count from `at` go and
  // those after move left. No cell moves in memory.
  void shift_columns(int32_t at, int32_t count) {
    if (count == 0) return;
    settle();
    const size_t ci = first_column_at(at);
    size_t gone = ci;  // the columns removed: [ci, gone), or from `gone` on when pushed off
    if (count > 0) {
      for (size_t k = ci; k < columns_.size(); ++k) columns_[k].index += count;
      gone = first_column_at(kMaxColumn + 1);
      for (size_t k = gone; k < columns_.size(); ++k) size_ -= column_size(columns_[k]);
      columns_.erase(columns_.begin() + std::ptrdiff_t(gone), columns_.end());
    } else {
      for (; gone < columns_.size() && columns_[gone].index < at - count; ++gone) size_ -= column_size(columns_[gone]);
      columns_.erase(columns_.begin() + std::ptrdiff_t(ci), columns_.begin() + std::ptrdiff_t(gone));
      for (size_t k = ci; k < columns_.size(); ++k) columns_[k].index += count;
    }
    finger_valid_ = false;
  }

  // The same in the rows [first_row, last_row] only: the blocks of those rows (cut where they
  // reach past them) move to their new columns whole.
  void shift_columns(int32_t at, int32_t count, int32_t first_row, int32_t last_row) {
    if (count == 0) return;
    settle();
    std::vector<std::pair<int32_t, std::vector<Block>>> moving;  // by the column they go to
    for (size_t ci = first_column_at(at); ci < columns_.size();) {
      Column& col = columns_[ci];
      std::vector<Block> part = take_rows(col, first_row, last_row);
      const int32_t to = col.index + count;
      if (count < 0 ? col.index < at - count : to > kMaxColumn) {
        for (const Block& b : part) size_ -= b.cells.size();
      } else if (!part.empty()) {
        moving.emplace_back(to, std::move(part));
      }
      if (col.blocks.empty())
        columns_.erase(columns_.begin() + std::ptrdiff_t(ci));
      else
        ++ci;
    }
    // Every column from `at` on gave up those rows, so none of them is held where they go.
    for (auto& m : moving) put_blocks(m.first, m.second);
    finger_valid_ = false;
  }

  // The last row and the last column holding a cell; -1 when there is none.
  int32_t last_row() const {
    settle();
    int32_t last = -1;
    for (const Column& col : columns_) last = std::max(last, col.blocks.back().end() - 1);
    return last;
  }
  int32_t last_column() const {
    settle();
    return columns_.empty() ? -1 : columns_.back().index;
  }

  // A cell given a formula in place, by a reference the store handed out.
  void note_formula(CellPos p) {
    const Spot s = locate(p);
    if (!s.found) return;
    Block& b = columns_[s.column].blocks[s.block];
    b.formulas = columns_[s.column].formulas = true;
    b.forget_reach();
  }

  // Whether a cell of the area may hold a formula, as the blocks over it know (and any cell
  // waiting may).
  bool may_hold_formula(const Area& a) const {
    if (!waiting_.empty()) return true;
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column; ++ci) {
      if (!columns_[ci].formulas) continue;
      for (const Block& b : columns_[ci].blocks)
        if (b.formulas && b.first <= a.last_row && b.end() > a.first_row) return true;
    }
    return false;
  }

  // fn(pos, cell) for each cell holding a formula, column by column and down each column, looking
  // into the blocks that may hold one only. fn may change the cells' formulas; the store must keep
  // its cells while it runs.
  template <typename Fn>
  void each_formula_cell(Fn&& fn) {
    each_formula_cell([](const Reach&) { return false; }, fn, nullptr);
  }
  // The same where fn changes no cell's formula: the blocks keep what is known of their reach.
  template <typename Fn>
  void read_formula_cells(Fn&& fn) {
    settle();
    for (Column& col : columns_) {
      if (!col.formulas) continue;
      for (Block& b : col.blocks) {
        if (!b.formulas) continue;
        for (size_t i = 0; i < b.cells.size(); ++i)
          if (b.cells[i].has_formula()) fn(CellPos{b.first + int32_t(i), col.index}, b.cells[i]);
      }
    }
  }
  // The same, passing over the blocks of whose reach `skip(reach)` tells that nothing of them
  // matters.
  template <typename Skip, typename Fn>
  void read_formula_cells(Skip&& skip, Fn&& fn) const {
    for (const Column& col : columns_) {
      if (!col.formulas) continue;
      for (const Block& b : col.blocks) {
        if (!b.formulas || skip(b.reach)) continue;
        for (size_t i = 0; i < b.cells.size(); ++i)
          if (b.cells[i].has_formula()) fn(CellPos{b.first + int32_t(i), col.index}, b.cells[i]);
      }
    }
  }
  // The same, passing over the blocks of whose reach `skip(reach)` tells that nothing of them
  // changes; after a block's cells are met, it keeps the reach that `reach_of(pos, cell)` gives of
  // each formula cell (nullptr: none is told, and the block's reach is not known).
  template <typename Skip, typename Fn, typename ReachOf>
  void each_formula_cell(Skip&& skip, Fn&& fn, ReachOf&& reach_of) {
    constexpr bool tells = !std::is_same_v<std::decay_t<ReachOf>, std::nullptr_t>;
    settle();
    for (Column& col : columns_) {
      if (!col.formulas) continue;
      col.formulas = false;
      for (Block& b : col.blocks) {
        if (!b.formulas) continue;
        if (skip(b.reach)) {
          col.formulas = true;
          continue;
        }
        bool any = false;
        Reach reach = Reach::none();
        for (size_t i = 0; i < b.cells.size(); ++i) {
          if (!b.cells[i].has_formula()) continue;
          const CellPos p{b.first + int32_t(i), col.index};
          fn(p, b.cells[i]);
          if (!b.cells[i].has_formula()) continue;
          any = true;
          if constexpr (tells) reach.add(reach_of(p, b.cells[i]));
        }
        b.formulas = any;
        if constexpr (tells)
          b.reach = reach;
        else
          b.forget_reach();
        col.formulas = col.formulas || any;
      }
    }
  }

  // fn(pos, cell) for each cell of the area, row by row and left to right in each row. The store
  // must keep its cells while it runs (fn may change their content).
  template <typename Fn>
  void each(const Area& a, Fn&& fn) {
    walk_rows(*this, a, fn);
  }
  template <typename Fn>
  void each(const Area& a, Fn&& fn) const {
    walk_rows(*this, a, fn);
  }
  template <typename Fn>
  void each(Fn&& fn) {
    walk_rows(*this, Area{0, 0, kMaxRow, kMaxColumn}, fn);
  }
  template <typename Fn>
  void each(Fn&& fn) const {
    walk_rows(*this, Area{0, 0, kMaxRow, kMaxColumn}, fn);
  }

  // fn(pos, cell) for every cell, column by column and down each column: cheaper where the order
  // does not matter.
  template <typename Fn>
  void each_by_column(Fn&& fn) const {
    walk_columns(*this, fn);
  }
  template <typename Fn>
  void each_by_column(Fn&& fn) {
    walk_columns(*this, fn);
  }

  // fn(pos, cell) for each cell of the area, column by column and down each column.
  template <typename Fn>
  void each_by_column(const Area& a, Fn&& fn) const {
    settle_over(a);
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column; ++ci) {
      const Column& col = columns_[ci];
      auto b = std::upper_bound(col.blocks.begin(), col.blocks.end(), a.first_row,
                                [](int32_t r, const Block& x) { return r < x.end(); });
      for (; b != col.blocks.end() && b->first <= a.last_row; ++b) {
        const size_t end = size_t(std::min<int64_t>(int64_t(b->cells.size()), int64_t(a.last_row) - b->first + 1));
        for (size_t i = size_t(std::max(0, a.first_row - b->first)); i < end; ++i)
          fn(CellPos{b->first + int32_t(i), col.index}, b->cells[i]);
      }
    }
  }

  // The smallest area holding every cell for which used(cell) is true; false when there is none.
  // Each column is looked into from both ends, up to its first and its last cell used.
  template <typename Used>
  bool used_bounds(Used&& used, Area& out) const {
    settle();
    bool any = false;
    for (const Column& col : columns_) {
      int32_t top = -1, bottom = -1;
      for (auto b = col.blocks.begin(); b != col.blocks.end() && top < 0; ++b)
        for (size_t i = 0; i < b->cells.size() && top < 0; ++i)
          if (used(b->cells[i])) top = b->first + int32_t(i);
      if (top < 0) continue;
      for (auto b = col.blocks.rbegin(); b != col.blocks.rend() && bottom < 0; ++b)
        for (size_t i = b->cells.size(); i-- > 0 && bottom < 0;)
          if (used(b->cells[i])) bottom = b->first + int32_t(i);
      if (!any) {
        out = {top, col.index, bottom, col.index};
        any = true;
      } else {  // the columns come in order
        out.first_row = std::min(out.first_row, top);
        out.last_row = std::max(out.last_row, bottom);
        out.last_column = col.index;
      }
    }
    return any;
  }

  // The number of cells in the area.
  size_t cell_count(const Area& a) const {
    settle();
    size_t n = 0;
    for (size_t ci = first_column_at(a.first_column); ci < columns_.size() && columns_[ci].index <= a.last_column; ++ci) {
      const std::vector<Block>& bs = columns_[ci].blocks;
      auto b = std::upper_bound(bs.begin(), bs.end(), a.first_row, [](int32_t r, const Block& x) { return r < x.end(); });
      for (; b != bs.end() && b->first <= a.last_row; ++b)
        n += size_t(std::min(b->end() - 1, a.last_row) - std::max(b->first, a.first_row) + 1);
    }
    return n;
  }

  // For tests only: the bit of place p in the words of a column whose cells wait is set or cleared,
  // no cell coming or going, so that the words disagree with the cells.
  void mark_place_for_tests(CellPos p, bool present) { waiting_.mark_place_for_tests(p, present); }

  // The number of blocks (for tests and measures).
  size_t block_count() const {
    settle();
    size_t n = 0;
    for (const Column& col : columns_) n += col.blocks.size();
    return n;
  }

 private:
  // A cell that waits is added in place where at most this many blocks follow.
  static constexpr size_t kNearEnd = 16;

  struct Block {
    int32_t first = 0;      // the row of cells[0]
    bool formulas = false;  // a cell may hold a formula; false: none does
    // What the formulas of the block reach, as the walk that last met them was told (unknown
    // since a formula came in).
    Reach reach;
    std::vector<CellT> cells;
    int32_t end() const { return first + int32_t(cells.size()); }
    // One test, which rows written in any order predict as well as rows in turn.
    bool holds(int32_t row) const { return uint32_t(row - first) < uint32_t(cells.size()); }
    void forget_reach() { reach = Reach(); }
  };
  // A cell put into block b: b may hold a formula now, whose reach is not known.
  static void took(Block& b, const CellT& c) {
    if (!c.has_formula()) return;
    b.formulas = true;
    b.forget_reach();
  }
  struct Column {
    int32_t index;
    std::vector<Block> blocks;  // by row, not overlapping
    mutable uint32_t hint = 0;  // the block of the last search; any value is safe
    bool formulas = false;      // a block may hold a formula cell; false: none does
  };
  // Where a cell is (found) or would go: its column's slot (or where it would be inserted) and its
  // block (or the first block after its row).
  struct Spot {
    size_t column = 0, block = 0;
    bool column_exists = false, found = false;
  };

  size_t first_column_at(int32_t index) const {
    auto it = std::lower_bound(columns_.begin(), columns_.end(), index,
                               [](const Column& c, int32_t i) { return c.index < i; });
    return size_t(it - columns_.begin());
  }

  // first_column_at, where the column beside the last search's is found without a search (cells
  // read in turn from neighbouring columns).
  size_t column_near_finger(int32_t index) const {
    if (finger_valid_) {
      if (finger_column_ + 1 < columns_.size() && columns_[finger_column_ + 1].index == index) return finger_column_ + 1;
      if (finger_column_ > 0 && finger_column_ - 1 < columns_.size() && columns_[finger_column_ - 1].index == index)
        return finger_column_ - 1;
    }
    return first_column_at(index);
  }

  Spot locate(CellPos p) const {
    Spot s;
    // The place of the last search, and the block after it, find the cells near it at once.
    if (finger_valid_ && finger_column_ < columns_.size() && columns_[finger_column_].index == p.column) {
      const std::vector<Block>& bs = columns_[finger_column_].blocks;
      for (size_t bi = finger_block_; bi < bs.size() && bi < finger_block_ + 2; ++bi)
        if (bs[bi].holds(p.row)) {
          finger_block_ = bi;
          return Spot{finger_column_, bi, true, true};
        }
    }
    s.column = column_near_finger(p.column);
    s.column_exists = s.column < columns_.size() && columns_[s.column].index == p.column;
    if (!s.column_exists) return s;
    const Column& col = columns_[s.column];
    const std::vector<Block>& bs = col.blocks;
    if (bs.empty() || p.row >= bs.back().end()) {
      s.block = bs.size();  // past the column's last cell, where loaders mostly add theirs
      return s;
    }
    // Each column keeps the block of its last search: reading along a row finds each column's
    // cell there, or in the next block.
    for (size_t bi = col.hint; bi < bs.size() && bi < size_t(col.hint) + 2; ++bi)
      if (bs[bi].holds(p.row)) {
        s.block = bi;
        s.found = true;
        col.hint = uint32_t(bi);
        set_finger(s.column, bi);
        return s;
      }
    // Mostly cells are added at the end of their column.
    const size_t bi = p.row >= bs.back().first ? bs.size() : blocks_up_to(bs, p.row);
    s.block = bi;
    if (bi > 0 && p.row < bs[bi - 1].end()) {
      s.block = bi - 1;
      s.found = true;
      col.hint = uint32_t(s.block);
      set_finger(s.column, s.block);
    }
    return s;
  }

  // The number of blocks whose first row is at most `row`, by a search whose steps take no branch:
  // rows written in any order would mispredict each.
  static size_t blocks_up_to(const std::vector<Block>& bs, int32_t row) {
    const Block* base = bs.data();
    for (size_t n = bs.size(); n > 1;) {
      const size_t half = n / 2;
      base = base[half].first <= row ? base + half : base;
      n -= half;
    }
    return size_t(base - bs.data()) + (base->first <= row ? 1 : 0);
  }

  void set_finger(size_t column, size_t block) const {
    finger_column_ = column;
    finger_block_ = block;
    finger_valid_ = true;
  }

  // Cells appended in row order: to the block they follow while it has room, else to new blocks
  // in `out`, each reserved for the rows up to `last` (at most a block's cells).
  class Packer {
   public:
    Packer(BasicCellStore& store, std::vector<Block>& out, Block* before, int32_t last)
        : store_(store), out_(out), block_(before), last_(last) {}
    void add(int32_t row, CellT&& cell) {
      const size_t room = size_t(std::min<int64_t>(int64_t(last_) - row + 1, kBlockCells));
      if (block_ == nullptr || block_->end() != row || block_->cells.size() >= size_t(kBlockCells)) {
        out_.emplace_back();
        block_ = &out_.back();
        block_->first = row;
        block_->cells.reserve(room);
      } else if (block_->cells.size() == block_->cells.capacity()) {
        store_.note_moved(*block_, 0);
        // Grown by doubling at least, never past a block's most cells.
        block_->cells.reserve(std::min(block_->cells.size() + std::max(room, block_->cells.size()), size_t(kBlockCells)));
      }
      took(*block_, cell);
      formulas_ = formulas_ || cell.has_formula();
      block_->cells.push_back(std::move(cell));
      ++store_.size_;
    }

    // Whether a cell added holds a formula.
    bool formulas() const { return formulas_; }

   private:
    BasicCellStore& store_;
    std::vector<Block>& out_;
    Block* block_;
    const int32_t last_;
    bool formulas_ = false;
  };

  // fn(row, cell) for each row of [first_row, last_row], cell the stored one (null if none) of
  // blocks [lo, hi), which hold every cell stored in the rows.
  template <typename Fn>
  static void for_rows(std::vector<Block>& bs, size_t lo, size_t hi, int32_t first_row, int32_t last_row, Fn&& fn) {
    size_t bi = lo;
    for (int32_t row = first_row; row <= last_row; ++row) {
      while (bi < hi && bs[bi].end() <= row) ++bi;
      if (bi < hi && row >= bs[bi].first)
        fn(row, &bs[bi].cells[size_t(row - bs[bi].first)]);
      else
        fn(row, nullptr);
    }
  }

  // After an edit of the blocks of the column at slot ci: the next column's slot (ci itself where
  // the column, left without cells, goes).
  size_t past_column(size_t ci) {
    columns_[ci].hint = 0;
    if (!columns_[ci].blocks.empty()) return ci + 1;
    columns_.erase(columns_.begin() + std::ptrdiff_t(ci));
    return ci;
  }

  // The blocks of a column's rows [first_row, last_row], taken out of it (cut where they reach past).
  std::vector<Block> take_rows(Column& col, int32_t first_row, int32_t last_row) {
    std::vector<Block>& bs = col.blocks;
    size_t lo = size_t(std::upper_bound(bs.begin(), bs.end(), first_row, [](int32_t r, const Block& b) { return r < b.end(); }) -
                       bs.begin());
    if (lo < bs.size() && bs[lo].first < first_row) {
      bs.insert(bs.begin() + std::ptrdiff_t(lo) + 1, cut_tail(bs[lo], first_row));
      ++lo;
    }
    size_t hi = lo;
    while (hi < bs.size() && bs[hi].first <= last_row) ++hi;
    if (hi > lo && bs[hi - 1].end() > last_row + 1) bs.insert(bs.begin() + std::ptrdiff_t(hi), cut_tail(bs[hi - 1], last_row + 1));
    std::vector<Block> out(std::make_move_iterator(bs.begin() + std::ptrdiff_t(lo)),
                           std::make_move_iterator(bs.begin() + std::ptrdiff_t(hi)));
    bs.erase(bs.begin() + std::ptrdiff_t(lo), bs.begin() + std::ptrdiff_t(hi));
    col.hint = 0;
    return out;
  }

  // Puts blocks taken by take_rows into a column none of whose cells lies in their rows.
  void put_blocks(int32_t index, std::vector<Block>& blocks) {
    size_t ci = first_column_at(index);
    if (ci == columns_.size() || columns_[ci].index != index)
      columns_.insert(columns_.begin() + std::ptrdiff_t(ci), Column{index, {}, 0});
    Column& col = columns_[ci];
    for (Block& b : blocks) {
      b.forget_reach();  // its formulas stand elsewhere now
      col.formulas = col.formulas || b.formulas;
    }
    auto at = std::lower_bound(col.blocks.begin(), col.blocks.end(), blocks.front().first,
                               [](const Block& b, int32_t r) { return b.first < r; });
    col.blocks.insert(at, std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    col.hint = 0;
  }

  // The cells of block b from `row` on (b.first < row < b.end()) as a block of their own.
  Block cut_tail(Block& b, int32_t row) {
    const size_t from = size_t(row - b.first);
    note_moved(b, from);
    Block tail;
    tail.first = row;
    tail.formulas = b.formulas;
    tail.reach = b.reach;  // its cells are some of b's
    tail.cells.reserve(b.cells.size() - from);
    for (size_t i = from; i < b.cells.size(); ++i) tail.cells.push_back(std::move(b.cells[i]));
    b.cells.erase(b.cells.begin() + std::ptrdiff_t(from), b.cells.end());
    return tail;
  }

  // The first n cells of block b (0 < n < its cells) as a block of their own; b keeps the rest.
  Block cut_head(Block& b, size_t n) {
    note_moved(b, 0);
    Block head;
    head.first = b.first;
    head.formulas = b.formulas;
    head.reach = b.reach;
    head.cells.reserve(n);
    for (size_t i = 0; i < n; ++i) head.cells.push_back(std::move(b.cells[i]));
    b.cells.erase(b.cells.begin(), b.cells.begin() + std::ptrdiff_t(n));
    b.first += int32_t(n);
    return head;
  }

  // Block i takes the cells of block i + 1, which follow it.
  void join_next(std::vector<Block>& bs, size_t i) {
    Block& before = bs[i];
    Block& after = bs[i + 1];
    note_moved(after, 0);
    if (before.cells.size() + after.cells.size() > before.cells.capacity()) note_moved(before, 0);
    before.cells.reserve(before.cells.size() + after.cells.size());
    for (CellT& c : after.cells) before.cells.push_back(std::move(c));
    before.formulas = before.formulas || after.formulas;
    before.reach.add(after.reach);
    bs.erase(bs.begin() + std::ptrdiff_t(i) + 1);
  }

  // The most cells a delete moves to join the blocks it closes up.
  static constexpr size_t kJoinCells = kBlockCells / 16;

  static size_t column_size(const Column& col) {
    size_t n = 0;
    for (const Block& b : col.blocks) n += b.cells.size();
    return n;
  }

  // The cells of a block from `from` on are about to move: where formula cells are among them,
  // their rows are noted.
  void note_moved(const Block& b, size_t from) {
    if (formula_moved_ && moved_untracked_) return;  // nothing more to learn until it is taken
    size_t first = from, last = b.cells.size();
    while (first < last && !b.cells[first].has_formula()) ++first;
    if (first == last) return;
    while (!b.cells[last - 1].has_formula()) --last;
    int32_t column = -1;  // found by the block's place where the columns are few
    if (columns_.size() <= kTrackedColumns)
      for (const Column& col : columns_)
        if (!col.blocks.empty() && !std::less<const Block*>()(&b, col.blocks.data()) &&
            std::less<const Block*>()(&b, col.blocks.data() + col.blocks.size()))
          column = col.index;
    note_moved_rows(column, b.first + int32_t(first), b.first + int32_t(last) - 1);
  }
  void note_moved_rows(int32_t column, int32_t first, int32_t last) {
    formula_moved_ = true;
    if (moved_untracked_) return;
    if (moved_rows_.size() >= kTrackedMoves) {
      moved_untracked_ = true;
      moved_rows_.clear();
      return;
    }
    moved_rows_.push_back({column, first, last});
  }
  static constexpr size_t kTrackedColumns = 64, kTrackedMoves = 64;

  void drop_empty(size_t column, size_t block) {
    Column& col = columns_[column];
    if (!col.blocks[block].cells.empty()) return;
    col.blocks.erase(col.blocks.begin() + std::ptrdiff_t(block));
    if (col.blocks.empty()) columns_.erase(columns_.begin() + std::ptrdiff_t(column));
  }

  template <typename Self, typename Fn>
  static void walk_columns(Self& self, Fn& fn) {
    self.settle();
    for (auto& col : self.columns_)
      for (auto& b : col.blocks)
        for (size_t i = 0; i < b.cells.size(); ++i) fn(CellPos{b.first + int32_t(i), col.index}, b.cells[i]);
  }

  // Row by row: a merge of the columns' positions, ordered by (row, column).
  template <typename Self, typename Fn>
  static void walk_rows(Self& self, const Area& a, Fn& fn) {
    self.settle_over(a);
    struct Cursor {
      int32_t row;
      uint32_t column, block, offset;
    };
    std::vector<Cursor> heap;
    for (size_t ci = self.first_column_at(a.first_column);
         ci < self.columns_.size() && self.columns_[ci].index <= a.last_column; ++ci) {
      const auto& bs = self.columns_[ci].blocks;
      size_t bi = size_t(std::upper_bound(bs.begin(), bs.end(), a.first_row,
                                          [](int32_t r, const Block& b) { return r < b.end(); }) -
                         bs.begin());
      if (bi == bs.size()) continue;
      const int32_t row = std::max(a.first_row, bs[bi].first);
      if (row > a.last_row) continue;
      heap.push_back({row, uint32_t(ci), uint32_t(bi), uint32_t(row - bs[bi].first)});
    }
    // The smallest (row, column) on top; columns are in order, so the slot orders by column.
    auto later = [](const Cursor& x, const Cursor& y) { return x.row != y.row ? x.row > y.row : x.column > y.column; };
    std::make_heap(heap.begin(), heap.end(), later);
    // The top moved on in place: down the heap to its slot (one pass, where a pop and a push
    // take two).
    auto sift_down = [&]() {
      const size_t n = heap.size();
      const Cursor moved = heap[0];
      size_t i = 0;
      for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && later(heap[child], heap[child + 1])) ++child;
        if (!later(moved, heap[child])) break;
        heap[i] = heap[child];
        i = child;
      }
      heap[i] = moved;
    };
    while (!heap.empty()) {
      Cursor& c = heap.front();
      auto& col = self.columns_[c.column];
      // Down the column while its next row comes before every other column's next cell.
      for (;;) {
        auto& b = col.blocks[c.block];
        fn(CellPos{c.row, col.index}, b.cells[c.offset]);
        if (++c.offset < b.cells.size()) {
          ++c.row;
        } else if (++c.block < col.blocks.size()) {
          c.offset = 0;
          c.row = col.blocks[c.block].first;
        } else {
          break;
        }
        if (c.row > a.last_row) break;
        if ((heap.size() > 1 && later(c, heap[1])) || (heap.size() > 2 && later(c, heap[2]))) break;
      }
      if (c.block < col.blocks.size() && c.row <= a.last_row) {
        sift_down();
      } else {
        std::pop_heap(heap.begin(), heap.end(), later);
        heap.pop_back();
      }
    }
  }

  // What the cells waiting ask of the blocks (waiting_cells.h). A const store gives it too: the
  // cells that settle change how the store holds its cells, not what it holds.
  class Blocks {
   public:
    using Cell = CellT;
    using Block = typename BasicCellStore::Block;
    static constexpr int32_t kBlockCells = BasicCellStore::kBlockCells;

    explicit Blocks(const BasicCellStore& store) : store_(const_cast<BasicCellStore&>(store)) {}
    std::vector<Block>* of(int32_t column) const {
      const size_t ci = store_.first_column_at(column);
      return ci < store_.columns_.size() && store_.columns_[ci].index == column ? &store_.columns_[ci].blocks : nullptr;
    }
    bool holds(CellPos p) const { return store_.locate(p).found; }
    void moving(const Block& b) const { store_.note_moved(b, 0); }
    void replace(int32_t column, size_t lo, size_t hi, std::vector<Block>& made, bool formulas) const {
      // A cell moves from where it waited or stood.
      if (formulas && !made.empty()) store_.note_moved_rows(column, made.front().first, made.back().end() - 1);
      std::vector<Column>& columns = store_.columns_;
      const size_t ci = store_.first_column_at(column);
      if (ci == columns.size() || columns[ci].index != column)
        columns.insert(columns.begin() + std::ptrdiff_t(ci), Column{column, {}, 0});
      Column& col = columns[ci];
      col.blocks.erase(col.blocks.begin() + std::ptrdiff_t(lo), col.blocks.begin() + std::ptrdiff_t(hi));
      col.blocks.insert(col.blocks.begin() + std::ptrdiff_t(lo), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
      col.formulas = col.formulas || formulas;
      col.hint = 0;
      store_.finger_valid_ = false;
    }
    static void took(Block& b, const CellT& c) { BasicCellStore::took(b, c); }
    static std::vector<Block> packed(const std::vector<int32_t>& rows, const std::vector<CellT*>& cells, bool& formulas) {
      return BasicCellStore::packed(rows, cells, formulas);
    }

   private:
    BasicCellStore& store_;
  };
  Blocks blocks() const { return Blocks(*this); }

  // Out of line, as cells mostly come in row order: the store's hot paths stay small.
  __attribute__((noinline)) CellT& wait(CellPos p, CellT&& cell) {
    ++size_;
    return waiting_.add(p, std::move(cell), blocks());
  }
  // settle where a cell of the area may wait.
  void settle_over(const Area& a) const {
    if (waiting_.may_wait_in(a, blocks())) settle();
  }

  // A one-column area's blocks [lo, hi) of column `column` (an index into columns_), `full` when
  // every row of the area holds a cell.
  struct FullRows {
    bool full = false;
    size_t column = 0, lo = 0, hi = 0;
  };
  FullRows full_rows(const Area& a) const {
    FullRows f;
    f.column = first_column_at(a.first_column);
    if (a.first_column != a.last_column || f.column == columns_.size() || columns_[f.column].index != a.first_column)
      return f;
    const std::vector<Block>& bs = columns_[f.column].blocks;
    f.lo = size_t(std::upper_bound(bs.begin(), bs.end(), a.first_row, [](int32_t r, const Block& b) { return r < b.end(); }) -
                  bs.begin());
    int64_t count = 0;
    for (f.hi = f.lo; f.hi < bs.size() && bs[f.hi].first <= a.last_row; ++f.hi)
      count += std::min<int64_t>(bs[f.hi].end(), int64_t(a.last_row) + 1) - std::max(bs[f.hi].first, a.first_row);
    f.full = count == int64_t(a.last_row) - a.first_row + 1;
    return f;
  }

  // move_within of a one-column area whose every row holds a cell, each cell moving to a row of
  // the area: the cells trade places within their blocks. False, nothing changed, for any other
  // area or move.
  template <typename To>
  bool permute_column(const Area& a, To& to) {
    const FullRows f = full_rows(a);
    if (!f.full) return false;
    // The row each row's new cell comes from.
    std::vector<uint32_t> from(size_t(int64_t(a.last_row) - a.first_row + 1), UINT32_MAX);
    for (size_t i = 0; i < from.size(); ++i) {
      const CellPos p = to(CellPos{a.first_row + int32_t(i), a.first_column});
      if (p.column != a.first_column || p.row < a.first_row || p.row > a.last_row) return false;
      uint32_t& source = from[size_t(p.row - a.first_row)];
      if (source != UINT32_MAX) return false;
      source = uint32_t(i);
    }
    const std::unique_ptr<unsigned char[]> room(new unsigned char[from.size() * sizeof(CellT)]);
    gather_column(a, f, from, room.get());
    return true;
  }

  // The rows of a one-column area whose every row holds a cell (`f`) take the cells of rows
  // `from` (from[i] for the area's row i, each counted from its first row; a permutation). The
  // cells' bytes are gathered in their new order into `room` (room for a cell a row), then copied
  // back over the places: each cell leaves one place and comes to one, so no cell is made or
  // ended (CellMovesAsBytes), and the places read are not written. Following the move's cycles
  // instead would make each step wait for the last one's read, a miss each on a long column. Each
  // read is asked for a few ahead, its block found from the block of its 64 rows.
  void gather_column(const Area& a, const FullRows& f, const std::vector<uint32_t>& from, unsigned char* room) {
    static_assert(CellMovesAsBytes<CellT>::value, "a column's cells are permuted as bytes");
    std::vector<Block>& bs = columns_[f.column].blocks;
    const bool formulas = columns_[f.column].formulas;  // false: no cell of the column holds one
    if (formulas)
      for (size_t bi = f.lo; bi < f.hi; ++bi) note_moved(bs[bi], 0);
    constexpr int kChunkBits = 6;
    const size_t height = from.size();
    std::vector<uint32_t> chunk_block((height >> kChunkBits) + 1);
    for (size_t k = 0, bi = f.lo; k < chunk_block.size(); ++k) {
      const int64_t row = int64_t(a.first_row) + int64_t(k << kChunkBits);
      while (bi + 1 < f.hi && bs[bi].end() <= row) ++bi;
      chunk_block[k] = uint32_t(bi);
    }
    auto cell_at = [&](uint32_t i) {
      const int32_t row = a.first_row + int32_t(i);
      size_t bi = chunk_block[i >> kChunkBits];
      while (bs[bi].end() <= row) ++bi;
      return &bs[bi].cells[size_t(row - bs[bi].first)];
    };
    constexpr size_t kAhead = 16;
    for (size_t j = 0; j < height; ++j) {
      if (j + kAhead < height) __builtin_prefetch(cell_at(from[j + kAhead]));
      std::memcpy(room + j * sizeof(CellT), static_cast<const void*>(cell_at(from[j])), sizeof(CellT));
    }
    const unsigned char* next = room;
    for (size_t bi = f.lo; bi < f.hi; ++bi) {
      Block& b = bs[bi];
      const int32_t lo = std::max(b.first, a.first_row), hi = std::min(b.end() - 1, a.last_row);
      const size_t bytes = size_t(hi - lo + 1) * sizeof(CellT);
      std::memcpy(static_cast<void*>(&b.cells[size_t(lo - b.first)]), next, bytes);
      next += bytes;
      if (formulas)
        for (const CellT& c : b.cells) took(b, c);
    }
    finger_valid_ = false;
  }

  // Blocks of the cells given in row order (cells[i] at rows[i], moved from), each run of
  // consecutive rows, up to a block's most cells, a block of its own size; `formulas` is set when
  // one holds a formula.
  static std::vector<Block> packed(const std::vector<int32_t>& rows, const std::vector<CellT*>& cells, bool& formulas) {
    // The cells that waited lie in the order they came: each is asked for well before it is moved.
    constexpr size_t kAhead = 16;
    std::vector<Block> out;
    for (size_t k = 0; k < rows.size(); ++k) {
      if (k + kAhead < cells.size()) __builtin_prefetch(cells[k + kAhead]);
      if (out.empty() || out.back().end() != rows[k] || out.back().cells.size() >= size_t(kBlockCells)) {
        size_t run = 1;
        while (k + run < rows.size() && run < size_t(kBlockCells) && rows[k + run] == rows[k] + int32_t(run)) ++run;
        out.emplace_back();
        out.back().first = rows[k];
        out.back().cells.reserve(run);
      }
      took(out.back(), *cells[k]);
      formulas = formulas || out.back().formulas;
      out.back().cells.push_back(std::move(*cells[k]));
    }
    return out;
  }

  std::vector<Column> columns_;   // by index
  WaitingCells<Blocks> waiting_;  // the cells waiting to go into the blocks
  size_t size_ = 0;
  bool formula_moved_ = false;
  std::vector<MovedRows> moved_rows_;  // where formula cells moved from, unless untracked
  bool moved_untracked_ = false;
  mutable bool finger_valid_ = false;
  mutable size_t finger_column_ = 0, finger_block_ = 0;
};

}  // namespace engine
