// Calculation of what changed against a full calculation: two workbooks take the same random
// edits; one calculates only what the edits reach, the other everything each time.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/files.h"
#include "engine/workbook.h"
#include "engine_packages.h"

using namespace engine;

namespace {

constexpr int32_t kRows = 100, kColumns = 6;

std::string show(const CellValue& v) {
  std::ostringstream out;
  out.precision(17);
  switch (v.type()) {
  case CellType::Empty: return "empty";
  case CellType::Bool: return v.as_bool() ? "TRUE" : "FALSE";
  case CellType::String: return "'" + std::string(v.as_string());
  case CellType::Error: return error_text(v.as_error());
  default: out << v.as_double(); return out.str();
  }
}

// Every cell of every sheet, as text.
std::string contents(Workbook& wb) {
  std::ostringstream out;
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    Worksheet& s = wb.sheet(i);
    out << "[" << s.name() << "]\n";
    Area used;
    if (!s.used_area(used)) continue;
    s.for_each_cell(used, [&](int32_t r, int32_t c, const Cell& cell) {
      out << cell_name(r, c) << "=" << show(cell.value) << "\n";
    });
  }
  for (const auto& [sheet, p] : wb.circular_cells()) out << "circular " << sheet << " " << cell_name(p.row, p.column) << "\n";
  return out.str();
}

// Values of an area put cell by cell, row after row, once the first cell of a larger array formula
// (which refuses its value) is tried: what one call putting them all must match.
void put_cell_by_cell(Worksheet& s, const Area& a, const std::vector<CellValue>& values) {
  s.for_each_cell(a, [&](int32_t row, int32_t column, const Cell& cell) {
    if (cell.in_array() && !Area::cell(row, column).contains(cell.array_area())) s.set_value(row, column, CellValue());
  });
  size_t i = 0;
  for (int32_t row = a.first_row; row <= a.last_row; ++row)
    for (int32_t column = a.first_column; column <= a.last_column; ++column) s.set_value(row, column, values[i++]);
}

class Edits {
 public:
  // `volatile_formulas`: formulas may read TODAY() (whose clock a workbook opened does not keep).
  explicit Edits(unsigned seed, bool volatile_formulas = true) : rng_(seed), volatile_(volatile_formulas) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string cell() {
    return std::string(pick(4) == 0 ? "Sheet2!" : "") + column_name(pick(kColumns)) + std::to_string(1 + pick(kRows));
  }
  std::string column() {
    const std::string c = column_name(pick(kColumns));
    return c + "1:" + c + std::to_string(kRows);
  }
  std::string area() {
    const int r = 1 + pick(kRows), c = pick(kColumns);
    return column_name(c) + std::to_string(r) + ":" + column_name(std::min(kColumns - 1, c + pick(3))) +
           std::to_string(std::min(kRows, r + pick(20)));
  }
  std::string criterion() {
    static const char* const kCriteria[] = {"\"a\"", "\"B\"", "2", "\">1\"", "\"<>a\"", "\"c*\""};
    return kCriteria[pick(6)];
  }

  std::string formula() {
    switch (pick(15)) {
    case 0: return "=" + cell() + "+" + cell();
    case 1: return "=SUM(" + area() + ")";
    case 2: return "=IF(" + cell() + ">2," + cell() + "," + cell() + ")";
    case 3: return "=COUNTIF(" + column() + "," + criterion() + ")";
    case 4: return "=COUNTIFS(" + column() + "," + criterion() + "," + column() + "," + criterion() + ")";
    case 5: return "=SUMIFS(" + column() + "," + column() + "," + criterion() + "," + column() + "," + criterion() + ")";
    case 6: return "=AVERAGEIFS(" + column() + "," + column() + "," + criterion() + "," + column() + "," + criterion() + ")";
    case 7: return "=INDEX(" + column() + ",MATCH(" + cell() + "," + column() + ",0))";
    case 8: return "=VLOOKUP(" + cell() + ",A1:C" + std::to_string(kRows) + ",2,FALSE)";
    case 9: return "=" + cell() + "/" + cell();
    case 10:  // rare: what reads a volatile formula is calculated every time
      return pick(10) || !volatile_ ? "=" + cell() + "*2" : "=TODAY()-45000+" + cell();
    case 11: return "=Total*2+" + cell();
    case 12: return "=AND(" + cell() + ">1," + cell() + "<4)";
    // The values summed: as many cells as the criteria's from the one given.
    case 13: return "=SUMIF(" + column() + "," + criterion() + "," + column_name(pick(kColumns)) + "1)";
    default: return "=" + cell() + "&\"x\"";
    }
  }

  CellValue value() {
    switch (pick(6)) {
    case 0: return CellValue();
    case 1: return CellValue::string(pick(2) ? "a" : "B");
    case 2: return CellValue::string(pick(2) ? "A" : "cat");
    case 3: return CellValue::boolean(pick(2) == 0);
    default: return CellValue::number(pick(5));
    }
  }

  // One random edit, the same on both workbooks; an edit one refuses the other refuses too.
  void apply(Workbook& incremental, Workbook& full) {
    std::function<void(Workbook&)> edit;
    const int32_t r = pick(kRows), c = pick(kColumns);
    const size_t sheet = size_t(pick(2));
    const int kind = pick(48);
    if (kind >= 40) {
      // Values of an area in one call on one side, cell by cell on the other, where a cell of a
      // larger array formula refuses first.
      const Area a{r, c, r + pick(6), std::min(kColumns - 1, c + pick(3))};
      std::vector<CellValue> values;
      for (int64_t i = 0; i < a.cell_count(); ++i) values.push_back(value());
      std::string refused, want;
      try {
        std::vector<CellValue> moved = values;
        incremental.sheet(sheet).set_values(a, moved);
      } catch (const EngineError& e) {
        refused = e.what();
      }
      try {
        put_cell_by_cell(full.sheet(sheet), a, values);
      } catch (const EngineError& e) {
        want = e.what();
      }
      EXPECT_EQ(refused, want);
      return;
    }
    if (kind < 18) {
      CellValue v = value();
      edit = [=](Workbook& wb) { wb.sheet(sheet).set_value(r, c, v); };
    } else if (kind < 28) {
      std::string f = formula();
      edit = [=](Workbook& wb) { wb.sheet(sheet).set_formula(r, c, f); };
    } else if (kind < 30) {
      std::string f = "=" + column_name(c) + "1:" + column_name(c) + "3*2";
      edit = [=](Workbook& wb) { wb.sheet(sheet).set_array_formula({r, c, r + 2, c}, f); };
    } else if (kind < 34) {
      const int32_t at = pick(kRows), count = 1 + pick(3);
      const bool rows = pick(2) == 0, insert = pick(2) == 0;
      edit = [=](Workbook& wb) {
        Worksheet& s = wb.sheet(sheet);
        if (rows)
          insert ? s.insert_rows(at, count) : s.delete_rows(at, count);
        else
          insert ? s.insert_columns(at % kColumns, count) : s.delete_columns(at % kColumns, count);
      };
    } else if (kind < 36) {
      std::string target = "=Sheet1!$" + column_name(c) + "$1:$" + column_name(c) + "$" + std::to_string(1 + r);
      if (pick(2)) target = "=SUM(" + target.substr(1) + ")";
      edit = [=](Workbook& wb) { wb.set_refers_to(0, target); };
    } else if (kind < 37) {
      edit = [=](Workbook& wb) {
        if (wb.sheet_count() < 3)
          wb.add_sheet("Extra");
        else
          wb.remove_sheet(2);
      };
    } else if (kind < 38) {
      std::string name = pick(2) ? "Data" : "Sheet2";
      edit = [=](Workbook& wb) { wb.sheet(1).set_name(name); };
    } else {
      edit = [=](Workbook& wb) { wb.sheet(sheet).clear_contents({r, c, r + 3, c}); };
    }
    std::string refused;
    try {
      edit(incremental);
    } catch (const EngineError& e) {
      refused = e.what();
    }
    try {
      edit(full);
      EXPECT_EQ(refused, "");
    } catch (const EngineError& e) {
      EXPECT_EQ(refused, e.what());
    }
  }

 private:
  std::mt19937 rng_;
  bool volatile_ = true;
};

// Every plan of calculation checked against its invariant after each step, while it lives.
struct PlanChecks {
  PlanChecks() { Workbook::check_plans(true); }
  ~PlanChecks() { Workbook::check_plans(false); }
};

void fill(Workbook& wb, unsigned seed, bool volatile_formulas = true) {
  wb.set_clock([] { return 45000.25; });
  wb.add_sheet("Sheet2");
  wb.add_name("Total", "=Sheet1!$A$1:$A$10");
  Edits e(seed, volatile_formulas);
  for (size_t s = 0; s < 2; ++s)
    for (int32_t r = 0; r < kRows; ++r)
      for (int32_t c = 0; c < kColumns; ++c) {
        if (e.pick(8) == 0)
          wb.sheet(s).set_formula(r, c, e.formula());
        else
          wb.sheet(s).set_value(r, c, e.value());
      }
}

}  // namespace

// Seeded rounds of edits: after each round the workbook calculated for what changed holds what a
// full calculation gives, every cell and the circular ones. Rounds mostly change values, so that
// the calculation of changes is what runs; reading a value calculates as calculate() does.
TEST(EngineIncremental, MatchesFullCalculationOverRandomEdits) {
  const PlanChecks checks;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Workbook incremental, full;
    fill(incremental, seed);
    fill(full, seed);
    incremental.calculate();
    Edits edits(seed * 7919);
    for (int round = 0; round < 60; ++round) {
      const int count = 1 + edits.pick(3);
      for (int k = 0; k < count; ++k) edits.apply(incremental, full);
      if (edits.pick(3) == 0)
        incremental.sheet(0).value(0, 0);
      else
        incremental.calculate();
      full.set_clock([] { return 45000.25; });  // every formula calculated again
      full.calculate();
      ASSERT_EQ(contents(incremental), contents(full)) << "seed " << seed << " round " << round;
    }
  }
}

// The same after an open: the first changes are calculated for what they reach, as later ones.
TEST(EngineIncremental, MatchesFullCalculationFromTheFirstChangeAfterAnOpen) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Workbook made;
    fill(made, seed, false);
    made.calculate();
    engine_test::MemorySink file;
    save_workbook(made, file);
    auto incremental = open_workbook_from_memory(file.bytes);
    auto full = open_workbook_from_memory(file.bytes);
    Edits edits(seed * 104729, false);
    for (int round = 0; round < 30; ++round) {
      for (int k = 0; k < 1 + edits.pick(3); ++k) edits.apply(*incremental, *full);
      incremental->sheet(0).value(0, 0);
      full->set_clock([] { return 45000.25; });  // every formula calculated again
      full->calculate();
      ASSERT_EQ(contents(*incremental), contents(*full)) << "seed " << seed << " round " << round;
    }
  }
}

// A long chain: a change at its end evaluates a few cells, one at its start all of them, and a
// calculation with nothing changed evaluates only the volatile formulas and what reads them.
TEST(EngineIncremental, ChainChangedAtEitherEnd) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  constexpr int32_t n = 2000;
  s.set_value(0, 0, CellValue::number(1));
  for (int32_t r = 1; r < n; ++r) s.set_formula(r, 0, "=A" + std::to_string(r) + "+1");
  s.set_value(0, 1, CellValue::number(10));
  s.set_formula(0, 2, "=A" + std::to_string(n) + "+B1");
  s.set_formula(1, 2, "=TODAY()*0+C1");
  wb.set_clock([] { return 100.0; });
  wb.calculate();
  EXPECT_EQ(s.value(0, 2).as_double(), n + 10);
  s.set_value(0, 1, CellValue::number(20));
  EXPECT_EQ(s.value(0, 2).as_double(), n + 20);
  EXPECT_EQ(s.value(1, 2).as_double(), n + 20);
  s.set_value(0, 0, CellValue::number(5));
  EXPECT_EQ(s.value(n - 1, 0).as_double(), n + 4);
  EXPECT_EQ(s.value(0, 2).as_double(), n + 24);
  // A cell no formula reads changes nothing.
  s.set_value(5000, 5, CellValue::number(1));
  wb.calculate();
  EXPECT_EQ(s.value(1, 2).as_double(), n + 24);
}

// A result a loader sets on a formula cell stands until the next calculation, which calculates
// the formula and what reads it again.
TEST(EngineIncremental, CachedResultIsCalculatedAgain) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  s.set_value(0, 0, CellValue::number(2));
  s.set_formula(0, 1, "=A1*3");
  s.set_formula(0, 2, "=B1+1");
  wb.calculate();
  s.set_cached_value(0, 1, CellValue::number(100));
  EXPECT_EQ(s.value(0, 1).as_double(), 100);
  wb.calculate();
  EXPECT_EQ(s.value(0, 1).as_double(), 6);
  EXPECT_EQ(s.value(0, 2).as_double(), 7);
}

// SUMIF and AVERAGEIF read as many cells as their criteria's from the first one of their values:
// a change there is calculated, however few cells the values' reference names.
TEST(EngineIncremental, ValuesBeyondTheReferenceWritten) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  for (int32_t r = 0; r < 4; ++r) {
    s.set_value(r, 0, CellValue::string(r % 2 ? "x" : "y"));
    s.set_value(r, 1, CellValue::number(r));
  }
  s.set_formula(0, 2, "=SUMIF(A1:A4,\"x\",B1)");
  s.set_formula(1, 2, "=AVERAGEIF((A1:A4),\"x\",B1:B2)");
  s.set_formula(2, 2, "=C1*10");
  EXPECT_EQ(s.value(0, 2).as_double(), 4);
  s.set_value(3, 1, CellValue::number(13));
  EXPECT_EQ(s.value(0, 2).as_double(), 14);
  EXPECT_EQ(s.value(1, 2).as_double(), 7);
  EXPECT_EQ(s.value(2, 2).as_double(), 140);
}

// A volatile formula is calculated at every calculation, and what reads it with it.
TEST(EngineIncremental, VolatileEveryTime) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  double now = 100;
  wb.set_clock([&] { return now; });
  s.set_formula(0, 0, "=NOW()");
  s.set_formula(0, 1, "=A1+1");
  s.set_value(0, 2, CellValue::number(1));
  s.set_formula(0, 3, "=C1*2");
  wb.calculate();
  EXPECT_EQ(s.value(0, 1).as_double(), 101);
  now = 200;
  wb.calculate();
  EXPECT_EQ(s.value(0, 1).as_double(), 201);
  EXPECT_EQ(s.value(0, 3).as_double(), 2);
}

// A volatile formula, or one whose reads do not follow its references (SUMIF's values), edited in
// place again and again stays one entry of the plan's lists (invariant 4, which the plan checks
// throw on), and the plan is kept.
TEST(EngineIncremental, VolatileEditedAgainAndAgain) {
  const PlanChecks checks;
  for (const char* formula : {"=NOW()*0+B1", "=TODAY()*0+B1", "=SUMIF(B1:B2,\">0\",B1)"}) {
    Workbook wb;
    wb.set_clock([] { return 100.0; });
    Worksheet& s = wb.sheet(0);
    s.set_value(0, 1, CellValue::number(1));
    s.set_formula(0, 0, formula);
    s.set_formula(0, 2, "=A1*2");
    wb.calculate();
    const size_t made = wb.plans_made();
    for (int k = 2; k < 40; ++k) {
      s.set_value(0, 1, CellValue::number(k));
      s.set_formula(0, 0, formula);
      ASSERT_NO_THROW(wb.calculate()) << formula << " edit " << k;
      EXPECT_EQ(s.value(0, 2).as_double(), 2 * k) << formula;
    }
    EXPECT_EQ(wb.plans_made(), made) << formula;
  }
}

// Many changes against many areas read calculate everything, with the same results.
TEST(EngineIncremental, ManyChangesCalculateEverything) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  constexpr int32_t n = 2000;
  for (int32_t r = 0; r < n; ++r) {
    s.set_value(r, 0, CellValue::number(1));
    s.set_formula(r, 1, "=SUM(A$1:A" + std::to_string(r + 1) + ")");
  }
  wb.calculate();
  EXPECT_EQ(s.value(n - 1, 1).as_double(), n);
  for (int32_t r = 0; r < n; r += 2) s.set_value(r, 0, CellValue::number(3));  // past what is followed cell by cell
  EXPECT_EQ(s.value(n - 1, 1).as_double(), 2 * n);
  EXPECT_EQ(s.value(2, 1).as_double(), 7);
  s.set_value(1, 0, CellValue::number(0));  // and one change after
  EXPECT_EQ(s.value(n - 1, 1).as_double(), 2 * n - 1);
}

// Values of an area put in one call mark what reads them as the same values put cell by cell do:
// over values, formulas, an array formula of one cell, in one block of a column and across two.
TEST(EngineIncremental, AreaPutMarksWhatReadsIt) {
  const Area areas[] = {{2, 0, 2, 0}, {0, 0, 39, 0}, {5, 0, 12, 4}, {1020, 0, 1030, 2}, {1030, 0, 1040, 1}, {3, 3, 4, 3}};
  for (const Area& a : areas) {
    Workbook bulk, single;
    for (Workbook* wb : {&bulk, &single}) {
      Worksheet& s = wb->sheet(0);
      for (int32_t r = 0; r < 1100; ++r) s.set_value(r, 0, CellValue::number(r % 7));
      for (int32_t r = 0; r < 40; ++r) s.set_formula(r, 1, "=A" + std::to_string(r + 1) + "*2");
      s.set_formula(0, 2, "=SUM(A1:A1100)");
      s.set_formula(1, 2, "=COUNTIF(A1:A1100,3)");
      s.set_formula(2, 2, "=MATCH(3,A1:A40,0)");
      s.set_formula(3, 2, "=B6+D4+D5+C1030");
      s.set_formula(3, 3, "=A1+1");
      s.set_array_formula({4, 3, 4, 3}, "=A2*3");
      s.set_value(1025, 2, CellValue::string("x"));
      s.set_formula(1029, 2, "=A1031&C1026");
      s.set_formula(0, 4, "=SUM(B1:B40)");
      wb->calculate();
    }
    std::vector<CellValue> values;
    for (int64_t i = 0; i < a.cell_count(); ++i)
      values.push_back(i % 4 == 1 ? CellValue() : i % 4 == 2 ? CellValue::string("s" + std::to_string(i))
                                                             : CellValue::number(double(i + 100)));
    std::vector<CellValue> moved = values;
    bulk.sheet(0).set_values(a, moved);
    put_cell_by_cell(single.sheet(0), a, values);
    bulk.calculate();
    single.set_clock([] { return 45000.25; });  // every formula calculated again
    single.calculate();
    EXPECT_EQ(contents(bulk), contents(single)) << area_name(a);
  }
}

// Formulas filled down and across, as files hold them: one reference read by a whole column
// (moved, fixed, from another sheet), columns side by side reading one column, gaps in a fill, a
// cell read twice by one formula, and an array formula. After an open, each change of an input is
// calculated for what it reaches and must give what a full calculation gives.
TEST(EngineIncremental, FilledFormulasAfterAnOpen) {
  Workbook made;
  made.add_sheet("Sheet2");
  Worksheet& one = made.sheet(0);
  Worksheet& two = made.sheet(1);
  constexpr int32_t kFilled = 60;
  for (int32_t r = 0; r < kFilled + 2; ++r) {
    one.set_value(r, 0, CellValue::number(r % 9 + 1));
    two.set_value(r, 0, CellValue::number(r % 5 + 2));
  }
  for (int32_t r = 0; r < kFilled; ++r) {
    const std::string n = std::to_string(r + 1), below = std::to_string(r + 2);
    if (r % 13 != 5) one.set_formula(r, 1, "=A" + n + "*2");  // gaps in the fill
    one.set_formula(r, 2, "=A" + n + "+$A$1+A" + below);
    if (r % 3 == 0) one.set_formula(r, 3, "=Sheet2!A" + n + "-A" + n + "-A" + n);  // every third row
    one.set_formula(r, 4, "=F$1*10+B" + n);
    two.set_formula(r, 1, "=Sheet1!C" + n + "*A" + n + "+Sheet1!$B$2");
  }
  for (int32_t c = 5; c < 10; ++c) one.set_formula(kFilled + 3, c, "=" + cell_name(0, c - 5) + "+" + cell_name(kFilled, c - 5));
  one.set_array_formula({kFilled + 5, 0, kFilled + 6, 1}, "=A1:B2*3");
  made.calculate();
  engine_test::MemorySink file;
  save_workbook(made, file);
  auto incremental = open_workbook_from_memory(file.bytes);
  auto full = open_workbook_from_memory(file.bytes);
  std::mt19937 rng(17);
  for (int round = 0; round < 80; ++round) {
    const size_t sheet = rng() % 2;
    // Mostly the inputs; now and then the cell of $A$1, F1 (read by a whole column), row 1's inputs.
    const int32_t row = round % 5 == 0 ? 0 : int32_t(rng() % (kFilled + 2));
    const int32_t column = round % 7 == 0 ? 5 : 0;
    const CellValue v = CellValue::number(double(rng() % 100) - 20);
    incremental->sheet(sheet).set_value(row, column, v);
    full->sheet(sheet).set_value(row, column, v);
    incremental->sheet(0).value(0, 0);
    full->set_clock([] { return 45000.25; });  // every formula calculated again
    full->calculate();
    ASSERT_EQ(contents(*incremental), contents(*full)) << "round " << round << " " << cell_name(row, column);
  }
}

// Formulas set, changed and cleared after calculations, beside inputs changed and rows and
// columns inserted and deleted: the plan follows each edit in place (items added, emptied, placed
// again after what they now read, its cells taken again where a clear moved them; for a shift, its
// items and reads moved, and what reads a cell deleted or an area the shift widens or cuts
// evaluated), its invariant checked after each step, and every value matches a full calculation
// of a fresh copy. A column of formulas filled down and a total over it give a shared area and one
// tree; formulas reading cells below them reorder the plan, and now and then one reads its own
// cell. Now and then a shift the plan does not follow in place (of a band of cells, or one the
// other sheet's formulas do not follow) makes it again.
TEST(EngineIncremental, FormulaEditsMatchAFreshCopy) {
  const PlanChecks checks;
  size_t shifts = 0, kept = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    Workbook wb;
    wb.add_sheet("Sheet2");
    wb.add_name("Total", "=Sheet1!$A$1:$A$10");
    Edits edits(seed * 6151, false);
    for (size_t s = 0; s < 2; ++s)
      for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) wb.sheet(s).set_value(r, c, edits.value());
    const int32_t filled = kColumns, total = kColumns + 1;  // G and H of the first sheet
    for (int32_t r = 0; r < kRows; ++r) wb.sheet(0).set_formula(r, filled, "=A" + std::to_string(r + 1) + "*2");
    wb.sheet(0).set_formula(0, total, "=SUM(G1:G" + std::to_string(kRows) + ")");
    wb.calculate();
    // Formulas go to G to J of the first rows and read the inputs of A to F, the fill and each
    // other, mostly below.
    constexpr int32_t kEdited = 30;
    auto formula = [&](int32_t r, int32_t c, int round) {
      const std::string below = std::to_string(r + 2 + edits.pick(10));
      const std::string other = column_name(filled + edits.pick(4)) + std::to_string(1 + edits.pick(kEdited + 10));
      switch (round > 30 ? edits.pick(40) : 1 + edits.pick(39)) {
      case 0: return "=" + cell_name(r, c) + "+1";  // its own cell: a circle, late in a seed
      case 1:
      case 2:
      case 3:
      case 4: return "=G" + below + "+" + edits.cell();
      case 5:
      case 6: return "=SUM(G" + below + ":G" + std::to_string(kRows) + ")";
      case 7:
      case 8:
      case 9: return "=" + other + "*2";
      default: return edits.formula();
      }
    };
    for (int round = 0; round < 40; ++round) {
      const size_t made = wb.plans_made();
      bool shifted = false, followed = true;
      for (int k = 0, count = 1 + edits.pick(4); k < count; ++k) {
        const int32_t r = edits.pick(kEdited);
        Worksheet& s = wb.sheet(size_t(edits.pick(5) == 0));
        switch (edits.pick(7)) {
        case 0: s.set_value(r, edits.pick(kColumns), edits.value()); break;
        case 1: s.set_value(r, edits.pick(kColumns + 4), CellValue()); break;
        case 2: {  // rows or columns inserted or deleted, anywhere from the first to past the fill
          const int32_t at = edits.pick(2) ? edits.pick(kRows + 4) : edits.pick(kColumns + 6), n = 1 + edits.pick(3);
          const bool rows = at > kColumns + 5 || edits.pick(2), insert = edits.pick(2);
          const int odd = edits.pick(12);  // a band of cells, or the other sheet's formulas left
          shifted = true;
          followed = followed && odd > 1;
          if (odd == 0)
            insert ? s.insert_cells({r, 0, r + 2, 3}, formula::Axis::Rows, n) : s.delete_cells({r, 0, r + 2, 3}, formula::Axis::Columns);
          else if (rows)
            insert ? s.insert_rows(at, n, odd > 1) : s.delete_rows(at, n, odd > 1);
          else
            insert ? s.insert_columns(at, n, odd > 1) : s.delete_columns(at, n, odd > 1);
          break;
        }
        default: {
          const int32_t c = filled + edits.pick(4);
          s.set_formula(r, c, formula(r, c, round));
        }
        }
      }
      if (edits.pick(2))
        wb.calculate();
      else
        wb.sheet(0).value(0, 0);
      Workbook fresh;
      fresh.copy_of(wb);
      fresh.calculate();
      ASSERT_EQ(contents(wb), contents(fresh)) << "seed " << seed << " round " << round;
      if (shifted && followed) {
        ++shifts;
        kept += wb.plans_made() == made;
      }
    }
  }
  // Most rounds with shifts keep the plan (the others made a circle or crossed the edits' limit).
  EXPECT_GT(kept, shifts / 2) << kept << " of " << shifts;
}

// Which shifts the plan follows in place and which make it again, with the values of a fresh copy
// after each: whole rows and columns are followed, a band of cells, a shift the other sheets'
// formulas do not follow and a plan holding an array formula are not.
TEST(EngineIncremental, ShiftsKeepThePlanWhereTheyCan) {
  const PlanChecks checks;
  struct Case {
    const char* what;
    bool array;
    std::function<void(Worksheet&)> shift;
    bool kept;
  };
  const Case cases[] = {
    {"rows inserted", false, [](Worksheet& s) { s.insert_rows(3, 2); }, true},
    {"rows deleted", false, [](Worksheet& s) { s.delete_rows(2, 3); }, true},
    {"rows deleted, then everything calculated", false,
     [](Worksheet& s) {
       s.delete_rows(2, 3);
       s.workbook().calc_settings().force_full_calc = true;
     },
     true},
    {"columns inserted", false, [](Worksheet& s) { s.insert_columns(1, 1); }, true},
    {"columns deleted", false, [](Worksheet& s) { s.delete_columns(0, 1); }, true},
    {"a band of cells", false, [](Worksheet& s) { s.insert_cells({2, 0, 4, 1}, formula::Axis::Rows, 1); }, false},
    {"other sheets left", false, [](Worksheet& s) { s.insert_rows(3, 1, false); }, false},
    {"an array formula", true, [](Worksheet& s) { s.insert_rows(3, 1); }, false},
  };
  for (const Case& c : cases) {
    Workbook wb;
    wb.add_sheet("Sheet2");
    Worksheet& s = wb.sheet(0);
    for (int32_t r = 0; r < 10; ++r) {
      s.set_value(r, 0, CellValue::number(r + 1));
      s.set_formula(r, 1, "=A" + std::to_string(r + 1) + "*2");
    }
    s.set_formula(0, 2, "=SUM(A1:A10)+ROWS(B2:B9)");
    s.set_formula(1, 2, "=INDEX(A:A,4)");
    wb.sheet(1).set_formula(0, 0, "=Sheet1!A5+SUM(Sheet1!B3:B6)");
    if (c.array) s.set_array_formula({12, 0, 13, 0}, "=A1:A2*3");
    wb.calculate();
    const size_t made = wb.plans_made();
    c.shift(s);
    wb.calculate();
    EXPECT_EQ(wb.plans_made() == made, c.kept) << c.what;
    Workbook fresh;
    fresh.copy_of(wb);
    fresh.calculate();
    EXPECT_EQ(contents(wb), contents(fresh)) << c.what;
  }
}
