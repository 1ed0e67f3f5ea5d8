// Copies of cells (Worksheet::paste, copy_rows, copy_columns): between workbooks, over hidden lines,
// onto themselves, and refused whole; a link's text as its cell's value.
#include <gtest/gtest.h>

#include "engine/workbook.h"

using namespace engine;

namespace {

PasteOptions visible_only() {
  PasteOptions o;
  o.only_visible = true;
  return o;
}

}  // namespace

TEST(EngineCopies, AnotherWorkbookTakesTheStylesAndReadsTheFormulasBySheetName) {
  Workbook from, to;
  Worksheet& src = from.sheet(0);
  from.add_sheet("Data").set_value(0, 0, CellValue::integer(40));
  to.add_sheet("Data").set_value(0, 0, CellValue::integer(7));
  Style bold = src.style(0, 0);
  bold.font.bold = true;
  src.set_style(0, 0, bold);
  src.set_value(0, 0, CellValue::integer(2));
  src.set_formula(0, 1, "=A1+Data!$A$1");
  src.add_comment(0, 0, "note", "Ann");
  Worksheet& dst = to.sheet(0);
  dst.paste(src, parse_area("A1:B1"), {4, 2});
  EXPECT_TRUE(dst.style(4, 2).font.bold);
  EXPECT_EQ(dst.formula(4, 3), "=C5+Data!$A$1");
  EXPECT_EQ(dst.value(4, 3), CellValue::number(9));
  ASSERT_EQ(dst.comments().size(), 1u);
  EXPECT_EQ(dst.comments()[0].cell, (CellPos{4, 2}));

  // A sheet the destination's workbook lacks is refused before anything changes, the style pool too.
  from.add_sheet("Other");
  src.set_formula(0, 2, "=Other!A1");
  const size_t styles = to.styles().size();
  EXPECT_THROW(dst.paste(src, parse_area("A1:C1"), {9, 0}), EngineError);
  EXPECT_EQ(to.styles().size(), styles);
  EXPECT_EQ(dst.find_cell(9, 0), nullptr);
  EXPECT_EQ(dst.comments().size(), 1u);
}

TEST(EngineCopies, OnlyVisibleLinesCloseUpAndRulesFollowInPieces) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int32_t r = 0; r < 4; ++r) ws.set_value(r, 0, CellValue::integer(r + 1));
  ws.set_rows_hidden(1, 1, true);
  auto v = std::make_shared<DataValidation>();
  v->type = ValidationKind::WholeNumber;
  v->formula1 = "0";
  v->areas = {parse_area("A1:A4")};
  ws.rules().validations.push_back(v);
  ws.paste(ws, parse_area("A1:A4"), {0, 2}, visible_only());
  EXPECT_EQ(ws.value(0, 2), CellValue::integer(1));
  EXPECT_EQ(ws.value(1, 2), CellValue::integer(3));
  EXPECT_EQ(ws.value(2, 2), CellValue::integer(4));
  EXPECT_EQ(ws.find_cell(3, 2), nullptr);
  EXPECT_EQ(v->areas, (std::vector<Area>{parse_area("A1:A4"), parse_area("C1"), parse_area("C2:C3")}));

  // Rows copied onto rows that overlap them read the rows as they were.
  ws.copy_rows(ws, 0, 1, 3);
  EXPECT_EQ(ws.value(1, 0), CellValue::integer(1));
  EXPECT_EQ(ws.value(3, 0), CellValue::integer(3));
  EXPECT_TRUE(ws.is_row_hidden(2));
  EXPECT_FALSE(ws.is_row_hidden(1));
}

TEST(EngineCopies, ALinksTextIsItsCellsValue) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(1, 0, CellValue::number(2.5));
  ws.add_hyperlink(parse_area("A1"), "https://example.org/");
  ws.add_hyperlink(parse_area("A2"), "https://example.org/b");
  ws.add_hyperlink(parse_area("A3"), "#Sheet1!A1", "Home");
  EXPECT_EQ(ws.value(0, 0), CellValue::string("https://example.org/"));
  EXPECT_EQ(ws.value(1, 0), CellValue::number(2.5));  // a cell holding something keeps it
  EXPECT_EQ(ws.value(2, 0), CellValue::string("Home"));
  ws.set_hyperlink_text(1, "Shown");
  EXPECT_EQ(ws.value(1, 0), CellValue::string("Shown"));
  ws.set_hyperlink_text(1, "");
  EXPECT_EQ(ws.find_cell(1, 0), nullptr);
  // A cell of an array formula refuses the text, and the link stays as it was.
  ws.set_array_formula(parse_area("B1:B2"), "=A1:A2");
  EXPECT_THROW(ws.add_hyperlink(parse_area("B2"), "https://example.org/c", "c"), EngineError);
  EXPECT_EQ(ws.hyperlinks().size(), 3u);
}
