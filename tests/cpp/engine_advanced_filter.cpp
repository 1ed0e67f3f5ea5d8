// The advanced filter: criteria read as COUNTIF reads them (AND along a criteria row, OR down the
// rows), in place or copied with unique records, and a copy that cannot be made changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/advanced_filter.h"
#include "engine/errors.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// The list in A1:C7; criteria rows from F1 on.
struct Book {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  explicit Book(const std::vector<std::vector<CellValue>>& criteria) {
    const char* items[] = {"Item", "Tea", "Coffee", "Cake", "Coffee", "Toast", "Drip"};
    const char* kinds[] = {"Kind", "drink", "drink", "food", "drink", "food", "drinks"};
    const int prices[] = {0, 3, 5, 4, 5, 2, 6};
    for (int32_t r = 0; r < 7; ++r) {
      ws.set_value(r, 0, CellValue::string(items[r]));
      ws.set_value(r, 1, CellValue::string(kinds[r]));
      ws.set_value(r, 2, r ? CellValue::integer(prices[r]) : CellValue::string("Price"));
    }
    for (size_t r = 0; r < criteria.size(); ++r)
      for (size_t c = 0; c < criteria[r].size(); ++c) ws.set_value(int32_t(r), 5 + int32_t(c), criteria[r][c]);
  }
  AdvancedFilter filter(int32_t columns, int32_t rows) const {
    AdvancedFilter f;
    f.list = Area{0, 0, 6, 2};
    f.criteria = Area{0, 5, rows - 1, 5 + columns - 1};
    return f;
  }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int32_t r = 1; r < 7; ++r)
      if (!ws.is_row_hidden(r)) out.push_back(ws.string_value(r, 0));
    return out;
  }
};

CellValue s(const char* t) { return CellValue::string(t); }

}  // namespace

TEST(EngineAdvancedFilter, CriteriaRowsLetRowsThrough) {
  using Rows = std::vector<std::vector<CellValue>>;
  const struct {
    Rows criteria;
    std::vector<std::string> shown;
  } cases[] = {
    {{{s("Kind")}, {s("drink")}}, {"Tea", "Coffee", "Coffee", "Drip"}},  // a text begins the texts
    {{{s("Kind")}, {s("=drink")}}, {"Tea", "Coffee", "Coffee"}},
    {{{s("price"), s("Kind")}, {s(">3"), s("dr")}}, {"Coffee", "Coffee", "Drip"}},  // any case; AND
    {{{s("Price")}, {s("<3")}, {CellValue::integer(6)}}, {"Toast", "Drip"}},        // OR of the rows
    {{{s("Item"), s("Price")}, {s("C*e"), CellValue()}}, {"Coffee", "Cake", "Coffee"}},
    {{{s("Price")}, {CellValue()}}, {"Tea", "Coffee", "Cake", "Coffee", "Toast", "Drip"}},  // holds always
  };
  for (const auto& c : cases) {
    Book b(c.criteria);
    b.ws.set_rows_hidden(2, 1, true);  // shown again when it passes
    advanced_filter(b.ws, b.filter(int32_t(c.criteria[0].size()), int32_t(c.criteria.size())));
    EXPECT_EQ(b.shown(), c.shown) << c.criteria[1][0].as_string();
  }
}

TEST(EngineAdvancedFilter, ACopyHoldsTheHeaderAndTheRowsOrNothing) {
  Book b({{s("Kind")}, {s("drink")}});
  Worksheet& out = b.wb.add_sheet("Out");
  AdvancedFilter f = b.filter(1, 2);
  f.unique_only = true;
  f.copy_sheet = &out;
  f.copy_to = {1, 1};
  advanced_filter(b.ws, f);
  EXPECT_EQ(out.string_value(1, 1), "Item");
  EXPECT_EQ(out.string_value(3, 1), "Coffee");
  EXPECT_EQ(out.string_value(4, 1), "Drip");  // the second Coffee is a repeat
  EXPECT_TRUE(out.value(5, 1).is_empty());

  Worksheet& blocked = b.wb.add_sheet("Blocked");
  blocked.set_array_formula(Area{3, 0, 4, 0}, "{1;2}");  // the copy's last row cuts it
  f.copy_sheet = &blocked;
  f.copy_to = {0, 0};
  EXPECT_THROW(advanced_filter(b.ws, f), EngineError);
  EXPECT_EQ(blocked.find_cell(0, 0), nullptr) << "a refused copy writes nothing";

  b.ws.set_value(0, 7, s("Colour"));
  f = b.filter(1, 2);
  f.criteria = Area{0, 7, 1, 7};
  EXPECT_THROW(advanced_filter(b.ws, f), EngineError);
  f.list = Area{0, 0, 0, 2};
  EXPECT_THROW(advanced_filter(b.ws, f), EngineError);
}
