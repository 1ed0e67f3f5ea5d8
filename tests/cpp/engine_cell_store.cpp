// The cell store against a plain ordered map: random puts, overwrites, removals, clears, row and
// column inserts and deletes, with the cells, their order, the formula cells it finds and their
// formulas' results compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/workbook.h"

using namespace engine;

namespace {

// A cell for the store alone: a number, and whether it stands for a formula cell.
struct TestCell {
  int64_t n = 0;
  bool formula = false;
  TestCell() = default;
  TestCell(int64_t v, bool f) : n(v), formula(f) {}
  bool has_formula() const { return formula; }
};

using Store = BasicCellStore<TestCell>;
using Model = std::map<CellPos, TestCell>;
using Listing = std::vector<std::pair<CellPos, int64_t>>;

Listing listed(const Store& s, const Area& a) {
  Listing out;
  s.each(a, [&](CellPos p, const TestCell& c) { out.push_back({p, c.n}); });
  return out;
}

Listing listed(const Model& m, const Area& a) {
  Listing out;
  for (const auto& [p, c] : m)
    if (a.contains(p.row, p.column)) out.push_back({p, c.n});
  return out;
}

// The formula cells, in order of their places.
Listing formula_cells(Store& s) {
  Listing out;
  s.each_formula_cell([&](CellPos q, TestCell& c) { out.push_back({q, c.n}); });
  std::sort(out.begin(), out.end());
  return out;
}

Listing formula_cells(const Model& m) {
  Listing out;
  for (const auto& [q, c] : m)
    if (c.formula) out.push_back({q, c.n});
  return out;
}

// Rows near block boundaries and far apart, in a few columns and some far off.
CellPos random_pos(std::mt19937& rng) {
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
  const int32_t column = kind == 9 ? kMaxColumn - std::uniform_int_distribution<int32_t>(0, 2)(rng)
                                   : std::uniform_int_distribution<int32_t>(0, 4)(rng);
  const int32_t row = kind < 5   ? std::uniform_int_distribution<int32_t>(0, 2 * Store::kBlockCells + 40)(rng)
                      : kind < 8 ? std::uniform_int_distribution<int32_t>(0, 60)(rng)
                                 : std::uniform_int_distribution<int32_t>(kMaxRow - 5, kMaxRow)(rng);
  return {row, column};
}

Area random_area(std::mt19937& rng) {
  const CellPos a = random_pos(rng), b = random_pos(rng);
  return Area{std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
              std::max(a.column, b.column)};
}

// Rows [first, last] of a column put in one pass, in the store and in the model: each cell made or
// kept, holding n + its row.
void put_rows(Store& store, Model& model, CellPos first, int32_t last, int64_t n) {
  struct Policy {
    int64_t n;
    bool stays(int32_t, const TestCell&) const { return true; }
    bool makes(int32_t) const { return true; }
    void put(int32_t row, TestCell& c) const { c = TestCell(n + row, false); }
    TestCell make(int32_t row) const { return TestCell(n + row, false); }
  } policy{n};
  store.put_rows(first.column, first.row, last, policy);
  for (int32_t r = first.row; r <= last; ++r) model[{r, first.column}] = TestCell(n + r, false);
}

TEST(EngineCellStore, MatchesAnOrderedMapAndTellsWhenFormulaCellsMove) {
  std::mt19937 rng(20261219);
  std::mt19937 moves(20261228);  // for the areas moved, apart from the other edits' sequence
  Store store;
  Model model;
  // Two full blocks and more in column 1, so that blocks fill, split and join from the start.
  for (int32_t r = 0; r < 2 * Store::kBlockCells + 7; ++r) {
    bool made;
    store.emplace({r, 1}, made, r, r % 97 == 0);
    model[{r, 1}] = TestCell(r, r % 97 == 0);
  }
  // Consecutive rows fill blocks.
  ASSERT_EQ(store.block_count(), 3u);
  std::map<CellPos, const TestCell*> where;  // the formula cells' places at the last look
  auto remember = [&] {
    where.clear();
    store.each_by_column([&](CellPos p, const TestCell& c) {
      if (c.formula) where[p] = &c;
    });
  };
  remember();
  store.take_formula_moved();
  for (int step = 0; step < 6000; ++step) {
    bool shifted = false;  // cells stand in other places: the places of formula cells are not compared
    const int op = std::uniform_int_distribution<int>(0, 20)(rng) / 2;
    if (op < 5) {
      const CellPos p = random_pos(rng);
      const bool f = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
      bool made;
      TestCell& c = store.emplace(p, made, int64_t(step), f);
      ASSERT_EQ(made, model.count(p) == 0) << step;
      if (!made) {
        c = TestCell(step, f);  // in place: a formula is told
        if (f) store.note_formula(p);
      }
      model[p] = TestCell(step, f);
    } else if (op < 8) {
      const CellPos p = random_pos(rng);
      ASSERT_EQ(store.erase(p), model.erase(p) == 1) << step;
    } else if (op == 8) {
      const Area a = random_area(rng);
      store.remove_if(a, [&](CellPos, TestCell& c) { return c.n % 3 == 0; });
      for (auto it = model.begin(); it != model.end();)
        it = a.contains(it->first.row, it->first.column) && it->second.n % 3 == 0 ? model.erase(it) : std::next(it);
    } else if (op == 9) {
      const Area a = random_area(rng);
      ASSERT_EQ(listed(store, a), listed(model, a)) << step;
      // The bounds of the cells some rule finds used (stored cells that are not, at the ends).
      const auto used = [](const TestCell& c) { return c.n % 4 != 0; };
      Area bounds, expected;
      bool any = false;
      for (const auto& [q, c] : model) {
        if (!used(c)) continue;
        expected = any ? Area{std::min(expected.first_row, q.row), std::min(expected.first_column, q.column),
                              std::max(expected.last_row, q.row), std::max(expected.last_column, q.column)}
                       : Area::cell(q.row, q.column);
        any = true;
      }
      ASSERT_EQ(store.used_bounds(used, bounds), any) << step;
      if (any) {
        ASSERT_EQ(std::tie(bounds.first_row, bounds.first_column, bounds.last_row, bounds.last_column),
                  std::tie(expected.first_row, expected.first_column, expected.last_row, expected.last_column))
          << step;
      }
    } else {
      // Rows or columns in or out, near blocks' ends or the sheet's.
      const bool rows = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
      const CellPos p = random_pos(rng);
      const int32_t at = rows ? p.row : p.column, max = rows ? kMaxRow : kMaxColumn;
      int32_t count = std::uniform_int_distribution<int32_t>(1, rows ? 40 : 2)(rng);
      if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) count = -std::min(count, max - at + 1);
      rows ? store.shift_rows(at, count) : store.shift_columns(at, count);
      shifted = true;
      Model out;
      for (const auto& [q, c] : model) {
        int64_t v = rows ? q.row : q.column;
        if (count < 0 && v >= at && v < at - count) continue;
        if (v >= at) v += count;
        if (v > max) continue;
        out[rows ? CellPos{int32_t(v), q.column} : CellPos{q.row, int32_t(v)}] = c;
      }
      model.swap(out);
    }
    if (step % 5 == 0) {
      // Rows of a column put in one pass: each row's cell kept and put, removed, or made.
      const Area a = random_area(rng);
      const int mix = std::uniform_int_distribution<int>(0, 2)(rng);  // all put, some gone, all gone
      std::vector<int64_t> put;                                       // -1: none stays or is made
      for (int32_t r = a.first_row; r <= a.last_row && put.size() < 5000; ++r)
        put.push_back(mix == 2 || (mix == 1 && std::uniform_int_distribution<int>(0, 3)(rng) == 0) ? -1
                                                                                                   : int64_t(step) * 100000 + r);
      const int32_t last = a.first_row + int32_t(put.size()) - 1;
      struct Policy {
        const std::vector<int64_t>& values;
        int32_t first;
        int64_t at(int32_t row) const { return values[size_t(row - first)]; }
        bool stays(int32_t row, const TestCell&) const { return at(row) >= 0; }
        bool makes(int32_t row) const { return at(row) >= 0; }
        void put(int32_t row, TestCell& c) const { c = TestCell(at(row), false); }
        TestCell make(int32_t row) const { return TestCell(at(row), false); }
      } policy{put, a.first_row};
      store.put_rows(a.first_column, a.first_row, last, policy);
      for (int32_t r = a.first_row; r <= last; ++r) {
        const int64_t n = put[size_t(r - a.first_row)];
        if (n < 0)
          model.erase({r, a.first_column});
        else
          model[{r, a.first_column}] = TestCell(n, false);
      }
    }
    if (step % 29 == 3) {
      // The cells of an area moved within it: its rows reversed, or its columns turned round.
      // Near where cells come and go, so that those moved are met again.
      Area a = random_area(moves);
      a.last_row = std::min(a.last_row, a.first_row + 2 * Store::kBlockCells);
      a.last_column = std::min(a.last_column, a.first_column + 4);
      const bool rows = std::uniform_int_distribution<int>(0, 1)(moves) == 0;
      const int32_t width = a.last_column - a.first_column + 1;
      const int32_t turn = std::uniform_int_distribution<int32_t>(0, width - 1)(moves);
      auto to = [&](CellPos p) {
        return rows ? CellPos{a.first_row + a.last_row - p.row, p.column}
                    : CellPos{p.row, a.first_column + (p.column - a.first_column + turn) % width};
      };
      store.move_within(a, to);
      shifted = true;
      Model out;
      for (const auto& [q, c] : model) out[a.contains(q.row, q.column) ? to(q) : q] = c;
      model.swap(out);
    }
    // Every formula cell still where it was, unless the store said it moved one.
    const bool moved = store.take_formula_moved();
    for (const auto& [p, c] : where) {
      if (shifted) break;
      const TestCell* now = store.find(p);
      if (now && now->formula && now != c) {
        ASSERT_TRUE(moved) << "step " << step << " at " << cell_name(p.row, p.column);
      }
    }
    remember();
    ASSERT_EQ(store.size(), model.size()) << step;
    if (step % 10 == 0) {
      // The formula cells, found without the others, and the last row and column.
      Listing formulas, want;
      store.each_formula_cell([&](CellPos p, TestCell& c) { formulas.push_back({p, c.n}); });
      int32_t last_row = -1, last_column = -1;
      for (const auto& [p, c] : model) {
        if (c.formula) want.push_back({p, c.n});
        last_row = std::max(last_row, p.row);
        last_column = std::max(last_column, p.column);
      }
      std::sort(formulas.begin(), formulas.end());
      ASSERT_EQ(formulas, want) << step;
      ASSERT_EQ(store.last_row(), last_row) << step;
      ASSERT_EQ(store.last_column(), last_column) << step;
    }
    for (int probe = 0; probe < 4; ++probe) {
      const CellPos p = random_pos(rng);
      const TestCell* c = store.find(p);
      auto it = model.find(p);
      ASSERT_EQ(c != nullptr, it != model.end()) << step;
      if (c) {
        ASSERT_EQ(c->n, it->second.n) << step;
      }
    }
  }
  const Area sheet{0, 0, kMaxRow, kMaxColumn};
  ASSERT_EQ(listed(store, sheet), listed(model, sheet));
}

TEST(EngineCellStore, CellsMovedAlongAFullColumnTradePlacesInTheirBlocks) {
  struct Case {
    const char* what;
    int32_t first, last;  // the rows moved, of column 1
    int32_t gap;          // a row of theirs without a cell (-1: none)
    bool in_place;        // the cells stay where they were in memory
  };
  const int32_t filled = 3 * Store::kBlockCells + 5;
  const std::vector<Case> cases = {
    {"every row of the column's blocks", 0, filled - 1, -1, true},
    {"rows from inside one block to inside another", 500, 2 * Store::kBlockCells + 9, -1, true},
    {"a row without a cell", 500, 2 * Store::kBlockCells + 9, 1500, false},
  };
  std::mt19937 rng(20261228);
  for (const Case& c : cases) {
    Store store;
    Model model;
    for (int32_t r = 0; r < filled; ++r) {
      if (r == c.gap) continue;
      bool made;
      store.emplace({r, 1}, made, r, r % 7 == 0);
      store.emplace({r, 2}, made, -r, false);  // a neighbour column that stays
      model[{r, 1}] = TestCell(r, r % 7 == 0);
      model[{r, 2}] = TestCell(-r, false);
    }
    std::vector<int32_t> shuffled;
    for (int32_t r = c.first; r <= c.last; ++r) shuffled.push_back(r);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    auto to = [&](CellPos p) { return CellPos{shuffled[size_t(p.row - c.first)], p.column}; };
    std::map<CellPos, const TestCell*> before;
    for (const auto& entry : model) before[entry.first] = store.find(entry.first);
    const size_t blocks = store.block_count();
    store.take_formula_moved();
    const Area a{c.first, 1, c.last, 1};
    store.move_within(a, to);
    Model out;
    for (const auto& [p, cell] : model) out[a.contains(p.row, p.column) ? to(p) : p] = cell;
    const Area sheet{0, 0, kMaxRow, kMaxColumn};
    ASSERT_EQ(listed(store, sheet), listed(out, sheet)) << c.what;
    Listing formulas, want;
    store.each_formula_cell([&](CellPos p, TestCell& cell) { formulas.push_back({p, cell.n}); });
    for (const auto& [p, cell] : out)
      if (cell.formula) want.push_back({p, cell.n});
    std::sort(formulas.begin(), formulas.end());
    EXPECT_EQ(formulas, want) << c.what;
    EXPECT_TRUE(store.take_formula_moved()) << c.what;
    EXPECT_EQ(store.size(), out.size()) << c.what;
    bool same_places = store.block_count() == blocks;
    for (const auto& [p, cell] : before) same_places = same_places && store.find(p) == cell;
    EXPECT_EQ(same_places, c.in_place) << c.what;
  }
}

// Cells written in any order but row order wait beside the blocks until a walk or an edit of many
// cells, or enough of them, puts them in: finds, overwrites, removals and rows put in one pass see
// them all the while.
TEST(EngineCellStore, CellsWrittenInAnyOrderWaitAndSettle) {
  std::mt19937 rng(20261228);
  Store store;
  Model model;
  std::vector<CellPos> order;
  for (int32_t r = 0; r < 12000; ++r)
    for (int32_t c = 0; c < 3; ++c) order.push_back({r * (c + 1), c * 7});
  std::shuffle(order.begin(), order.end(), rng);
  auto pick = [&] { return order[std::uniform_int_distribution<size_t>(0, order.size() - 1)(rng)]; };
  for (size_t i = 0; i < order.size(); ++i) {
    const int op = std::uniform_int_distribution<int>(0, 99)(rng);
    if (op < 85) {
      const CellPos p = order[i];
      bool made;
      TestCell& c = store.emplace(p, made, int64_t(i), i % 13 == 0);
      ASSERT_EQ(made, model.count(p) == 0) << i;
      if (!made) c = TestCell(int64_t(i), i % 13 == 0);
      model[p] = TestCell(int64_t(i), i % 13 == 0);
    } else if (op < 90) {
      const CellPos p = pick();
      ASSERT_EQ(store.erase(p), model.erase(p) == 1) << i;
    } else if (op < 97) {
      const CellPos p = pick();
      const TestCell* c = store.find(p);
      auto it = model.find(p);
      ASSERT_EQ(c != nullptr, it != model.end()) << i;
      if (c) {
        ASSERT_EQ(c->n, it->second.n) << i;
      }
    } else {
      // A few rows of a column put in one pass, each made or kept.
      const CellPos p = pick();
      const int32_t last = std::min(kMaxRow, p.row + std::uniform_int_distribution<int32_t>(0, 3)(rng));
      put_rows(store, model, p, last, int64_t(i) * 100000);
    }
    ASSERT_EQ(store.size(), model.size()) << i;
    if (i % 4000 == 0 || i + 1 == order.size()) {
      const Area sheet{0, 0, kMaxRow, kMaxColumn};
      ASSERT_EQ(listed(store, sheet), listed(model, sheet)) << i;
      Listing formulas, want;
      store.each_formula_cell([&](CellPos q, TestCell& c) { formulas.push_back({q, c.n}); });
      for (const auto& [q, c] : model)
        if (c.formula) want.push_back({q, c.n});
      std::sort(formulas.begin(), formulas.end());
      ASSERT_EQ(formulas, want) << i;
    }
  }
  // Settled, the blocks are the runs of consecutive rows (of at most a block's cells).
  std::vector<std::pair<int32_t, int32_t>> places;  // (column, row)
  for (const auto& entry : model) places.push_back({entry.first.column, entry.first.row});
  std::sort(places.begin(), places.end());
  size_t runs = 0;
  for (size_t k = 0; k < places.size(); ++k)
    if (k == 0 || places[k].first != places[k - 1].first || places[k].second != places[k - 1].second + 1) ++runs;
  EXPECT_GE(store.block_count(), runs);
  EXPECT_LE(store.block_count(), runs + model.size() / size_t(Store::kBlockCells) + 64);
}

// The same cells written in each order: in row order, backwards, in shuffled rows and columns, the
// even rows before the odd ones (each odd row joins two blocks), in strides, and by column in
// shuffled column order. Between the writes, cells are found and removed, a few rows are put in one
// pass and small areas are read (which look among the cells waiting without settling them); the
// store matches the map, and a formula cell moved in memory is told.
TEST(EngineCellStore, WritesInEveryOrderMatchAMap) {
  constexpr int32_t kRows = 3 * Store::kBlockCells + 100, kColumns = 4;
  std::mt19937 rng(20261228);
  auto shuffled = [&](std::vector<CellPos> v) {
    std::shuffle(v.begin(), v.end(), rng);
    return v;
  };
  std::vector<CellPos> by_row, by_column;
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) by_row.push_back({r, c * 3});
  for (int32_t c = 0; c < kColumns; ++c)
    for (int32_t r = 0; r < kRows; ++r) by_column.push_back({r, c * 3});
  auto sorted_by = [&](auto key) {
    std::vector<CellPos> v = by_row;
    std::stable_sort(v.begin(), v.end(), [&](CellPos a, CellPos b) { return key(a) < key(b); });
    return v;
  };
  std::vector<int32_t> column_order{0, 1, 2, 3};
  std::shuffle(column_order.begin(), column_order.end(), rng);
  const struct {
    const char* what;
    std::vector<CellPos> order;
  } cases[] = {
    {"row order", by_row},
    {"backwards", std::vector<CellPos>(by_row.rbegin(), by_row.rend())},
    {"shuffled", shuffled(by_row)},
    {"even rows first", sorted_by([](CellPos p) { return p.row % 2; })},
    {"strides of 37 rows", sorted_by([](CellPos p) { return p.row % 37; })},
    {"shuffled columns", sorted_by([&](CellPos p) { return column_order[size_t(p.column / 3)]; })},
    {"by column, shuffled rows", [&] {
       std::vector<CellPos> v;
       for (int32_t c = 0; c < kColumns; ++c) {
         std::vector<CellPos> rows(by_column.begin() + c * kRows, by_column.begin() + (c + 1) * kRows);
         for (CellPos p : shuffled(rows)) v.push_back(p);
       }
       return v;
     }()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Store store;
    Model model;
    std::map<CellPos, const TestCell*> where;  // formula cells' places at the last look
    auto pick = [&] { return k.order[std::uniform_int_distribution<size_t>(0, k.order.size() - 1)(rng)]; };
    for (size_t i = 0; i < k.order.size(); ++i) {
      const CellPos p = k.order[i];
      bool made;
      const bool formula = i % 11 == 0;
      TestCell& c = store.emplace(p, made, int64_t(i), formula);
      ASSERT_EQ(made, model.count(p) == 0) << i;
      if (!made) {
        c = TestCell(int64_t(i), formula);  // in place: a formula is told
        if (formula) store.note_formula(p);
      }
      model[p] = TestCell(int64_t(i), formula);
      const int op = std::uniform_int_distribution<int>(0, 99)(rng);
      if (op < 10) {
        const CellPos q = pick();
        const TestCell* found = store.find(q);
        auto it = model.find(q);
        ASSERT_EQ(found != nullptr, it != model.end()) << i;
        if (found) {
          ASSERT_EQ(found->n, it->second.n) << i;
        }
      } else if (op < 13) {
        const CellPos q = pick();
        ASSERT_EQ(store.erase(q), model.erase(q) == 1) << i;
      } else if (op < 15) {
        const CellPos q = pick();
        const int32_t last = std::min(kRows - 1, q.row + std::uniform_int_distribution<int32_t>(0, 2)(rng));
        put_rows(store, model, q, last, -int64_t(i) * 100000);
      } else if (op < 17) {
        const CellPos q = pick();
        const Area a{q.row, 0, std::min(kRows - 1, q.row + 5), 3 * kColumns};
        ASSERT_EQ(listed(store, a), listed(model, a)) << i;
      }
      ASSERT_EQ(store.size(), model.size()) << i;
      if (i % 3000 == 0 || i + 1 == k.order.size()) {
        const Area sheet{0, 0, kMaxRow, kMaxColumn};
        ASSERT_EQ(listed(store, sheet), listed(model, sheet)) << i;
        // The walk settled the store: a formula cell not where it was at the last look was told.
        std::map<CellPos, const TestCell*> now;
        store.each_formula_cell([&](CellPos q, TestCell& f) { now[q] = &f; });
        bool moved = false;
        for (const auto& [q, at] : where) moved = moved || (now.count(q) && now[q] != at);
        const bool told = store.take_formula_moved();
        if (moved) {
          ASSERT_TRUE(told) << i;
        }
        where = now;
        size_t formulas = 0;
        for (const auto& entry : model) formulas += entry.second.formula;
        ASSERT_EQ(now.size(), formulas) << i;
      }
    }
  }
}

// Cells that wait on both sides of a block make it again when they settle: its formula cell moves,
// and the store tells it.
TEST(EngineCellStore, SettlingTellsWhenAFormulaCellMoves) {
  Store store;
  bool made;
  for (int32_t r : {0, 1, 2, 500, 501, 502, 2000}) store.emplace({r, 0}, made, r, r == 501);
  ASSERT_EQ(store.block_count(), 3u);
  store.take_formula_moved();
  const TestCell* before = store.find({501, 0});
  for (int32_t r : {1000, 150}) store.emplace({r, 0}, made, r, false);  // before the last block: they wait
  EXPECT_EQ(store.find({501, 0}), before);
  EXPECT_FALSE(store.take_formula_moved());
  ASSERT_EQ(store.block_count(), 5u);  // settled
  ASSERT_NE(store.find({501, 0}), before);
  EXPECT_TRUE(store.take_formula_moved());
  EXPECT_EQ(listed(store, Area{0, 0, kMaxRow, 0}),
            (Listing{{{0, 0}, 0}, {{1, 0}, 1}, {{2, 0}, 2}, {{150, 0}, 150}, {{500, 0}, 500}, {{501, 0}, 501}, {{502, 0}, 502}, {{1000, 0}, 1000}, {{2000, 0}, 2000}}));
}

// Where formula cells move in memory, the store tells the rows they stood in: a cell removed inside
// a block moves those after it, the first one removed or one put before the block moves the rest;
// a formula cell that waited and settles tells the row it settles in.
TEST(EngineCellStore, TellsTheRowsFormulaCellsMovedFrom) {
  struct Case {
    const char* what;
    std::function<void(Store&)> edit;
    Store::MovedRows want;
  };
  const Case cases[] = {
    {"a cell removed inside", [](Store& s) { s.erase({30, 1}); }, {1, 60, 60}},
    {"the first cell removed", [](Store& s) { s.erase({1, 1}); }, {1, 10, 60}},
    {"a cell put before", [](Store& s) {
       bool made;
       s.emplace({0, 1}, made, 0, false);
     },
     {1, 10, 60}},
    {"a formula cell that waited settles", [](Store& s) {
       bool made;
       s.emplace({300, 1}, made, 300, false);
       s.emplace({200, 1}, made, 200, true);  // before the column's last block: it waits
       s.settle();
     },
     {1, 200, 200}},
  };
  for (const Case& c : cases) {
    Store store;
    bool made;
    for (int32_t r = 1; r < 100; ++r) {
      store.emplace({r, 0}, made, r, false);
      store.emplace({r, 1}, made, r, r == 10 || r == 20 || r == 60);
    }
    store.take_formula_moved();
    c.edit(store);
    std::vector<Store::MovedRows> rows;
    EXPECT_TRUE(store.take_formula_moved(&rows)) << c.what;
    EXPECT_EQ(rows, std::vector<Store::MovedRows>{c.want}) << c.what;
  }
}

// Between two settles, cells written, found, removed and written again at the same places in any
// order: neighbouring rows share the words that keep the places of the cells waiting, and far
// columns and rows their own; more columns than keep their words side by side have them hashed.
TEST(EngineCellStore, WaitingCellsAreFoundRemovedAndWrittenAgainBeforeTheySettle) {
  std::mt19937 rng(20261228);
  Store store;
  Model model;
  std::vector<int32_t> columns{0, 1, 3, kMaxColumn};
  for (int32_t c = 10; c < 30; ++c) columns.push_back(c);
  std::vector<CellPos> places;
  for (int32_t c : columns)
    for (int32_t r = 0; r < (c < 10 || c == kMaxColumn ? 6000 : 300); ++r)
      places.push_back({c == kMaxColumn ? kMaxRow - r : r * (c % 10 + 1), c});
  std::shuffle(places.begin(), places.end(), rng);
  // A cell at the end of each column, so that those written after it are not appended.
  for (int32_t c : columns) {
    bool made;
    store.emplace({kMaxRow, c}, made, -1, false);
    model[{kMaxRow, c}] = TestCell(-1, false);
  }
  const size_t active = places.size() / 3;  // the places written so far: the first of them
  for (int step = 0; step < 40000; ++step) {
    const size_t reach = std::min(places.size(), active + size_t(step) / 3);
    const CellPos p = places[std::uniform_int_distribution<size_t>(0, reach - 1)(rng)];
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    if (op < 5) {
      bool made;
      TestCell& c = store.emplace(p, made, int64_t(step), step % 7 == 0);
      ASSERT_EQ(made, model.count(p) == 0) << step;
      if (!made) {
        c = TestCell(step, step % 7 == 0);  // in place: a formula is told
        if (c.formula) store.note_formula(p);
      }
      model[p] = TestCell(step, step % 7 == 0);
    } else if (op < 7) {
      ASSERT_EQ(store.erase(p), model.erase(p) == 1) << step;
    } else {
      const TestCell* c = store.find(p);
      auto it = model.find(p);
      ASSERT_EQ(c != nullptr, it != model.end()) << step;
      if (c) {
        ASSERT_EQ(c->n, it->second.n) << step;
      }
    }
    ASSERT_EQ(store.size(), model.size()) << step;
  }
  const Area sheet{0, 0, kMaxRow, kMaxColumn};
  ASSERT_EQ(listed(store, sheet), listed(model, sheet));
  for (const CellPos& p : places) {
    const TestCell* c = store.find(p);
    ASSERT_EQ(c != nullptr, model.count(p) == 1);
    if (c) {
      ASSERT_EQ(c->n, model[p].n);
    }
  }
  EXPECT_EQ(formula_cells(store), formula_cells(model));
}

// Cells that wait settle into blocks with the cells of the blocks beside them, over the edges that
// matter: rows on both sides of a block's most cells and of a word of 64 rows, the last rows of a
// sheet, the sixteenth column (the columns past it keep their places hashed), and a column whose
// blocks are all removed while its cells wait. Between the writes and the settle, cells waiting and
// in the blocks are written again, removed, written once more and put in one pass.
TEST(EngineCellStore, CellsThatWaitSettleWithTheBlocksBesideThem) {
  constexpr int32_t kB = Store::kBlockCells;
  auto rows = [](int32_t column, int32_t from, int32_t to) {  // [from, to)
    std::vector<CellPos> v;
    for (int32_t r = from; r < to; ++r) v.push_back({r, column});
    return v;
  };
  const std::vector<int32_t> edges{0, 1, 62, 63, 64, 65, 127, 128, kB - 1, kB, kB + 1, 2 * kB - 1, 2 * kB, 2 * kB + 1};
  struct Case {
    const char* what;
    std::vector<CellPos> in_order;  // written first, in this order: blocks
    std::vector<CellPos> shuffled;  // then in shuffled order: most wait
    std::vector<CellPos> emptied;   // removed once those are written
  };
  std::vector<Case> cases;
  {
    Case c{"block and word edges", {}, {}, {}};
    for (int32_t r = 0; r < 2 * kB + 100; ++r)
      if (std::find(edges.begin(), edges.end(), r) == edges.end() && (r < 500 || r > 520)) c.in_order.push_back({r, 0});
    for (int32_t r : edges) c.shuffled.push_back({r, 0});
    for (const CellPos& p : rows(0, 500, 521)) c.shuffled.push_back(p);
    cases.push_back(c);
  }
  {
    Case c{"the sixteenth column", {}, {}, {}};
    for (int32_t col = 0; col < 19; ++col) c.in_order.push_back({5000, col * 2});
    for (int32_t col = 0; col < 19; ++col)
      for (const CellPos& p : rows(col * 2, 0, 300)) c.shuffled.push_back(p);
    cases.push_back(c);
  }
  {
    Case c{"the last rows", rows(3, kMaxRow - 2, kMaxRow + 1), rows(3, kMaxRow - 200, kMaxRow - 2), {}};
    c.shuffled.push_back({0, 3});
    cases.push_back(c);
  }
  {
    Case c{"a column emptied while its cells wait", rows(2, 100, 111), rows(2, 0, 90), rows(2, 100, 111)};
    cases.push_back(c);
  }
  std::mt19937 rng(20261229);
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    Store store;
    Model model;
    int64_t n = 0;
    auto write = [&](CellPos p) {
      bool made;
      const bool formula = ++n % 9 == 0;
      TestCell& c = store.emplace(p, made, n, formula);
      ASSERT_EQ(made, model.count(p) == 0) << p.row << "," << p.column;
      if (!made) {
        c = TestCell(n, formula);
        if (formula) store.note_formula(p);
      }
      model[p] = TestCell(n, formula);
    };
    for (const CellPos& p : k.in_order) write(p);
    const size_t blocks = store.block_count();
    std::shuffle(k.shuffled.begin(), k.shuffled.end(), rng);
    for (const CellPos& p : k.shuffled) write(p);
    for (const CellPos& p : k.emptied) {
      ASSERT_TRUE(store.erase(p));
      model.erase(p);
    }
    // Every place: written again (every 7th), removed (every 5th), and looked for.
    std::vector<CellPos> places = k.in_order;
    places.insert(places.end(), k.shuffled.begin(), k.shuffled.end());
    for (size_t i = 0; i < places.size(); ++i) {
      if (i % 7 == 0) write(places[i]);
      if (i % 5 == 0) {
        ASSERT_EQ(store.erase(places[i]), model.erase(places[i]) == 1) << i;
      }
    }
    for (size_t i = 0; i < places.size(); i += 10) write(places[i]);
    auto look = [&] {
      for (const CellPos& p : places) {
        const TestCell* c = store.find(p);
        ASSERT_EQ(c != nullptr, model.count(p) == 1) << p.row << "," << p.column;
        if (c) {
          ASSERT_EQ(c->n, model[p].n);
        }
      }
    };
    look();
    // A few rows put in one pass beside the cells waiting, then a few more written out of order.
    const CellPos at = k.shuffled[k.shuffled.size() / 2];
    put_rows(store, model, at, std::min(kMaxRow, at.row + 2), -1000000);
    for (size_t i = 1; i < places.size(); i += 10) write(places[i]);
    ASSERT_EQ(store.size(), model.size());
    const Area sheet{0, 0, kMaxRow, kMaxColumn};
    ASSERT_EQ(listed(store, sheet), listed(model, sheet));
    EXPECT_EQ(formula_cells(store), formula_cells(model));
    // Settled: the cells of each run of rows lie in blocks of the run, as few as the blocks of
    // the first writes and the cells that came since allow.
    std::vector<std::pair<int32_t, int32_t>> by_column;  // (column, row)
    for (const auto& entry : model) by_column.push_back({entry.first.column, entry.first.row});
    std::sort(by_column.begin(), by_column.end());
    size_t runs = 0;
    for (size_t i = 0; i < by_column.size(); ++i)
      if (i == 0 || by_column[i].first != by_column[i - 1].first || by_column[i].second != by_column[i - 1].second + 1)
        ++runs;
    EXPECT_GE(store.block_count(), runs);
    EXPECT_LE(store.block_count(), runs + blocks + model.size() / size_t(kB));
    look();
  }
}

// The words of a column's places broken on purpose, so that they disagree with its cells: the
// cells settle by the sort all the same, none lost and none made.
TEST(EngineCellStore, CellsSettleWholeWhereTheWordsOfTheirPlacesDisagree) {
  struct Case {
    const char* what;
    CellPos at;
    bool present;
  };
  const Case cases[] = {
    {"a cell of the blocks without its bit", {50, 0}, false},
    {"a cell waiting without its bit", {700, 0}, false},
    {"the last cell waiting without its bit", {1199, 0}, false},
    {"a cell waiting past a gap without its bit", {610, 0}, false},
    {"a bit in a gap between the cells waiting", {605, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Store store;
    Model model;
    int64_t n = 0;
    auto write = [&](CellPos p) {
      bool made;
      const bool formula = ++n % 9 == 0;
      store.emplace(p, made, n, formula);
      model[p] = TestCell(n, formula);
    };
    // Blocks over rows [0, 100) and [3000, 3100), then rows [100, 1200) but for a gap, written
    // bottom up in two columns: they wait.
    for (int32_t r = 0; r < 100; ++r) write({r, 0});
    for (int32_t r = 3000; r < 3100; ++r) write({r, 0}), write({r, 1});
    for (int32_t r = 1199; r >= 100; --r)
      if (r < 600 || r >= 610) write({r, 0}), write({r, 1});
    store.mark_place_for_tests(k.at, k.present);
    const Area sheet{0, 0, kMaxRow, kMaxColumn};
    ASSERT_EQ(listed(store, sheet), listed(model, sheet));
    ASSERT_EQ(store.size(), model.size());
    EXPECT_EQ(formula_cells(store), formula_cells(model));
    EXPECT_EQ(store.find({605, 0}), nullptr);
    // Cells written after the settle find the words kept again.
    for (int32_t r = 600; r < 610; ++r) write({r, 0});
    ASSERT_EQ(listed(store, sheet), listed(model, sheet));
    EXPECT_EQ(store.size(), model.size());
  }
}

// A calculation points at formula cells: one the store moved since (the cells beside it came or
// went) still gets its result.
TEST(EngineCellStore, FormulaResultsFollowCellsTheStoreMoved) {
  struct Case {
    const char* what;
    void (*edit)(Worksheet&);
  };
  const Case cases[] = {
    {"a value put below it, growing its block", [](Worksheet& ws) { ws.set_value(2, 1, CellValue::integer(7)); }},
    {"a style put below it", [](Worksheet& ws) { ws.set_style_id(2, 1, ws.style_id(0, 3)); }},
    {"the cell above it removed", [](Worksheet& ws) { ws.set_value(0, 1, CellValue()); }},
    {"the cell above it cleared", [](Worksheet& ws) { ws.clear_contents(Area::cell(0, 1)); }},
  };
  for (const Case& c : cases) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    ws.set_number_format(0, 3, "0.00");  // D1: a cell with a style of its own
    ws.set_value(0, 0, CellValue::integer(1));
    ws.set_value(0, 1, CellValue::integer(3));
    ws.set_formula(1, 1, "=A1*2");  // B2, in one block with B1
    ASSERT_EQ(ws.value(1, 1).as_double(), 2) << c.what;
    c.edit(ws);
    ws.set_value(0, 0, CellValue::integer(5));  // a value only: the calculation's order stays
    EXPECT_EQ(ws.value(1, 1).as_double(), 10) << c.what;
  }
}

// What a sheet cell holds, as the reference keeps it.
struct RefCell {
  bool formula = false;
  int64_t n = 0;  // the value, or the number the formula adds 1 to
  bool empty = false;
  uint32_t style = 0;
};
using Reference = std::map<CellPos, RefCell>;

// The used area the reference gives, as a tuple; nothing when no cell holds a value or formula.
std::optional<std::tuple<int32_t, int32_t, int32_t, int32_t>> used_of(const Reference& ref) {
  std::optional<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
  for (const auto& [p, c] : ref) {
    if (c.empty && !c.formula) continue;
    if (!out) out = std::make_tuple(p.row, p.column, p.row, p.column);
    auto& [r0, c0, r1, c1] = *out;
    r0 = std::min(r0, p.row), c0 = std::min(c0, p.column), r1 = std::max(r1, p.row), c1 = std::max(c1, p.column);
  }
  return out;
}

// The sheet's used area against the reference's.
void check_used(const Worksheet& ws, const Reference& ref, int step) {
  Area used;
  std::optional<std::tuple<int32_t, int32_t, int32_t, int32_t>> got;
  if (ws.used_area(used)) got = std::make_tuple(used.first_row, used.first_column, used.last_row, used.last_column);
  ASSERT_EQ(got, used_of(ref)) << "step " << step;
}

void check_sheet(Worksheet& ws, const Reference& ref, int step, bool values) {
  std::vector<CellPos> seen, want;
  ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell&) { seen.push_back({r, c}); });
  for (const auto& [p, c] : ref) want.push_back(p);
  ASSERT_EQ(seen, want) << "step " << step;
  ASSERT_EQ(ws.cell_count(), ref.size());
  for (const auto& [p, c] : ref) {
    const std::string where = "step " + std::to_string(step) + " " + cell_name(p.row, p.column);
    const Cell* cell = ws.find_cell(p.row, p.column);
    ASSERT_NE(cell, nullptr) << where;
    ASSERT_EQ(cell->style(), c.style) << where;
    ASSERT_EQ(cell->has_formula(), c.formula) << where;
    if (c.formula) {
      ASSERT_EQ(ws.formula(p.row, p.column), "=1+" + std::to_string(c.n)) << where;
      if (values) {
        ASSERT_EQ(ws.value(p.row, p.column).as_double(), double(c.n + 1)) << where;
      }
    } else if (c.empty) {
      ASSERT_TRUE(cell->value.is_empty()) << where;
    } else {
      ASSERT_EQ(cell->value.as_int(), c.n) << where;
    }
  }
  check_used(ws, ref, step);
}

// Moves the reference's cells as inserting (count > 0) or deleting (count < 0) rows or columns does.
void shift(Reference& ref, bool rows, int32_t at, int32_t count) {
  Reference out;
  for (const auto& [p, c] : ref) {
    int32_t v = rows ? p.row : p.column;
    if (count < 0 && v >= at && v < at - count) continue;
    if (v >= at) v += count;
    out[rows ? CellPos{v, p.column} : CellPos{p.row, v}] = c;
  }
  ref.swap(out);
}

TEST(EngineCellStore, SheetCellsMatchAReferenceOverRandomEdits) {
  std::mt19937 rng(33);
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style styled = wb.create_style();
  styled.set_custom("0.00");
  const uint32_t style_ids[] = {0, wb.styles().intern(styled)};
  Reference ref;
  // A narrow sheet, tall enough for blocks to fill and split.
  auto pos = [&] {
    return CellPos{std::uniform_int_distribution<int32_t>(0, 1500)(rng), std::uniform_int_distribution<int32_t>(0, 6)(rng)};
  };
  for (int32_t r = 0; r < 1300; ++r) {
    ws.set_value(r, 2, CellValue::integer(r));
    ref[{r, 2}] = RefCell{false, r, false, 0};
    if (r % 50 == 0) {
      ws.set_formula(r, 3, "=1+" + std::to_string(r));
      ref[{r, 3}] = RefCell{true, r, false, 0};
    }
  }
  for (int step = 0; step < 4000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 19)(rng);
    const CellPos p = pos();
    auto it = ref.find(p);
    const uint32_t style = it == ref.end() ? 0 : it->second.style;
    if (op < 7) {  // a value, new or over what was there
      ws.set_value(p.row, p.column, CellValue::integer(step));
      ref[p] = RefCell{false, step, false, style};
    } else if (op < 9) {  // a formula
      ws.set_formula(p.row, p.column, "=1+" + std::to_string(step));
      ref[p] = RefCell{true, step, false, style};
    } else if (op < 11) {  // an empty value: the cell goes unless it has a style
      ws.set_value(p.row, p.column, CellValue());
      if (it != ref.end()) {
        if (style == 0)
          ref.erase(it);
        else
          it->second = RefCell{false, 0, true, style};
      }
    } else if (op < 13) {  // a style: a cell with nothing but the default style goes
      const uint32_t id = style_ids[std::uniform_int_distribution<int>(0, 1)(rng)];
      ws.set_style_id(p.row, p.column, id);
      if (it == ref.end()) {
        if (id != 0) ref[p] = RefCell{false, 0, true, id};
      } else {
        it->second.style = id;
        if (it->second.empty && !it->second.formula && id == 0) ref.erase(it);
      }
    } else if (op < 15) {  // clearing an area: its contents, or everything
      const CellPos q = pos();
      const Area a{std::min(p.row, q.row), std::min(p.column, q.column), std::min(p.row, q.row) + 40,
                   std::max(p.column, q.column)};
      const bool all = op == 14;
      if (all)
        ws.clear(a);
      else
        ws.clear_contents(a);
      for (auto i = ref.begin(); i != ref.end();) {
        if (!a.contains(i->first.row, i->first.column)) {
          ++i;
        } else if (all || i->second.style == 0) {
          i = ref.erase(i);
        } else {
          i->second = RefCell{false, 0, true, i->second.style};
          ++i;
        }
      }
    } else if (op < 19) {  // rows or columns in or out
      const bool rows = op < 17;
      const int32_t at = rows ? p.row : p.column;
      const int32_t count = std::uniform_int_distribution<int32_t>(1, rows ? 30 : 2)(rng);
      if (op % 2 == 1) {
        rows ? ws.insert_rows(at, count) : ws.insert_columns(at, count);
        shift(ref, rows, at, count);
      } else {
        rows ? ws.delete_rows(at, count) : ws.delete_columns(at, count);
        shift(ref, rows, at, -count);
      }
    } else {  // a read, which calculates what changed
      const CellValue v = ws.value(p.row, p.column);
      if (it != ref.end() && it->second.formula) {
        ASSERT_EQ(v.as_double(), double(it->second.n + 1)) << step;
      }
    }
    if (step % 8 == 0) {
      // The values of an area in one call, tall enough to cross blocks; some empty.
      const CellPos q = pos();
      const int32_t height = std::uniform_int_distribution<int32_t>(0, 4)(rng) == 0 ? 1100 : 30;
      const Area a{std::min(p.row, q.row), std::min(p.column, q.column),
                   std::min(p.row, q.row) + std::uniform_int_distribution<int32_t>(0, height)(rng),
                   std::min(p.column, q.column) + std::uniform_int_distribution<int32_t>(0, 1)(rng)};
      std::vector<CellValue> values;
      const int empties = std::uniform_int_distribution<int>(0, 2)(rng);  // none, some or all
      for (int32_t r = a.first_row; r <= a.last_row; ++r)
        for (int32_t c = a.first_column; c <= a.last_column; ++c) {
          const bool empty = empties == 2 || (empties == 1 && std::uniform_int_distribution<int>(0, 3)(rng) == 0);
          const int64_t n = int64_t(step) * 10000 + r;
          values.push_back(empty ? CellValue() : CellValue::integer(n));
          auto at = ref.find({r, c});
          if (!empty)
            ref[{r, c}] = RefCell{false, n, false, at == ref.end() ? 0 : at->second.style};
          else if (at != ref.end() && at->second.style == 0)
            ref.erase(at);
          else if (at != ref.end())
            at->second = RefCell{false, 0, true, at->second.style};
        }
      ws.set_values(a, values);
    }
    if (step % 250 == 0) check_sheet(ws, ref, step, step % 500 == 0);
    // The used area after every edit: it is kept by each one, not found again.
    check_used(ws, ref, step);
    // An area row by row, as writers and ranges go through one.
    const CellPos q = pos();
    const Area a{std::min(p.row, q.row), std::min(p.column, q.column), std::max(p.row, q.row), std::max(p.column, q.column)};
    std::vector<CellPos> seen, want;
    ws.for_each_cell(a, [&](int32_t r, int32_t c, const Cell&) { seen.push_back({r, c}); });
    for (const auto& [cp, c] : ref)
      if (a.contains(cp.row, cp.column)) want.push_back(cp);
    ASSERT_EQ(seen, want) << step;
  }
  check_sheet(ws, ref, -1, true);

  // A copy holds the same cells in the same order.
  Worksheet& copy = wb.add_sheet("Copy");
  copy.copy_from(ws);
  check_sheet(copy, ref, -2, true);
}

}  // namespace
