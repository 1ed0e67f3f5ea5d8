// Cells inserted and deleted in part of a sheet (insert_cells, delete_cells), at random, against a
// reference that moves each cell on its own: values and formulas across the store's blocks, the
// references of formulas (those the band holds follow, those it only meets stay), and their results.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/workbook.h"

using namespace engine;

namespace {

struct BandShift {
  bool rows;          // cells shift down or up (in a band of columns); else right or left
  int32_t at, count;  // count < 0: deleted
  int32_t band_first, band_last;
  bool holds(int32_t lo, int32_t hi) const { return lo >= band_first && hi <= band_last; }
  bool holds(const Area& a) const { return rows ? holds(a.first_column, a.last_column) : holds(a.first_row, a.last_row); }
};

// The lines [lo, hi] of the axis after the shift, each on its own; none when all are deleted.
std::optional<std::pair<int32_t, int32_t>> moved_lines(int32_t lo, int32_t hi, const BandShift& s) {
  if (s.count > 0) {
    if (lo >= s.at) return std::make_pair(lo + s.count, hi + s.count);
    return std::make_pair(lo, hi >= s.at ? hi + s.count : hi);
  }
  const int32_t end = s.at - s.count;  // the first line after those deleted
  int32_t l = lo, h = hi;
  auto keep = [&](int32_t v) { return v < s.at || v >= end; };
  while (l <= h && !keep(l)) ++l;
  while (h >= l && !keep(h)) --h;
  if (l > h) return std::nullopt;
  auto now = [&](int32_t v) { return v >= end ? v + s.count : v; };
  return std::make_pair(now(l), now(h));
}

std::optional<Area> moved(Area a, const BandShift& s) {
  if (!s.holds(a)) return a;
  int32_t& lo = s.rows ? a.first_row : a.first_column;
  int32_t& hi = s.rows ? a.last_row : a.last_column;
  auto l = moved_lines(lo, hi, s);
  if (!l) return std::nullopt;
  lo = l->first;
  hi = l->second;
  return a;
}

// A formula cell: "=SUM(<area>)" of value cells, the area null once deleted.
struct Sum {
  std::optional<Area> area;
  std::string text() const {
    if (!area) return "=SUM(#REF!)";
    return "=SUM(" + cell_name(area->first_row, area->first_column) + ":" + cell_name(area->last_row, area->last_column) + ")";
  }
};

struct Model {
  std::map<CellPos, int64_t> values;
  std::map<CellPos, Sum> sums;

  void apply(const BandShift& s) {
    auto cell = [&](CellPos p) -> std::optional<CellPos> {
      std::optional<Area> a = moved(Area::cell(p.row, p.column), s);
      if (!a) return std::nullopt;
      return CellPos{a->first_row, a->first_column};
    };
    std::map<CellPos, int64_t> v;
    for (const auto& [p, x] : values)
      if (auto q = cell(p)) v[*q] = x;
    std::map<CellPos, Sum> f;
    for (auto [p, sum] : sums) {
      if (sum.area) sum.area = moved(*sum.area, s);
      if (auto q = cell(p)) f[*q] = sum;
    }
    values.swap(v);
    sums.swap(f);
  }
};

// A whole number in [lo, hi].
struct Pick {
  std::mt19937 rng{53};
  int32_t operator()(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
};

}  // namespace

TEST(EngineBandShifts, CellsAndReferencesFollowAsAReferenceMovesEachCell) {
  Pick pick;
  for (int round = 0; round < 25; ++round) {
    Model m;
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    // Values in columns A:H over rows that span more than one block of the store, sums in J:K.
    for (int32_t r = 0; r < 2600; r += pick(1, 3))
      for (int32_t c = 0; c < 8; ++c)
        if (pick(0, 3) != 0) {
          m.values[{r, c}] = r * 10 + c;
          ws.set_value(r, c, CellValue::integer(r * 10 + c));
        }
    for (int32_t r = 0; r < 2600; r += pick(20, 120)) {
      const int32_t top = pick(0, 2590), left = pick(0, 7);
      Sum sum{make_area(top, left, top + pick(0, 9), std::min(7, left + pick(0, 2)))};
      const CellPos p{r, pick(9, 10)};
      m.sums[p] = sum;
      ws.set_formula(p.row, p.column, sum.text());
    }
    for (int step = 0; step < 8; ++step) {
      BandShift s;
      s.rows = pick(0, 1) == 0;
      const bool insert = pick(0, 1) == 0;
      s.at = s.rows ? pick(0, 2700) : pick(0, 11);
      const int32_t n = s.rows ? pick(1, 1500) : pick(1, 3);
      s.count = insert ? n : -n;
      s.band_first = s.rows ? pick(0, 10) : pick(0, 2600);
      s.band_last = s.band_first + (s.rows ? pick(0, 4) : pick(0, 1400));
      const Area area = s.rows ? make_area(s.at, s.band_first, s.at + n - 1, s.band_last)
                               : make_area(s.band_first, s.at, s.band_last, s.at + n - 1);
      const formula::Axis axis = s.rows ? formula::Axis::Rows : formula::Axis::Columns;
      if (insert)
        ws.insert_cells(area, axis, n);
      else
        ws.delete_cells(area, axis);
      m.apply(s);
      SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step));
      ASSERT_EQ(ws.cell_count(), m.values.size() + m.sums.size());
      for (const auto& [p, x] : m.values) {
        const Cell* c = ws.find_cell(p.row, p.column);
        ASSERT_TRUE(c != nullptr && !c->has_formula()) << cell_name(p.row, p.column);
        ASSERT_EQ(c->value, CellValue::integer(x)) << cell_name(p.row, p.column);
      }
      for (const auto& [p, sum] : m.sums) {
        ASSERT_EQ(ws.formula(p.row, p.column), sum.text()) << cell_name(p.row, p.column);
        // Its result, where it sums values only.
        if (!sum.area || std::any_of(m.sums.begin(), m.sums.end(), [&](const auto& f) {
              return sum.area->contains(f.first.row, f.first.column);
            }))
          continue;
        int64_t total = 0;
        for (auto it = m.values.lower_bound({sum.area->first_row, 0}); it != m.values.end() && it->first.row <= sum.area->last_row; ++it)
          if (sum.area->contains(it->first.row, it->first.column)) total += it->second;
        ASSERT_EQ(ws.value(p.row, p.column).as_double(), double(total)) << cell_name(p.row, p.column) << " " << sum.text();
      }
    }
  }
}

// A shift after which a formula would outgrow 8,192 units is refused before anything changes,
// whichever formula it is: a cell's on the sheet or on another, a name's, a rule's.
TEST(EngineBandShifts, AShiftThatWouldMakeAFormulaTooLongChangesNothing) {
  // Each of 8,192 units, one short of the limit once A9 is A10 or #REF!.
  auto text = [](const std::string& ref) { return ref + "&\"" + std::string(8192 - 3 - ref.size(), 'x') + "\""; };
  for (int which = 0; which < 4; ++which) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    Worksheet& other = wb.add_sheet("Other");
    ws.set_value(8, 0, CellValue::integer(9));
    ws.set_formula(0, 3, "=A9+1");
    auto v = std::make_shared<DataValidation>();
    v->areas = {parse_area("C1:C3")};
    ws.rules().validations.push_back(v);
    if (which == 0) ws.set_formula(0, 1, "=" + text("A9"));
    if (which == 1) other.set_formula(0, 1, "=" + text("Sheet1!A9"));
    if (which == 2) wb.add_name("Long", "=" + text("Sheet1!$A$9"));
    if (which == 3) v->formula1 = text("A9");
    for (int edit = 0; edit < 3; ++edit) {
      SCOPED_TRACE("formula " + std::to_string(which) + ", edit " + std::to_string(edit));
      try {
        if (edit == 0) ws.insert_rows(2, 1);
        if (edit == 1) ws.insert_cells(parse_area("A1:A1"), formula::Axis::Rows, 1);
        if (edit == 2) ws.delete_cells(parse_area("A9:A9"), formula::Axis::Rows);  // A9 becomes #REF!
        FAIL() << "not refused";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
        EXPECT_NE(std::string(e.what()).find("units long"), std::string::npos) << e.what();
      }
      EXPECT_EQ(ws.value(8, 0), CellValue::integer(9));
      EXPECT_EQ(ws.formula(0, 3), "=A9+1");
      EXPECT_EQ(v->areas, std::vector<Area>{parse_area("C1:C3")});
    }
  }
}
