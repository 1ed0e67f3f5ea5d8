// Cells moved within their sheet (Worksheet::move_cells) with all they carry and every reference to
// them following, columns copied again and again (copy_columns_repeated), and the refusals of both,
// which leave the saved workbook as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/files.h"
#include "engine/workbook.h"
#include "engine_long_formula.h"
#include "engine_packages.h"

using namespace engine;

namespace {

CellValue num(double d) { return CellValue::number(d); }

using engine_test::saved_parts;

std::unique_ptr<Workbook> round_trip(Workbook& wb) {
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  return open_workbook_from_memory(sink.bytes, {});
}

std::shared_ptr<DataValidation> validation(Worksheet& ws, const char* area, std::string formula) {
  auto v = std::make_shared<DataValidation>();
  v->areas = {parse_area(area)};
  v->formula1 = std::move(formula);
  ws.rules().validations.push_back(v);
  return v;
}

std::shared_ptr<ConditionalFormat> rule(Worksheet& ws, const char* area, std::string formula) {
  auto cf = std::make_shared<ConditionalFormat>();
  cf->areas = {parse_area(area)};
  cf->rules.push_back(std::make_shared<ConditionalRule>());
  cf->rules.back()->type = RuleKind::Expression;
  cf->rules.back()->formula1 = std::move(formula);
  ws.rules().conditional_formats.push_back(cf);
  return cf;
}

uint32_t bold(Workbook& wb) {
  Style s = wb.styles().get(0);
  s.font.bold = true;
  return wb.styles().intern(s);
}

}  // namespace

TEST(EngineMoves, CellsTakeWhatTheyHoldAndReplaceTheirNewPlace) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // A1:C3 moves to E5:G7, which holds things of its own.
  ws.set_value(0, 0, num(1));
  ws.set_style_id(0, 0, bold(wb));
  ws.set_formula(0, 1, "=A1*2");
  ws.set_value(1, 0, CellValue::string("ab"));
  ws.set_text_runs(1, 0, {TextRun{"a", {}}, TextRun{"b", {}}});
  ws.set_array_formula(parse_area("B2:C2"), "={5,6}");
  ws.merge(parse_area("A3:B3"));
  ws.add_comment(2, 2, "moved note");
  ws.add_hyperlink(Area::cell(2, 2), "https://example.com/moved");
  ws.set_value(4, 4, num(99));
  ws.add_comment(5, 5, "replaced note");
  ws.add_hyperlink(Area::cell(6, 6), "https://example.com/replaced");
  ws.merge(parse_area("F6:G6"));
  auto held = validation(ws, "A1:A2", "1");
  auto there = validation(ws, "E5:E5", "2");
  auto cut = rule(ws, "E4:E6", "3");

  ws.move_cells(parse_area("A1:C3"), 4, 4);

  EXPECT_EQ(ws.value(4, 4), num(1));
  EXPECT_TRUE(ws.style(4, 4).font.bold);
  EXPECT_EQ(ws.formula(4, 5), "=E5*2");
  EXPECT_EQ(ws.value(4, 5), num(2));
  ASSERT_NE(ws.text_runs(5, 4), nullptr);
  EXPECT_EQ(ws.text_runs(5, 4)->size(), 2u);
  Area array;
  ASSERT_TRUE(ws.array_area(5, 6, array));
  EXPECT_EQ(array, parse_area("F6:G6"));
  EXPECT_EQ(ws.value(5, 6), num(6));
  EXPECT_EQ(ws.merged_areas(), std::vector<Area>{parse_area("E7:F7")});
  ASSERT_EQ(ws.comments().size(), 1u);
  EXPECT_EQ(ws.comments()[0].note, "moved note");
  EXPECT_EQ(ws.comments()[0].cell, (CellPos{6, 6}));
  ASSERT_EQ(ws.hyperlinks().size(), 1u);
  EXPECT_EQ(ws.hyperlinks()[0].address, "https://example.com/moved");
  EXPECT_EQ(ws.hyperlinks()[0].area, Area::cell(6, 6));
  ASSERT_EQ(ws.rules().validations.size(), 1u);
  EXPECT_EQ(ws.rules().validations[0], held);
  EXPECT_EQ(held->areas, std::vector<Area>{parse_area("E5:E6")});
  EXPECT_EQ(cut->areas, std::vector<Area>{parse_area("E4:E4")});
  // The old place is empty.
  Area used;
  ASSERT_TRUE(ws.used_area(used));
  EXPECT_EQ(used, parse_area("E5:G7"));
  EXPECT_EQ(ws.style_id(0, 0), 0u);
  EXPECT_FALSE(ws.array_area(1, 1, array));
}

TEST(EngineMoves, ReferencesToTheMovedCellsFollowThemEverywhere) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Worksheet& other = wb.add_sheet("Other");
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 2; ++c) ws.set_value(r, c, num(10 * (r + 1) + c + 1));
  ws.set_value(5, 6, num(99));
  // (cell, formula, after A1:B2 moved to F5:G6)
  const struct {
    const char* cell;
    const char* before;
    const char* after;
  } cases[] = {
    {"C1", "=A1+B2", "=F5+G6"},
    {"D1", "=SUM(A1:B2)", "=SUM(F5:G6)"},
    {"D2", "=$A$1+A$2", "=$F$5+F$6"},
    {"D3", "=SUM(A1:A3)", "=SUM(A1:A3)"},  // reads part of them
    {"D4", "=G6+H5", "=G6+H5"},            // the cells they replace
    {"D5", "=SUM(A:A)", "=SUM(A:A)"},
  };
  for (const auto& c : cases) {
    const Area at = parse_area(c.cell);
    ws.set_formula(at.first_row, at.first_column, c.before);
  }
  other.set_formula(0, 0, "=Sheet1!B2*2");
  wb.add_name("Whole", "=Sheet1!$A$1:$B$2");
  auto elsewhere = rule(other, "A1", "Sheet1!$A$1>0");
  auto moved = rule(ws, "A1:B2", "A1>B$1");  // read from its new first cell as a copy of it reads
  auto outside = rule(ws, "J1:J2", "A1>0");
  ws.add_hyperlink(Area::cell(9, 9), "#Sheet1!A2");

  ws.move_cells(parse_area("A1:B2"), 4, 5);

  for (const auto& c : cases) {
    const Area at = parse_area(c.cell);
    EXPECT_EQ(ws.formula(at.first_row, at.first_column), c.after) << c.cell;
  }
  EXPECT_EQ(ws.value(0, 2), num(11 + 22));
  EXPECT_EQ(ws.value(3, 3), num(22 + 0));  // G6 holds B2's 22 now, H5 nothing
  EXPECT_EQ(other.formula(0, 0), "=Sheet1!G6*2");
  EXPECT_EQ(other.value(0, 0), num(44));
  EXPECT_EQ(wb.refers_to(0), "=Sheet1!$F$5:$G$6");
  EXPECT_EQ(elsewhere->rules[0]->formula1, "Sheet1!$F$5>0");
  EXPECT_EQ(moved->areas, std::vector<Area>{parse_area("F5:G6")});
  EXPECT_EQ(moved->rules[0]->formula1, "F5>G$1");
  EXPECT_EQ(outside->rules[0]->formula1, "F5>0");
  EXPECT_EQ(ws.hyperlinks()[0].address, "Sheet1!F6");

  // Onto themselves in part: a formula reading a moved cell follows it once.
  ws.move_cells(parse_area("F5:G6"), 4, 6);
  EXPECT_EQ(ws.formula(0, 2), "=G5+H6");
  EXPECT_EQ(ws.value(0, 2), num(33));
  EXPECT_EQ(ws.value(4, 5), CellValue());
}

TEST(EngineMoves, RowAndColumnStylesGoWithTheCellsThatShowThem) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const uint32_t b = bold(wb);
  ws.set_column_style_id(1, b);
  ws.set_row_style_id(5, b);
  ws.set_value(0, 1, num(1));
  ws.move_cells(parse_area("B1:B2"), 4, 3);  // to D5:D6; row 6 is bold
  const std::unique_ptr<Workbook> back = round_trip(wb);
  for (Worksheet* s : {&ws, &back->sheet(0)}) {
    SCOPED_TRACE(s == &ws ? "in memory" : "read back");
    EXPECT_TRUE(s->style(4, 3).font.bold);   // a stored cell
    EXPECT_TRUE(s->style(5, 3).font.bold);   // its column's style, moved
    EXPECT_FALSE(s->style(0, 1).font.bold);  // the old place is left with the default style
    EXPECT_FALSE(s->style(1, 1).font.bold);
    EXPECT_TRUE(s->style(2, 1).font.bold);
  }
  // The cells of a bold row take the style of what moved there.
  ws.move_cells(parse_area("A1:A1"), 5, 0);
  EXPECT_FALSE(ws.style(5, 0).font.bold);
  EXPECT_TRUE(ws.style(5, 1).font.bold);
}

TEST(EngineMoves, RefusalsLeaveTheSavedWorkbookAsItWas) {
  // Formulas as long as a file holds, reading a cell that moves to row 1,048,576.
  auto full = [](const std::string& ref) { return "=" + long_formula(ref, kMaxFormulaUnits); };
  const struct {
    const char* what;
    const char* from;
    int32_t row, column;
    std::function<void(Workbook&)> setup;
    ErrorKind kind;
  } cases[] = {
    {"past the grid", "A1:B3", kMaxRow - 1, 0, nullptr, ErrorKind::ArgumentOutOfRange},
    {"part of an array formula", "D1:D1", 20, 0, nullptr, ErrorKind::InvalidOperation},
    {"onto part of an array formula", "A1:A1", 1, 3, nullptr, ErrorKind::InvalidOperation},
    {"part of a merged area", "E1:E1", 20, 0, nullptr, ErrorKind::InvalidOperation},
    {"onto part of a merged area", "A1:A1", 0, 5, nullptr, ErrorKind::InvalidOperation},
    {"a moved formula", "H1:H2", kMaxRow - 1, 7, [&](Workbook& wb) { wb.sheet(0).set_formula(0, 7, full("H2")); },
     ErrorKind::InvalidOperation},
    {"a formula of another sheet", "A1:A1", kMaxRow, 5,
     [&](Workbook& wb) { wb.sheet(1).set_formula(0, 0, full("Sheet1!A1")); }, ErrorKind::InvalidOperation},
    {"a name", "A1:A1", kMaxRow, 5, [&](Workbook& wb) { wb.add_name("Long", full("Sheet1!$A$1")); },
     ErrorKind::InvalidOperation},
    {"a rule", "A1:A1", kMaxRow, 5, [&](Workbook& wb) { rule(wb.sheet(0), "K1:K2", full("A1").substr(1)); },
     ErrorKind::InvalidOperation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    wb.add_sheet("Other");
    ws.set_value(0, 0, num(1));
    ws.set_value(1, 0, num(2));
    ws.set_array_formula(parse_area("D1:D2"), "={1;2}");
    ws.set_value(0, 4, num(3));
    ws.merge(parse_area("E1:F1"));
    ws.set_formula(0, 8, "=A1+A2");
    ws.add_comment(0, 0, "note");
    validation(ws, "A1:A3", "A1>0");
    rule(ws, "A1:B2", "A1>1");
    wb.add_name("Cells", "=Sheet1!$A$1");
    if (c.setup) c.setup(wb);
    const auto before = saved_parts(wb);
    const Area from = parse_area(c.from);
    try {
      ws.move_cells(from, c.row, c.column);
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
    const auto after = saved_parts(wb);
    for (const auto& [name, part] : before) EXPECT_EQ(after.at(name), part) << name;
    EXPECT_EQ(after.size(), before.size());
  }
}

TEST(EngineMoves, InsertedCutCellsTakeTheirRulesOverTheShiftedSheet) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, num(1));
  ws.set_value(1, 0, num(2));
  auto over = validation(ws, "A1:A3", "A1>0");   // keeps A3, takes the cut cells
  auto reads = rule(ws, "A1:A2", "C3>A1");       // reads a cell that the shift moves
  auto below = validation(ws, "C3:C5", "C3>0");  // shifted out of the new place
  auto beside = rule(ws, "B3:D3", "B3>0");       // stays, but for the new place

  // A1:A2 inserted at C3: C3 and below shift down two rows, then the cells move into C3:C4.
  ws.insert_cut_cells(parse_area("A1:A2"), 2, 2, formula::Axis::Rows);

  EXPECT_EQ(ws.value(2, 2), num(1));
  EXPECT_EQ(ws.value(3, 2), num(2));
  EXPECT_EQ(over->areas, (std::vector<Area>{parse_area("A3"), parse_area("C3:C4")}));
  EXPECT_EQ(over->formula1, "A3>0");
  EXPECT_EQ(reads->areas, std::vector<Area>{parse_area("C3:C4")});
  EXPECT_EQ(reads->rules[0]->formula1, "E7>C3");  // C5 as the shift leaves it, read from C3
  EXPECT_EQ(below->areas, std::vector<Area>{parse_area("C5:C7")});
  EXPECT_EQ(below->formula1, "C5>0");
  EXPECT_EQ(beside->areas, (std::vector<Area>{parse_area("B3"), parse_area("D3")}));
  const std::unique_ptr<Workbook> back = round_trip(wb);
  EXPECT_EQ(back->sheet(0).rules().validations.size(), 2u);
  EXPECT_EQ(back->sheet(0).rules().conditional_formats.size(), 2u);

  // Refused before the shift where a rule's formula, read from its new first cell, outgrows the
  // limit.
  rule(ws, "A10", long_formula("B10", kMaxFormulaUnits));
  ws.set_value(9, 0, num(3));
  const auto before = saved_parts(wb);
  try {
    ws.insert_cut_cells(parse_area("A10"), 99999, 3, formula::Axis::Rows);
    ADD_FAILURE() << "not refused";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation) << e.what();
    EXPECT_NE(std::string(e.what()).find("conditional format"), std::string::npos) << e.what();
  }
  const auto after = saved_parts(wb);
  for (const auto& [name, part] : before) EXPECT_EQ(after.at(name), part) << name;
}

TEST(EngineMoves, RepeatedColumnsAreCopiedWholeOrNotAtAll) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, num(1));
  ws.set_formula(1, 0, "=A1*2");
  ws.set_column_width(0, 20);
  ws.set_value(0, 1, num(5));
  // A:A over A:D, its own copy left out: B:D take it, the last one too.
  ws.copy_columns_repeated(ws, 0, 1, 0, 4);
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(ws.value(0, c), num(1)) << c;
    EXPECT_EQ(ws.formula(1, c), "=" + cell_name(0, c) + "*2") << c;
    EXPECT_EQ(ws.column_info(c)->width, 20) << c;
  }
  // Two columns over five: the last copy takes the first of them.
  Worksheet& other = wb.add_sheet("Other");
  other.copy_columns_repeated(ws, 0, 2, 1, 5);
  EXPECT_EQ(other.value(1, 5), num(2));
  EXPECT_EQ(other.formula(1, 5), "=F1*2");
  EXPECT_EQ(other.find_cell(0, 6), nullptr);

  // Refused by the last copy (it cuts a merged area), or by one filling part of the source.
  other.merge(parse_area("K1:L1"));
  const auto before = saved_parts(wb);
  for (auto [sheet, from, count, to, total] : {std::tuple{&other, 0, 2, 2, 9}, std::tuple{&ws, 0, 2, 1, 4}}) {
    try {
      sheet->copy_columns_repeated(ws, from, count, to, total);
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation) << e.what();
    }
  }
  const auto after = saved_parts(wb);
  for (const auto& [name, part] : before) EXPECT_EQ(after.at(name), part) << name;
}
