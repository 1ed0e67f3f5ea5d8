// Imports and the edits of imported cells: cells written in one checked step, values and formulas
// laid out from a first cell, delimited text read into cells, texts split into columns, numeric texts
// turned into numbers, duplicate rows removed (each refused before its first change), and blank rows
// and columns deleted.
#include <gtest/gtest.h>

#include <string>

#include "engine/blank_lines.h"
#include "engine/duplicates.h"
#include "engine/errors.h"
#include "engine/imports.h"
#include "engine/workbook.h"
#include "engine_long_formula.h"

using namespace engine;

namespace {

// Rows and columns are 64-bit, so a place past the sheet, such as column kMaxColumn + 1, reaches
// write_cells as given and is refused there.
CellWrite value_at(int64_t row, int64_t column, CellValue v) {
  CellWrite w;
  w.row = row;
  w.column = column;
  w.value = std::move(v);
  return w;
}

CellWrite formula_at(int64_t row, int64_t column, std::string text) {
  CellWrite w;
  w.row = row;
  w.column = column;
  w.formula = true;
  w.text = std::move(text);
  return w;
}

CellValue text(const char* s) { return CellValue::string(s); }

}  // namespace

TEST(EngineImports, WritesAreCheckedTogetherAndRefusedWhole) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_array_formula(Area{5, 0, 6, 0}, "{1;2}");
  Style bold = ws.style(0, 0);
  bold.font.bold = true;
  // The formula reads a cell written in the same batch: A1 gets 1, so B1 must come to 2.
  std::vector<CellWrite> writes = {value_at(0, 0, CellValue::integer(1)), formula_at(0, 1, "=A1*2")};
  writes[0].style = bold;
  write_cells(ws, writes);
  EXPECT_EQ(ws.value(0, 1), CellValue::number(2));
  EXPECT_TRUE(ws.style(0, 0).font.bold);

  // The last write refuses: nothing before it lands.
  const struct {
    const char* name;
    CellWrite last;
    ErrorKind kind;
  } refusals[] = {
    {"off the sheet", value_at(0, kMaxColumn + 1, CellValue::integer(1)), ErrorKind::ArgumentOutOfRange},
    {"part of an array formula", value_at(6, 0, CellValue::integer(1)), ErrorKind::InvalidOperation},
    {"malformed formula", formula_at(3, 3, "=SUM(("), ErrorKind::Argument},
    {"formula past the limit", formula_at(3, 3, "=" + long_formula("A1", 8193)), ErrorKind::Argument},
  };
  for (const auto& r : refusals) {
    // The good write at C3 goes first, so a writer that checked each cell only as it stored it
    // would already have put "new" there when the last one refuses.
    std::vector<CellWrite> batch = {value_at(2, 2, text("new")), r.last};
    try {
      write_cells(ws, batch);
      ADD_FAILURE() << r.name << " was taken";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), r.kind) << r.name << ": " << e.what();
    }
    EXPECT_EQ(ws.find_cell(2, 2), nullptr) << r.name;
  }
}

TEST(EngineImports, ValuesAndFormulasLaidOutFromAFirstCell) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  import_values(ws, 1, 1, true, {CellValue::integer(4), text("=B2+1"), CellValue()});
  EXPECT_EQ(ws.value(2, 1), text("=B2+1")) << "without `formulas` a text stays a text";
  // Laid out to the right from C2 with formulas on: C2 takes 4, D2 the formula over B2, which the
  // first call set to 4, so 5, and E2 the x.
  import_values(ws, 1, 2, false, {CellValue::integer(4), text("=B2+1"), text("x")}, true);
  EXPECT_EQ(ws.formula(1, 3), "=B2+1");
  EXPECT_EQ(ws.value(1, 3), CellValue::number(5));
  EXPECT_EQ(ws.find_cell(3, 1), nullptr) << "an empty value leaves no cell";

  // The second value would fall past the last column. The next call shows that a bad first cell is
  // refused even with no values to place.
  EXPECT_THROW(import_values(ws, 0, kMaxColumn, false, {text("a"), text("b")}), EngineError);
  EXPECT_THROW(import_values(ws, -1, 0, false, {}), EngineError);
  EXPECT_THROW(import_values(ws, 5, 0, false, {text("a"), text("=1+")}, true), EngineError);
  EXPECT_EQ(ws.find_cell(5, 0), nullptr);
}

TEST(EngineImports, DelimitedTextLandsFromTheFirstCellInTheSheetsDateSystem) {
  Workbook wb;
  wb.set_date_system(DateSystem::D1904);
  Worksheet& ws = wb.sheet(0);
  TextOptions options;
  options.convert_values = true;
  options.formulas = true;
  // The text starts at B3, so its second line falls in row 4: x in B4, the date in C4, the formula
  // in D4.
  import_text(ws, "name,when,n\nx,2024-03-01,=1+2\n", "the text", FileFormat::Csv, options, 2, 1);
  EXPECT_EQ(ws.value(2, 1), text("name"));
  EXPECT_EQ(ws.formula(3, 3), "=1+2");
  const CellValue when = ws.value(3, 2);
  ASSERT_EQ(when.type(), CellType::DateTime);
  // 1 March 2024 is day 45352 counted in the 1900 system; the 1904 system starts 1462 days later,
  // which leaves 43890.
  EXPECT_DOUBLE_EQ(when.as_double(), 45352 - 1462);

  // The array holds D11:D12. Text laid out from B11 puts c in D11, so the import is refused and
  // the first field may not stay in B11.
  ws.set_array_formula(Area{10, 3, 11, 3}, "{1;2}");
  EXPECT_THROW(import_text(ws, "a,b,c\nd,e,f", "the text", FileFormat::Csv, options, 10, 1), EngineError);
  EXPECT_EQ(ws.find_cell(10, 1), nullptr);
  try {
    import_text(ws, "a,\"open", "data.csv", FileFormat::Csv, options, 20, 0);
    ADD_FAILURE() << "an unclosed quote was read";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("data.csv"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ws.find_cell(20, 0), nullptr);
}

TEST(EngineImports, TextsOfAColumnSplitIntoTheCellsRightOfThem) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, text("a,b,c"));
  ws.set_value(1, 0, CellValue::integer(7));
  ws.set_value(2, 0, text("d,1"));
  ws.set_value(5, 0, text("beyond"));
  TextOptions options;
  options.convert_values = true;
  // Rows 1 to 3 alone are split, so A6 keeps its text. A2 holds a number, not a text, and stays 7.
  text_to_columns(ws, 0, 0, 3, FileFormat::Csv, options);
  EXPECT_EQ(ws.value(0, 0), text("a"));
  EXPECT_EQ(ws.value(0, 2), text("c"));
  EXPECT_EQ(ws.value(1, 0), CellValue::integer(7));
  EXPECT_EQ(ws.value(2, 1), CellValue::integer(1));
  EXPECT_EQ(ws.value(5, 0), text("beyond"));

  ws.set_value(3, 0, text("p,q"));
  ws.set_value(4, 0, text("m,n"));
  // A4 could be split, but the n of A5 would land in B5, inside the array B5:B6. The refusal must
  // cover both rows.
  ws.set_array_formula(Area{4, 1, 5, 1}, "{1;2}");
  EXPECT_THROW(text_to_columns(ws, 3, 0, 2, FileFormat::Csv, options), EngineError);
  EXPECT_EQ(ws.value(3, 0), text("p,q")) << "a refused split leaves its texts";
  EXPECT_EQ(ws.find_cell(3, 1), nullptr);
  EXPECT_THROW(text_to_columns(ws, 0, 0, 0, FileFormat::Csv, options), EngineError);
}

TEST(EngineImports, NumericTextsReadAsTypedBecomeNumbers) {
  const struct {
    const char* text;
    CellValue expected;
  } rows[] = {
    {"12", CellValue::integer(12)},
    {"-3", CellValue::integer(-3)},
    {"1.5", CellValue::number(1.5)},
    {"1.0", CellValue::number(1)},
    {"1e3", CellValue::number(1000)},
    {"50%", CellValue::number(0.5)},
    {"2024-03-01", CellValue::date_time(45352)},
    {"3/1/2024", CellValue::date_time(45352)},
    {"12:00", CellValue::date_time(0.5)},
    {"TRUE", text("TRUE")},
    {"abc", text("abc")},
    {"12 apples", text("12 apples")},
    {"1234567890123456", text("1234567890123456")},
  };
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  int32_t row = 0;
  for (const auto& r : rows) ws.set_value(row++, 0, text(r.text));
  // `row` is now the first one below the table. This formula gives the text 5, which reads as a
  // number, yet a formula must be left as it is.
  ws.set_formula(row, 0, "=\"5\"");
  convert_numeric_texts(ws);
  row = 0;
  for (const auto& r : rows) {
    const CellValue got = ws.value(row++, 0);
    // Checked by itself because 12 must come back as an integer while 1.0 and 1e3 come back as
    // plain numbers.
    EXPECT_EQ(got.type(), r.expected.type()) << r.text;
    EXPECT_EQ(got, r.expected) << r.text;
  }
  EXPECT_EQ(ws.formula(row, 0), "=\"5\"");
}

TEST(EngineImports, FormulasGiveWayToTheirValues) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::integer(3));
  ws.set_formula(0, 1, "=A1*2");
  ws.set_array_formula(Area{1, 0, 2, 0}, "{1;2}");
  remove_formulas(ws);
  EXPECT_EQ(ws.formula(0, 1), "");
  EXPECT_EQ(ws.value(0, 1), CellValue::number(6));
  Area array;
  // A3 is the second cell of the former array; it keeps its value 2 but belongs to no array any
  // more.
  EXPECT_FALSE(ws.array_area(2, 0, array));
  EXPECT_EQ(ws.value(2, 0), CellValue::number(2));
  EXPECT_EQ(ws.value(0, 0), CellValue::integer(3));
}

TEST(EngineDuplicates, RepeatedRowsGoAndTheRowsBelowMoveUp) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const char* names[] = {"Name", "a", "b", "A", "c", "b"};
  for (int32_t r = 0; r < 6; ++r) {
    ws.set_value(r, 0, text(names[r]));
    // Column B tells the two b rows apart, 1 and 2, but column 0 is the sole key, so the last b
    // still goes.
    ws.set_value(r, 1, CellValue::integer(r < 4 ? 1 : 2));
  }
  // Removing row 4 takes this row from 5 to 4, so B5 has to become B4; the bold of A5 moves with
  // it.
  ws.set_formula(4, 2, "=B5*10");
  Style bold = ws.style(4, 0);
  bold.font.bold = true;
  ws.set_style(4, 0, bold);
  ws.set_value(0, 3, text("outside"));
  remove_duplicates(ws, Area{0, 0, 5, 2}, true, {0});
  // a, b, c stay; "A" repeats "a" (case is ignored), the last b repeats b.
  EXPECT_EQ(ws.value(0, 0), text("Name"));
  EXPECT_EQ(ws.value(3, 0), text("c"));
  EXPECT_TRUE(ws.style(3, 0).font.bold);
  EXPECT_EQ(ws.formula(3, 2), "=B4*10") << "a moved formula reads as a copy reads";
  EXPECT_EQ(ws.find_cell(4, 0), nullptr);
  EXPECT_EQ(ws.find_cell(5, 1), nullptr);
  EXPECT_EQ(ws.value(0, 3), text("outside"));

  remove_duplicates(ws);  // the data area, every column: nothing repeats any more
  EXPECT_EQ(ws.value(3, 0), text("c"));

  EXPECT_THROW(remove_duplicates(ws, Area{0, 0, 5, 2}, false, {3}), EngineError);
  EXPECT_THROW(remove_duplicates(ws, Area{0, 0, 1048575, 2}, false), EngineError);
}

TEST(EngineDuplicates, ARefusalChangesNothing) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const char* keys[] = {"x", "x", "x", "x", "y", "z"};
  for (int32_t r = 0; r < 6; ++r) ws.set_value(r, 0, text(keys[r]));
  // Rows 5 and 6 move up three rows: B6's B3 goes off the sheet as #REF!, past the limit.
  ws.set_formula(5, 1, long_formula("B3", 8192));
  EXPECT_THROW(remove_duplicates(ws, Area{0, 0, 5, 1}, false, {0}), EngineError);
  EXPECT_EQ(ws.value(1, 0), text("x"));
  EXPECT_EQ(ws.value(4, 0), text("y"));
  // That is 8192 characters and the equals sign. Each B3 turned into #REF! would add three, so the
  // moved text would be too long; it must stay unmoved.
  EXPECT_EQ(ws.formula(5, 1).size(), 8193u);

  // The long formula is replaced first, so that the array is the one thing left to refuse: C4:C5
  // spans row 4, an x to be removed, and row 5, which stays.
  ws.set_formula(5, 1, "=1");
  ws.set_array_formula(Area{3, 2, 4, 2}, "{1;2}");
  EXPECT_THROW(remove_duplicates(ws, Area{0, 0, 5, 2}, false, {0}), EngineError);
  EXPECT_EQ(ws.value(1, 0), text("x"));
}

TEST(EngineBlankLines, RowsAndColumnsWithoutDataGoAndWhatNamesTheRestFollows) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(1, 1, CellValue::integer(1));
  ws.set_value(4, 3, CellValue::integer(2));
  Style bold = ws.style(2, 0);
  bold.font.bold = true;
  ws.set_style(2, 0, bold);  // a styled cell alone leaves its row blank
  ws.set_formula(6, 5, "=B2+D5");
  // Data stands in rows 2, 5 and 7, which become 1, 2 and 3: D5 moves to D2 and the formula in F7
  // to F3, its references following.
  delete_blank_lines(ws, true);
  EXPECT_EQ(ws.value(0, 1), CellValue::integer(1));
  EXPECT_EQ(ws.value(1, 3), CellValue::integer(2));
  EXPECT_EQ(ws.formula(2, 5), "=B1+D2");
  // Now B, D and F hold data and become A, B and C, so everything ends within A1:C3.
  delete_blank_lines(ws, false);
  EXPECT_EQ(ws.value(0, 0), CellValue::integer(1));
  EXPECT_EQ(ws.formula(2, 2), "=A1+B2");
  Area used;
  ASSERT_TRUE(ws.used_area(used));
  EXPECT_EQ(used, (Area{0, 0, 2, 2}));

  Workbook empty;
  delete_blank_lines(empty.sheet(0), true);  // nothing to delete
  EXPECT_EQ(empty.sheet(0).cell_count(), 0u);
}
