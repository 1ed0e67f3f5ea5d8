// Auto-fill: series fitted to numbers and dates, other lines repeated with their formulas moved,
// styles by the fill type, each direction; bad targets refused, and a fill that cannot finish
// changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/auto_fill.h"
#include "engine/errors.h"
#include "engine/workbook.h"
#include "engine_long_formula.h"

using namespace engine;

namespace {

Area area(int32_t r0, int32_t c0, int32_t r1, int32_t c1) { return Area{r0, c0, r1, c1}; }

}  // namespace

TEST(EngineAutoFill, LinesContinueAsSeriesOrRepeat) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::integer(1));  // A: 1, 3 -> 5, 7
  ws.set_value(1, 0, CellValue::integer(3));
  ws.set_value(0, 1, CellValue::number(0.5));  // B: 0.5, 0.75 -> 1, 1.25
  ws.set_value(1, 1, CellValue::number(0.75));
  ws.set_value(0, 2, CellValue::string("a"));  // C: a, b repeat
  ws.set_value(1, 2, CellValue::string("b"));
  ws.set_formula(0, 3, "A1*2");  // D: formulas moved
  ws.set_value(1, 3, CellValue::integer(9));
  Style bold = ws.style(0, 2);
  bold.font.bold = true;
  ws.set_style(0, 2, bold);
  auto_fill(ws, area(0, 0, 1, 3), area(0, 0, 3, 3));
  EXPECT_EQ(ws.value(2, 0), CellValue::integer(5));
  EXPECT_EQ(ws.value(3, 0), CellValue::integer(7));
  EXPECT_EQ(ws.value(3, 1), CellValue::number(1.25));
  EXPECT_EQ(ws.value(2, 2), CellValue::string("a"));
  EXPECT_EQ(ws.value(3, 2), CellValue::string("b"));
  EXPECT_TRUE(ws.style(2, 2).font.bold);
  EXPECT_EQ(ws.formula(2, 3), "=A3*2");
  EXPECT_EQ(ws.value(3, 3), CellValue::integer(9));

  // One cell: a number repeats (counts on under Series), a date counts on by a day; up and left.
  ws.set_value(10, 0, CellValue::integer(4));
  ws.set_value(10, 1, CellValue::date_time(45000));
  auto_fill(ws, area(10, 0, 10, 1), area(8, 0, 10, 1));
  EXPECT_EQ(ws.value(8, 0), CellValue::integer(4));
  EXPECT_EQ(ws.value(9, 1), CellValue::date_time(44999));
  auto_fill(ws, area(10, 0, 10, 0), area(10, 0, 12, 0), FillType::Series);
  EXPECT_EQ(ws.value(12, 0), CellValue::integer(6));
  ws.set_value(20, 5, CellValue::integer(2));
  ws.set_value(20, 6, CellValue::integer(4));
  auto_fill(ws, area(20, 5, 20, 6), area(20, 3, 20, 6));
  EXPECT_EQ(ws.value(20, 3), CellValue::integer(-2));

  // Copy repeats numbers too; Formats brings only styles, Values only values.
  auto_fill(ws, area(0, 0, 1, 0), area(0, 0, 3, 0), FillType::Copy);
  EXPECT_EQ(ws.value(3, 0), CellValue::integer(3));
  auto_fill(ws, area(0, 2, 0, 2), area(0, 2, 0, 4), FillType::Formats);
  EXPECT_TRUE(ws.style(0, 4).font.bold);
  EXPECT_EQ(ws.value(0, 4), CellValue());
  auto_fill(ws, area(0, 2, 0, 2), area(0, 2, 0, 5), FillType::Values);
  EXPECT_EQ(ws.value(0, 5), CellValue::string("a"));
  EXPECT_FALSE(ws.style(0, 5).font.bold);
}

TEST(EngineAutoFill, ATargetThatCannotBeFilledChangesNothing) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::integer(1));
  ws.set_value(1, 0, CellValue::integer(2));
  ws.set_array_formula(area(5, 0, 5, 0), "1");
  struct Case {
    Area target;
    ErrorKind kind;
  } cases[] = {
    {area(1, 0, 4, 0), ErrorKind::Argument},                // does not hold the source
    {area(0, 0, 3, 1), ErrorKind::Argument},                // both ways
    {area(0, 0, 5, 0), ErrorKind::InvalidOperation},        // an array in the way
    {area(0, 0, 1048575, 0), ErrorKind::InvalidOperation},  // too large
  };
  for (const Case& c : cases) {
    try {
      auto_fill(ws, area(0, 0, 1, 0), c.target);
      ADD_FAILURE() << area_name(c.target) << " filled";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), c.kind) << area_name(c.target) << ": " << e.what();
    }
    EXPECT_EQ(ws.value(2, 0), CellValue()) << area_name(c.target);
  }

  // A formula of 8,192 units reading A98 outgrows the limit in A3, where it reads A100: A2 stays empty.
  const std::string text = long_formula("A98", 8192);
  ASSERT_EQ(text.size(), 8192u);
  ws.set_formula(0, 2, text);
  EXPECT_THROW(auto_fill(ws, area(0, 2, 0, 2), area(0, 2, 2, 2)), EngineError);
  EXPECT_EQ(ws.find_cell(1, 2), nullptr);
  EXPECT_EQ(ws.find_cell(2, 2), nullptr);
  ws.set_array_formula(area(7, 0, 8, 0), "{1;2}");
  EXPECT_THROW(ws.check_value(8, 0), EngineError);    // part of A8:A9
  EXPECT_NO_THROW(ws.check_value(5, 0));              // a one-cell array takes a value in place of its formula
  auto_fill(ws, area(0, 2, 0, 2), area(0, 2, 1, 2));  // one cell further fits
  EXPECT_EQ(ws.formula(1, 2).substr(0, 4), "=A99");
}
