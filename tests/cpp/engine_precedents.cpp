// The areas a formula reads: its references and the names it uses, from the parsed tree.
#include <gtest/gtest.h>

#include "engine/precedents.h"
#include "engine/workbook.h"

using namespace engine;

TEST(EnginePrecedents, AFormulaReadsItsReferencesThenItsNamesEachOnce) {
  Workbook wb;
  Worksheet& one = wb.sheet(0);
  Worksheet& two = wb.add_sheet("Two");
  wb.add_external_link("prices.xlsx", {"Prices"});
  wb.add_name("Local", "=Two!$A$1:$A$3", int(one.index()));
  wb.add_name("Local", "=Sheet1!$B$1");  // hidden on Sheet1 by the sheet's own
  wb.add_name("Global", "=Sheet1!$E$5");
  wb.add_name("Text", "=\"x\"");
  const int me = one.id(), other = two.id();
  struct Case {
    const char* formula;
    std::vector<FormulaArea> areas;  // a sheet id of 0 here stands for the linked sheet
  } cases[] = {
    {"SUM(A1:B2)+A1+A1", {{me, Area{0, 0, 1, 1}, true}, {me, Area::cell(0, 0), false}}},
    {"Two!C3+SUM(D:D)+SUM(7:7)", {{other, Area::cell(2, 2), false}, {me, Area{0, 3, kMaxRow, 3}, true}, {me, Area{6, 0, 6, kMaxColumn}, true}}},
    {"\"A1\"&B1", {{me, Area::cell(0, 1), false}}},
    {"Local+Global+Text+Missing", {{other, Area{0, 0, 2, 0}, true}, {me, Area::cell(4, 4), false}}},
    {"SUM(Two!A1:A3)+SUM(Local)", {{other, Area{0, 0, 2, 0}, true}}},
    {"[1]Prices!A1+1", {{0, Area::cell(0, 0), false}}},
    {"PI()", {}},
  };
  for (const Case& c : cases) {
    one.set_formula(9, 9, c.formula);
    std::vector<FormulaArea> got = formula_areas(wb, one, 9, 9);
    ASSERT_EQ(got.size(), c.areas.size()) << c.formula;
    for (size_t i = 0; i < got.size(); ++i) {
      const FormulaArea& want = c.areas[i];
      if (want.sheet_id == 0) {
        EXPECT_LT(got[i].sheet_id, -1) << c.formula;
      } else {
        EXPECT_EQ(got[i].sheet_id, want.sheet_id) << c.formula << " #" << i;
      }
      EXPECT_EQ(got[i].area, want.area) << c.formula << " #" << i;
      EXPECT_EQ(got[i].is_area, want.is_area) << c.formula << " #" << i;
    }
  }
  EXPECT_TRUE(formula_areas(wb, one, 0, 0).empty()) << "no formula";
  one.set_value(0, 0, CellValue::number(1));
  EXPECT_TRUE(formula_areas(wb, one, 0, 0).empty()) << "a value";
  // A reference whose cells were deleted, or whose sheet is gone, reads nothing.
  one.set_formula(0, 5, "A3+Two!B2");
  one.delete_rows(2, 1);
  wb.remove_sheet(two.index());
  EXPECT_TRUE(formula_areas(wb, one, 0, 5).empty());
}
