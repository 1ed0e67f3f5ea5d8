// Edits of several areas of a sheet at once: a value, a typed text, merges and styles go into every
// area, and an edit that one area refuses (the last one here) leaves the workbook as it was.
#include <gtest/gtest.h>

#include <functional>

#include "engine/area_edits.h"
#include "engine/errors.h"
#include "engine/files.h"
#include "engine/workbook.h"
#include "engine_packages.h"

using namespace engine;

namespace {

// Members are initialised in the order they are declared, so wb must stay above s, which refers to
// its first sheet.
struct Book {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  Style bold;
  Book() {
    s.set_value(0, 0, CellValue::string("a1"));
    s.set_value(3, 3, CellValue::integer(4));
    s.set_array_formula(Area{0, 5, 0, 6}, "{1,2}");  // F1:G1
    s.merge(Area{9, 0, 9, 1});                       // A10:B10
    bold = wb.default_style();
    bold.font.bold = true;
  }
  // The parts of a saved package by name, so two calls compare whole workbooks and not just the
  // cells an edit names.
  std::map<std::string, std::string> saved() { return engine_test::saved_parts(wb); }
};

// An Area is first row, first column, last row, last column, counted from 0 and inclusive.
const Area kA1B2{0, 0, 1, 1}, kD4 = Area::cell(3, 3);

}  // namespace

TEST(EngineAreaEdits, EveryAreaTakesTheEdit) {
  Book b;
  // A1:B2 is given twice: an area that repeats is no error for a value.
  set_value(b.s, {kA1B2, kD4, kA1B2}, CellValue::integer(5));
  for (CellPos p : {CellPos{0, 0}, CellPos{1, 1}, CellPos{3, 3}}) EXPECT_EQ(b.s.value(p.row, p.column), CellValue::integer(5));
  EXPECT_TRUE(b.s.value(2, 2).is_empty());
  put_typed_text(b.s, {kA1B2, kD4}, std::string("1/2/2024"), true, true);
  EXPECT_EQ(b.s.value(3, 3).type(), CellType::DateTime);
  EXPECT_EQ(b.s.number_format(1, 0), "m/d/yyyy");
  put_typed_text(b.s, {kD4}, std::nullopt, true, false);
  EXPECT_TRUE(b.s.value(3, 3).is_empty()) << "no text empties the cells";
  merge(b.s, {kA1B2, Area{3, 3, 3, 4}, Area::cell(6, 6), Area{9, 0, 9, 1}});
  // A10:B10 from Book, A1:B2 and D4:E4 make three; G7 adds none.
  EXPECT_EQ(b.s.merged_areas().size(), 3u) << "a single cell is not merged, a merged area stays once";
  merge(b.s, {Area{0, 4, 1, 7}});  // the whole array formula inside
  apply_style(b.s, {kA1B2, Area{0, 2, kMaxRow, 2}}, b.bold, StyleFlags::everything());
  EXPECT_TRUE(b.s.style(1, 1).font.bold);
  EXPECT_TRUE(b.s.style(500000, 2).font.bold) << "a whole column takes a column style";
  // A1:B2 has 4 cells, B2:C3 has 4 of which B2 is counted already, and D4 is one more: 4 + 3 + 1 =
  // 8.
  EXPECT_EQ(distinct_cell_count({kA1B2, Area{1, 1, 2, 2}, kD4}), 8);
}

TEST(EngineAreaEdits, ARefusalInTheLastAreaChangesNothing) {
  const Area cut_array = Area::cell(0, 6);  // G1, part of F1:G1
  // 600,000 rows by 2 columns are 1,200,000 cells, the size the "too many cells" cases count on
  // being refused.
  const Area huge{0, 8, 599999, 9};         // I1:J600000
  struct Case {
    const char* what;
    std::function<void(Book&)> edit;
  } cases[] = {
    {"a value into part of an array", [&](Book& b) { set_value(b.s, {kA1B2, kD4, cut_array}, CellValue::integer(1)); }},
    {"a value into too many cells", [&](Book& b) { set_value(b.s, {kA1B2, kD4, huge}, CellValue::integer(1)); }},
    {"a text into part of an array", [&](Book& b) { put_typed_text(b.s, {kA1B2, kD4, cut_array}, "7", true, true); }},
    {"a text into too many cells", [&](Book& b) { put_typed_text(b.s, {kA1B2, kD4, huge}, "7", true, true); }},
    {"merges that overlap", [&](Book& b) { merge(b.s, {kA1B2, Area{3, 3, 3, 4}, Area{1, 1, 2, 2}}); }},
    {"a merge over a merged area", [&](Book& b) { merge(b.s, {kA1B2, Area{3, 3, 3, 4}, Area{8, 1, 9, 2}}); }},
    {"a merge cutting an array", [&](Book& b) { merge(b.s, {kA1B2, Area{3, 3, 3, 4}, Area{0, 6, 1, 7}}); }},
    {"a style over too many cells", [&](Book& b) { apply_style(b.s, {kA1B2, kD4, huge}, b.bold, StyleFlags::everything()); }},
  };
  // Each case gets a new Book and puts areas that could be edited before the refused one. An edit
  // that wrote area by area and threw at the last would leave A1:B2 changed and fail the
  // comparison of the saved parts.
  for (const Case& c : cases) {
    Book b;
    const auto before = b.saved();
    EXPECT_THROW(c.edit(b), EngineError) << c.what;
    EXPECT_TRUE(b.saved() == before) << c.what;
  }
}
