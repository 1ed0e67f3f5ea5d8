// SUBTOTAL and the subtotals of a list: what each function number totals, the rows a list's
// subtotals insert, their formulas and the outline.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/subtotals.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// A1:A5 holds 1, 2, a SUBTOTAL of them, 4 (its row hidden) and a text; B1 an error.
std::unique_ptr<Workbook> totals_book() {
  auto wb = std::make_unique<Workbook>();
  Worksheet& s = wb->sheet(0);
  s.set_value(0, 0, CellValue::number(1));
  s.set_value(1, 0, CellValue::number(2));
  s.set_formula(2, 0, "=SUBTOTAL(9,A1:A2)");
  s.set_value(3, 0, CellValue::number(4));
  s.set_value(4, 0, CellValue::string("x"));
  s.set_formula(0, 1, "=1/0");
  s.set_rows_hidden(3, 1, true);
  wb->calculate();
  return wb;
}

std::string shown(const CellValue& v) {
  if (v.type() == CellType::Error)
    return error_text(v.as_error());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v.as_double());
  return buf;
}

TEST(EngineSubtotals, EachFunctionNumberLeavesOutSubtotalsAndTheHundredsHiddenRows) {
  auto wb = totals_book();
  // Values as LibreOffice Calc calculates them (its Err:502 is #VALUE!).
  const std::pair<const char*, const char*> cases[] = {
    {"SUBTOTAL(1,A1:A6)", "2.33333"},
    {"SUBTOTAL(101,A1:A6)", "1.5"},
    {"SUBTOTAL(2,A1:A6)", "3"},
    {"SUBTOTAL(102,A1:A6)", "2"},
    {"SUBTOTAL(3,A1:A6)", "4"},
    {"SUBTOTAL(103,A1:A6)", "3"},
    {"SUBTOTAL(4,A1:A6)", "4"},
    {"SUBTOTAL(104,A1:A6)", "2"},
    {"SUBTOTAL(5,A1:A6)", "1"},
    {"SUBTOTAL(105,A1:A6)", "1"},
    {"SUBTOTAL(6,A1:A6)", "8"},
    {"SUBTOTAL(106,A1:A6)", "2"},
    {"SUBTOTAL(7,A1:A6)", "1.52753"},
    {"SUBTOTAL(107,A1:A6)", "0.707107"},
    {"SUBTOTAL(8,A1:A6)", "1.24722"},
    {"SUBTOTAL(108,A1:A6)", "0.5"},
    {"SUBTOTAL(9,A1:A6)", "7"},
    {"SUBTOTAL(109,A1:A6)", "3"},
    {"SUBTOTAL(10,A1:A6)", "2.33333"},
    {"SUBTOTAL(110,A1:A6)", "0.5"},
    {"SUBTOTAL(11,A1:A6)", "1.55556"},
    {"SUBTOTAL(111,A1:A6)", "0.25"},
    {"SUBTOTAL(9.9,A1:A6)", "7"},
    {"SUBTOTAL(9,A1:A2,A4)", "7"},
    {"SUBTOTAL(109,A4,A1)", "1"},
    {"SUBTOTAL(0,A1:A6)", "#VALUE!"},
    {"SUBTOTAL(12,A1:A6)", "#VALUE!"},
    {"SUBTOTAL(100,A1:A6)", "#VALUE!"},
    {"SUBTOTAL(112,A1:A6)", "#VALUE!"},
    {"SUBTOTAL(9,{1,2})", "#VALUE!"},
    {"SUBTOTAL(\"x\",A1)", "#VALUE!"},
    {"SUBTOTAL(9,B1:B2)", "#DIV/0!"},
    {"SUBTOTAL(3,B1:B2)", "1"},
    {"SUBTOTAL(101,A4)", "#DIV/0!"},
    {"SUBTOTAL(7,A1)", "#DIV/0!"},
    {"SUBTOTAL(1/0,A1)", "#DIV/0!"},
  };
  for (const auto& [formula, want] : cases)
    EXPECT_EQ(shown(wb->calculate_formula(std::string("=") + formula, 0, {10, 5})), want) << formula;
  EXPECT_EQ(shown(wb->sheet(0).find_cell(2, 0)->value), "3");
}

// Rows hidden or shown after a calculation, by each way a sheet hides them, give the 100s their
// new totals (over the sheet they read, from another sheet too); the 1 to 11 stay.
TEST(EngineSubtotals, RowsHiddenOrShownAfterACalculationChangeTheHundreds) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  Worksheet& other = wb.add_sheet("Other");
  for (int32_t r = 0; r < 4; ++r)
    s.set_value(r, 0, CellValue::number(double(1 << r)));  // 1, 2, 4, 8
  s.set_formula(0, 1, "=SUBTOTAL(109,A1:A4)");
  s.set_formula(1, 1, "=SUBTOTAL(9,A1:A4)");
  s.set_formula(2, 1, "=B1*10");
  other.set_formula(0, 0, "=SUBTOTAL(102,Sheet1!A1:A4)");
  wb.calculate();
  const struct {
    const char* step;
    std::function<void()> hide;
    double visible, counted;
  } steps[] = {
    {"row 2 hidden", [&] { s.set_rows_hidden(1, 1, true); }, 13, 3},
    {"rows 3 and 4 grouped hidden", [&] { s.group_rows(2, 3, true); }, 1, 1},
    {"the group's detail shown", [&] { s.set_group_detail(true, 2, true); }, 13, 3},
    {"the group collapsed", [&] { s.set_group_detail(true, 3, false); }, 1, 1},
    {"every row shown", [&] { s.set_rows_hidden(0, 4, false); }, 15, 4},
  };
  for (const auto& step : steps) {
    step.hide();
    EXPECT_EQ(s.value(0, 1).as_double(), step.visible) << step.step;
    EXPECT_EQ(s.value(1, 1).as_double(), 15) << step.step;
    EXPECT_EQ(s.value(2, 1).as_double(), step.visible * 10) << step.step;
    EXPECT_EQ(other.value(0, 0).as_double(), step.counted) << step.step;
  }
}

// A SUBTOTAL is calculated again only when what it reads changes or rows of a sheet it reads are
// hidden or shown. A file's result of a formula calling a function the engine does not have shows
// it: it stands until the formula is evaluated (#NAME?).
TEST(EngineSubtotals, CalculatedAgainOnlyWhenItsReadsOrTheirRowsChange) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  Worksheet& other = wb.add_sheet("Other");
  for (int32_t r = 0; r < 4; ++r)
    s.set_value(r, 0, CellValue::number(r + 1));
  s.set_formula(0, 1, "=SUBTOTAL(109,A1:A4)+NOSUCHFUNCTION()");
  wb.calculate();
  s.set_cached_value(0, 1, CellValue::number(99));
  wb.calculate();
  s.set_value(10, 5, CellValue::number(1));
  other.set_rows_hidden(1, 1, true);
  EXPECT_EQ(s.value(0, 1).as_double(), 99);
  s.set_rows_hidden(1, 1, true);
  EXPECT_EQ(shown(s.value(0, 1)), "#NAME?");
}

// Region, Item, Sales over A1:C6; the regions East, east, West, West, North.
std::unique_ptr<Workbook> list_book() {
  auto wb = std::make_unique<Workbook>();
  Worksheet& s = wb->sheet(0);
  const char* rows[][2] = {{"Region", "Item"}, {"East", "a"}, {"east", "b"}, {"West", "c"}, {"West", "d"}, {"North", "e"}};
  const double sales[] = {10, 20, 5, 7, 1};
  for (int32_t r = 0; r < 6; ++r) {
    s.set_value(r, 0, CellValue::string(rows[r][0]));
    s.set_value(r, 1, CellValue::string(rows[r][1]));
    if (r)
      s.set_value(r, 2, CellValue::number(sales[r - 1]));
  }
  s.set_value(0, 2, CellValue::string("Sales"));
  s.set_value(8, 0, CellValue::string("below"));
  return wb;
}

// Each row of the sheet's column A and C as "A|C formula or value|outline level".
std::vector<std::string> layout(Workbook& wb) {
  wb.calculate();
  Worksheet& s = wb.sheet(0);
  std::vector<std::string> out;
  Area used;
  s.used_area(used);
  for (int32_t r = 0; r <= used.last_row; ++r) {
    const Cell* c = s.find_cell(r, 2);
    std::string third = !c ? "" : c->has_formula() ? s.formula(r, 2, Syntax::A1) + "=" + shown(c->value)
                                                   : s.string_value(r, 2);
    out.push_back(s.string_value(r, 0) + "|" + third + "|" + std::to_string(s.row_outline_level(r)));
  }
  return out;
}

TEST(EngineSubtotals, AListGetsATotalPerGroupAGrandTotalAndItsOutline) {
  auto wb = list_book();
  SubtotalRequest below{Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {2}};
  make_subtotals(wb->sheet(0), below);
  const std::vector<std::string> summed = {
    "Region|Sales|0",
    "East|10|2",
    "east|20|2",
    "East Total|=SUBTOTAL(9,C2:C3)=30|1",
    "West|5|2",
    "West|7|2",
    "West Total|=SUBTOTAL(9,C5:C6)=12|1",
    "North|1|2",
    "North Total|=SUBTOTAL(9,C8:C8)=1|1",
    "Grand Total|=SUBTOTAL(9,C2:C9)=43|0",
    "||0",
    "||0",
    "below||0",
  };
  EXPECT_EQ(layout(*wb), summed);
  EXPECT_TRUE(wb->sheet(0).summary_row_below());

  // Again over the list with its totals: they are replaced.
  SubtotalRequest counted{Area{0, 0, 9, 2}, 0, SummaryFunction::Count, {2}, true, true, false};
  make_subtotals(wb->sheet(0), counted);
  const std::vector<std::string> above = {
    "Region|Sales|0",
    "Grand Count|=SUBTOTAL(3,C3:C10)=5|0",
    "East Count|=SUBTOTAL(3,C4:C5)=2|1",
    "East|10|2",
    "east|20|2",
    "West Count|=SUBTOTAL(3,C7:C8)=2|1",
    "West|5|2",
    "West|7|2",
    "North Count|=SUBTOTAL(3,C10:C10)=1|1",
    "North|1|2",
    "||0",
    "||0",
    "below||0",
  };
  EXPECT_EQ(layout(*wb), above);
  EXPECT_FALSE(wb->sheet(0).summary_row_below());
  std::vector<int32_t> breaks;
  for (const PageBreak& b : wb->sheet(0).page_breaks().rows)
    breaks.push_back(b.index);
  EXPECT_EQ(breaks, (std::vector<int32_t>{5, 8}));
}

TEST(EngineSubtotals, RefusalsChangeNothing) {
  const std::pair<SubtotalRequest, const char*> cases[] = {
    {{Area{0, 0, 0, 2}, 0, SummaryFunction::Sum, {2}}, "a row of headings and at least one row"},
    {{Area{0, 0, 5, 2}, 3, SummaryFunction::Sum, {2}}, "The group column 3 is not a column of A1:C6"},
    {{Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {-1}}, "The total column -1"},
    {{Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {}}, "at least one column to total"},
    {{Area{0, 0, 5, 2}, 0, SummaryFunction::DistinctCount, {2}}, "no distinct count"},
  };
  for (const auto& [request, message] : cases) {
    auto wb = list_book();
    const std::vector<std::string> before = layout(*wb);
    try {
      make_subtotals(wb->sheet(0), request);
      ADD_FAILURE() << message;
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    EXPECT_EQ(layout(*wb), before) << message;
  }
  // An array formula over rows of the list cannot follow the rows put between them.
  {
    auto wb = list_book();
    wb->sheet(0).set_array_formula(Area{2, 4, 3, 4}, "=C3:C4*2");  // across East and West
    const std::vector<std::string> before = layout(*wb);
    EXPECT_THROW(make_subtotals(wb->sheet(0), {Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {2}}), EngineError);
    EXPECT_EQ(layout(*wb), before);
    // One within a group moves with it.
    wb->sheet(0).remove_array_formula(2, 4, false);
    wb->sheet(0).set_array_formula(Area{3, 4, 4, 4}, "=C4:C5*2");
    make_subtotals(wb->sheet(0), {Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {2}});
    EXPECT_EQ(wb->sheet(0).find_cell(4, 4)->array_area(), (Area{4, 4, 5, 4}));
  }
  // Subtotals within subtotals are not made.
  auto wb = list_book();
  make_subtotals(wb->sheet(0), {Area{0, 0, 5, 2}, 0, SummaryFunction::Sum, {2}});
  const std::vector<std::string> made = layout(*wb);
  SubtotalRequest nested{Area{0, 0, 9, 2}, 1, SummaryFunction::Sum, {2}, false};
  EXPECT_THROW(make_subtotals(wb->sheet(0), nested), EngineError);
  EXPECT_EQ(layout(*wb), made);
}

}  // namespace
