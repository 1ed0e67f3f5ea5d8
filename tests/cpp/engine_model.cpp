// The engine's model: sheets and their names, cell values, rows and columns, structure changes,
// merged areas, defined names, hyperlinks, comments, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/workbook.h"

using namespace engine;

namespace {

// Cell names count rows and columns from one and positions from zero, so at("B7") is row 6, column
// 1. A name that does not parse throws EngineError, which fails the test that asked for it.
CellPos at(const char* name) { return parse_cell_name(name); }

void put(Worksheet& ws, const char* cell, const CellValue& v) {
  CellPos p = at(cell);
  ws.set_value(p.row, p.column, v);
}

void set_formula(Worksheet& ws, const char* cell, const char* text) {
  CellPos p = at(cell);
  ws.set_formula(p.row, p.column, text);
}

// No test asks for a recalculation between a put and this read, so each use also checks that a
// formula's value follows the latest change to the cells it refers to.
CellValue value(Worksheet& ws, const char* cell) {
  CellPos p = at(cell);
  return ws.value(p.row, p.column);
}

// Gives an empty text for a cell that holds a value and no formula, which is how a test sees that
// a formula was replaced.
std::string formula_of(Worksheet& ws, const char* cell) {
  CellPos p = at(cell);
  return ws.formula(p.row, p.column);
}

// Runs f and gives the kind of the EngineError it throws. When nothing is thrown the failure is
// recorded first, so the InvalidOperation returned after it cannot let a test that expects that
// kind pass. Exceptions of other types are not caught here.
template <class F>
ErrorKind kind_of(F&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no EngineError";
  return ErrorKind::InvalidOperation;
}

}  // namespace

TEST(EngineSheets, NamingRules) {
  Workbook wb;
  ASSERT_EQ(wb.sheet_count(), 1u);
  EXPECT_EQ(wb.sheet(0).name(), "Sheet1");
  EXPECT_EQ(wb.add_sheet().name(), "Sheet2");
  EXPECT_EQ(wb.add_sheet().name(), "Sheet3");
  // This takes out Sheet2 and leaves Sheet1 and Sheet3. The next default name is Sheet4: the freed
  // number 2 is not used again.
  wb.remove_sheet(1);
  EXPECT_EQ(wb.add_sheet().name(), "Sheet4");  // "Sheet3" is taken
  EXPECT_EQ(wb.find_sheet("SHEET4"), &wb.sheet(2));

  // clang-format off
  struct Row {
    std::string name;
    ErrorKind kind;
  } bad[] = {
      {"", ErrorKind::Argument},        {"a/b", ErrorKind::Argument},   {"a\\b", ErrorKind::Argument},
      {"a?b", ErrorKind::Argument},     {"a*b", ErrorKind::Argument},   {"a[b", ErrorKind::Argument},
      {"a]b", ErrorKind::Argument},     {"a:b", ErrorKind::Argument},   {"'ab", ErrorKind::Argument},
      {"ab'", ErrorKind::Argument},     {std::string(32, 'x'), ErrorKind::Argument},
      {"sheet1", ErrorKind::InvalidOperation},  // names ignore case
  };
  // clang-format on
  for (const Row& r : bad) {
    // Each bad name goes through both ways of naming a sheet, a new sheet and a rename, so the two
    // must refuse alike. The last row differs in kind: "sheet1" is well formed but clashes with
    // the first sheet.
    EXPECT_EQ(kind_of([&] { wb.add_sheet(r.name); }), r.kind) << r.name;
    EXPECT_EQ(kind_of([&] { wb.sheet(2).set_name(r.name); }), r.kind) << r.name;
  }
  // The refused calls must leave nothing behind: no sheet half added, and the renamed sheet still
  // under its old name.
  EXPECT_EQ(wb.sheet_count(), 3u);
  EXPECT_EQ(wb.sheet(2).name(), "Sheet4");
  // The longest name taken is 31 units; the table above holds the same letter 32 times and is
  // refused.
  EXPECT_EQ(wb.add_sheet(std::string(31, 'x')).name().size(), 31u);
  EXPECT_EQ(wb.add_sheet("Données 2024").name(), "Données 2024");
  wb.sheet(0).set_name("SHEET1");  // its own name in other case
  EXPECT_EQ(wb.sheet(0).name(), "SHEET1");
}

TEST(EngineSheets, RemoveMoveCopyHide) {
  Workbook wb;
  Worksheet& first = wb.sheet(0);
  Worksheet& second = wb.add_sheet("Data");
  wb.add_sheet("Third");
  put(second, "A1", CellValue::integer(5));
  set_formula(second, "B1", "=A1*2");
  set_formula(second, "C1", "=Data!A1+1");
  // One formula reads two sheets, so that below the removal of one and the renaming of the other
  // can be told apart in the same text.
  set_formula(first, "A1", "=Data!A1+Third!A1");

  // The copy goes to the end, at index 3 after Sheet1, Data and Third, and not next to its source.
  // Its name is the source's with a number added to keep names unique.
  Worksheet& copy = wb.copy_sheet(1);
  EXPECT_EQ(copy.name(), "Data (2)");
  EXPECT_EQ(copy.index(), 3);
  EXPECT_EQ(value(copy, "B1"), CellValue::number(10));
  put(copy, "A1", CellValue::integer(7));  // the copy's formulas read the copy
  EXPECT_EQ(value(copy, "B1"), CellValue::number(14));
  // A reference that names the source sheet outright is rewritten to the copy as well, not just
  // the ones without a sheet. The new name has a space and brackets, so it needs quotes in the
  // formula.
  EXPECT_EQ(formula_of(copy, "C1"), "='Data (2)'!A1+1");
  EXPECT_EQ(value(second, "B1"), CellValue::number(10));

  // The active sheet is followed by identity and not by index: Third is active at 2, moves to 0,
  // and the active index moves with it. The order is then Third, Sheet1, Data, Data (2).
  wb.set_active_sheet_index(2);
  wb.move_sheet(2, 0);
  EXPECT_EQ(wb.sheet(0).name(), "Third");
  EXPECT_EQ(wb.active_sheet_index(), 0u);

  // The pointer shares ownership, so the sheet object outlives its removal from the workbook. It
  // is then detached and refuses writes instead of touching a workbook it no longer belongs to.
  auto keep = wb.sheet_ptr(2);  // "Data"
  wb.remove_sheet(2);
  EXPECT_FALSE(keep->is_attached());
  EXPECT_EQ(kind_of([&] { keep->set_value(0, 0, CellValue::integer(1)); }), ErrorKind::InvalidOperation);
  // Just the sheet's part of the reference turns into #REF!, the cell's part stays as text, and
  // the reference to Third is left alone and still follows the rename below.
  EXPECT_EQ(formula_of(first, "A1"), "=#REF!A1+Third!A1");
  EXPECT_EQ(value(first, "A1"), CellValue::error(ErrorValue::Ref));
  Worksheet& third = *wb.find_sheet("Third");
  third.set_name("Renamed");
  EXPECT_EQ(formula_of(first, "A1"), "=#REF!A1+Renamed!A1");

  wb.sheet(0).set_visibility(SheetVisibility::Hidden);
  EXPECT_NE(wb.active_sheet_index(), 0u);  // the active sheet moved off the hidden one
  // The sheets are now Renamed, Sheet1 and Data (2), and with this the first and last are hidden.
  // Sheet1 is the one visible sheet left, so hiding it or removing it is refused, as is activating
  // a hidden one.
  wb.sheet(2).set_visibility(SheetVisibility::Hidden);
  EXPECT_EQ(kind_of([&] { wb.sheet(1).set_visibility(SheetVisibility::Hidden); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(kind_of([&] { wb.remove_sheet(1); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(kind_of([&] { wb.set_active_sheet_index(0); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(kind_of([&] { wb.sheet(9); }), ErrorKind::ArgumentOutOfRange);
  // The two hidden sheets go, first at index 0 and then at index 1 of the two that remain, which
  // leaves Sheet1 alone for the check below.
  wb.remove_sheet(0);
  wb.remove_sheet(1);
  EXPECT_EQ(kind_of([&] { wb.remove_sheet(0); }), ErrorKind::InvalidOperation);  // the last sheet stays
}

TEST(EngineModel, HidingTheActiveSheetActivatesTheNextVisibleOne) {
  Workbook wb;
  // Three sheets join the one a new workbook has, so the indexes below run from 0 to 3.
  for (int i = 0; i < 3; ++i) wb.add_sheet();
  wb.sheet(0).set_visibility(SheetVisibility::Hidden);
  wb.set_active_sheet_index(2);
  wb.sheet(2).set_visibility(SheetVisibility::VeryHidden);
  EXPECT_EQ(wb.active_sheet_index(), 3u);  // after it
  wb.sheet(3).set_visibility(SheetVisibility::Hidden);
  EXPECT_EQ(wb.active_sheet_index(), 1u);  // round past the end, over the hidden first sheet
  wb.sheet(0).set_visibility(SheetVisibility::Visible);
  EXPECT_EQ(wb.active_sheet_index(), 1u);  // showing a sheet moves nothing
}

TEST(EngineCells, ValuesOfEveryKindRoundTrip) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // clang-format off
  const CellValue values[] = {
      CellValue::boolean(true),       CellValue::integer(int64_t(1) << 40), CellValue::integer(-7),
      CellValue::number(1.5),         CellValue::string("héllo"),           CellValue::string(""),
      CellValue::date_time(45292.5),  CellValue::error(ErrorValue::NA),
  };
  // clang-format on
  for (const CellValue& v : values) {
    ws.set_value(3, 4, v);
    EXPECT_EQ(ws.value(3, 4), v);
    // The type is compared apart from the value, so a number that came back as another kind of
    // number would show even where the two compare equal.
    EXPECT_EQ(ws.value(3, 4).type(), v.type());
  }
  ws.set_value(3, 4, CellValue());
  EXPECT_TRUE(ws.value(3, 4).is_empty());
  // The date put gave the cell its format, which stays.
  EXPECT_EQ(ws.number_format(3, 4), "m/d/yyyy h:mm");
  // The emptied cell was held just by the date format it had taken. Going back to style 0 leaves
  // it nothing to hold, so the cell itself goes and the count is 0.
  ws.set_style_id(3, 4, 0);
  EXPECT_EQ(ws.cell_count(), 0u);
  EXPECT_THROW(CellValue::number(std::nan("")), EngineError);

  // Dates in both systems and as CLR ticks.
  DateTimeParts p;
  // 1 March 2024 is serial 45352 in the 1900 system, and 13:30 adds 13.5 / 24 = 0.5625 of a day.
  // The 1904 system starts 1462 days later, so the same moment is 43890.5625 there.
  p.year = 2024, p.month = 3, p.day = 1, p.hour = 13, p.minute = 30;
  EXPECT_DOUBLE_EQ(serial_from_parts(p, DateSystem::D1900), 45352 + 13.5 / 24);
  EXPECT_DOUBLE_EQ(serial_from_parts(p, DateSystem::D1904), 45352 - 1462 + 13.5 / 24);
  const int64_t ticks = 638448966000000000;  // 2024-03-01 13:30:00
  // Ticks and parts must survive the way to a serial and back in both systems. The round trip back
  // to ticks is compared exactly, so the conversion has to absorb the rounding error of the double
  // between them.
  for (DateSystem s : {DateSystem::D1900, DateSystem::D1904}) {
    EXPECT_EQ(ticks_from_serial(serial_from_ticks(ticks, s), s), ticks);
    DateTimeParts back;
    ASSERT_TRUE(parts_from_serial(serial_from_parts(p, s), s, back));
    EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, 20240301);
    EXPECT_EQ(back.hour * 60 + back.minute, 13 * 60 + 30);
  }
  // Serial 0 is now 1 January 1904, so 2 January is 1 and YEAR(0) is 1904. Formulas therefore read
  // the workbook's date system and not a fixed one.
  wb.set_date_system(DateSystem::D1904);
  set_formula(ws, "A1", "=DATE(1904,1,2)");
  EXPECT_EQ(value(ws, "A1"), CellValue::number(1));
  EXPECT_EQ(wb.calculate_formula("=YEAR(0)"), CellValue::number(1904));
}

// An area of values put at once gives each date or time the format a put of that cell alone gives
// it: by its own serial in a General cell (made or held, of the row's style or its own), never over
// a format of the cell's.
TEST(EngineCells, AreaOfDatesTakesTheFormatsOfSingleValues) {
  Workbook wb;
  Worksheet& bulk = wb.sheet(0);
  Worksheet& single = wb.add_sheet("Single");
  // An area is first row, first column, last row, last column, with both ends included: this one
  // is 6 rows by 4 columns, 24 cells.
  const Area area{0, 0, 5, 3};
  for (Worksheet* ws : {&bulk, &single}) {
    ws->set_number_format(1, 1, "yyyy-mm-dd");  // held cells of a format of their own
    ws->set_number_format(2, 1, "0.00");
    ws->set_value(3, 1, CellValue::integer(1));  // a held General cell
    Style bold;
    bold.font.bold = true;
    ws->set_row_style(4, bold);  // cells made in the row take its General style
  }
  const CellValue kinds[] = {CellValue::date_time(45352), CellValue::date_time(0.5), CellValue::date_time(45352.25),
                             CellValue::integer(5), CellValue()};
  std::vector<CellValue> values;
  for (int32_t row = area.first_row; row <= area.last_row; ++row)
    for (int32_t column = area.first_column; column <= area.last_column; ++column) {
      // The kind depends on row plus column, so it runs along diagonals: (0,0) gets the date
      // 45352, (0,1) the time 0.5, and (4,1), where 5 % 5 is 0, the date again. The loops push row
      // by row, which is the order set_values reads.
      const CellValue& v = kinds[size_t(row + column) % std::size(kinds)];
      values.push_back(v);
      single.set_value(row, column, v);
    }
  bulk.set_values(area, values);
  for (int32_t row = area.first_row; row <= area.last_row; ++row)
    for (int32_t column = area.first_column; column <= area.last_column; ++column) {
      SCOPED_TRACE(cell_name(row, column));
      EXPECT_EQ(bulk.value(row, column), single.value(row, column));
      EXPECT_EQ(bulk.number_format(row, column), single.number_format(row, column));
      EXPECT_EQ(bulk.style(row, column).font.bold, single.style(row, column).font.bold);
    }
  // The formats are also checked outright, since both sheets agreeing would not show an error they
  // share. A whole serial gives a date format, 0.5 a time format, and the cells with formats of
  // their own keep them.
  EXPECT_EQ(bulk.number_format(0, 0), "m/d/yyyy");
  EXPECT_EQ(bulk.number_format(0, 1), "h:mm:ss");
  EXPECT_EQ(bulk.number_format(1, 1), "yyyy-mm-dd");
  EXPECT_EQ(bulk.number_format(2, 1), "0.00");
  EXPECT_EQ(bulk.number_format(4, 1), "m/d/yyyy");
  // The cell made in row 4 has both the date format and the bold of its row's style: the format is
  // added to the inherited style and does not replace it.
  EXPECT_TRUE(bulk.style(4, 1).font.bold);
}

// A serial's milliseconds are rounded half away from zero.
TEST(EngineCells, SerialsRoundToTheMillisecond) {
  const double tie = 2.5 / 86400000.0;  // exactly 2.5 ms once scaled back
  // The case means something just if scaling back gives exactly 2.5. Were the product a hair off,
  // the checks below would test ordinary rounding and not the tie.
  ASSERT_EQ(tie * 86400000.0, 2.5);
  const int64_t day = ticks_from_serial(0, DateSystem::D1900);
  // A millisecond is 10000 ticks. The tie of 2.5 ms goes up to 3 ms, 30000 ticks, while the next
  // double below it goes down to 2 ms, 20000. The ticks of serial 0 are taken off so that just the
  // time of day is left.
  EXPECT_EQ(ticks_from_serial(tie, DateSystem::D1900) - day, 30000);
  EXPECT_EQ(ticks_from_serial(std::nextafter(tie, 0.0), DateSystem::D1900) - day, 20000);
  // 0.4 ms before midnight rounds up to the full day of 864000000000 ticks, so the carry has to
  // reach the date. At 0.6 ms before, the result stays on the same day, 10000 ticks short of it.
  EXPECT_EQ(ticks_from_serial(1 - 0.4 / 86400000.0, DateSystem::D1904) - ticks_from_serial(0, DateSystem::D1904),
            864000000000);  // below a millisecond before midnight is the next day
  EXPECT_EQ(ticks_from_serial(1 - 0.6 / 86400000.0, DateSystem::D1904) - ticks_from_serial(0, DateSystem::D1904),
            863999990000);
}

// New cells go in at their place whatever the order of the puts, with the style of their row (else
// their column); an empty value makes no cell and removes one that holds nothing else.
TEST(EngineCells, NewCellsInAnyOrderTakeTheirPlaceAndStyle) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style bold = wb.create_style();
  bold.font.bold = true;
  Style italic = wb.create_style();
  italic.font.italic = true;
  ws.set_row_style(4, bold);
  ws.set_column_style(2, italic);
  const uint32_t row_style = ws.row_style_id(4), column_style = ws.column_style_id(2);
  // The two ids must differ, or the checks below could not tell the row's style from the column's.
  ASSERT_NE(row_style, column_style);

  // The order jumps before, between and after the cells already held, in rows and in columns, up
  // to the last column. (4,2) lies where the styled row and column cross; (9,2) has the column's
  // style alone.
  const CellPos puts[] = {{5, 1}, {0, 0}, {5, 0}, {4, 2}, {9, 2}, {2, 7}, {0, 1}, {9, 3}, {1, 16383}};
  for (size_t i = 0; i < std::size(puts); ++i) ws.set_value(puts[i].row, puts[i].column, CellValue::integer(int64_t(i)));
  ws.set_value(7, 7, CellValue());  // no cell made
  EXPECT_EQ(ws.cell_count(), std::size(puts));
  std::vector<CellPos> met;
  ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell&) { met.push_back({r, c}); });
  std::vector<CellPos> sorted(std::begin(puts), std::end(puts));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(met, sorted);
  for (size_t i = 0; i < std::size(puts); ++i)
    EXPECT_EQ(ws.value(puts[i].row, puts[i].column), CellValue::integer(int64_t(i))) << i;

  EXPECT_EQ(ws.style_id(4, 2), row_style);  // the row's style before the column's
  EXPECT_EQ(ws.style_id(9, 2), column_style);
  EXPECT_EQ(ws.style_id(5, 1), 0u);
  ws.set_value(9, 2, CellValue());  // holds only the style it inherits: removed
  EXPECT_EQ(ws.find_cell(9, 2), nullptr);
  ws.set_style(5, 1, italic);
  ws.set_value(5, 1, CellValue());  // keeps a style of its own
  ASSERT_NE(ws.find_cell(5, 1), nullptr);
  EXPECT_TRUE(ws.value(5, 1).is_empty());
  // The cell's own italic style has the same id as the column's: equal styles are held once, so an
  // id tells what a style is and not where it was set.
  EXPECT_EQ(ws.style_id(5, 1), column_style);

  // Loaded cells: a new one takes the style given; a formula cell loaded over loses its formula.
  set_formula(ws, "D10", "=1+1");
  // D10 already holds a formula, put over the value from the list above. The load has to drop that
  // formula, or a later read would compute 2 in place of the text loaded.
  ws.load_value(9, 3, CellValue::string("kept"), row_style);
  ws.load_value(20, 0, CellValue::number(2.5), column_style);
  EXPECT_EQ(formula_of(ws, "D10"), "");
  EXPECT_EQ(value(ws, "D10"), CellValue::string("kept"));
  EXPECT_EQ(ws.style_id(20, 0), column_style);
  EXPECT_EQ(value(ws, "A21"), CellValue::number(2.5));

  struct Bad {
    int32_t row, column;
    const char* message;
  } bad[] = {
    {-1, 0, "Row index -1 is out of range: rows are 0 to 1048575"},
    {1048576, 0, "Row index 1048576 is out of range: rows are 0 to 1048575"},
    {0, -1, "Column index -1 is out of range: columns are 0 to 16383"},
    {0, 16384, "Column index 16384 is out of range: columns are 0 to 16383"},
  };
  for (const Bad& b : bad) {
    try {
      ws.set_value(b.row, b.column, CellValue::integer(1));
      ADD_FAILURE() << b.message;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ArgumentOutOfRange);
      EXPECT_EQ(std::string(e.what()), b.message);
    }
  }
  // The count comes back to nine: C10 went and A21 came, while B6, though empty, still counts for
  // its style. D10 was overwritten in place and adds nothing.
  EXPECT_EQ(ws.cell_count(), std::size(puts));  // C10 went, A21 came, the bad puts made none
}

TEST(EngineCells, BadCellNamesAndAreas) {
  // clang-format off
  struct Row {
    const char* name;
    ErrorKind kind;
  } names[] = {
      {"1A", ErrorKind::Argument},   {"A0", ErrorKind::Argument},        {"A", ErrorKind::Argument},
      {"", ErrorKind::Argument},     {"A1B", ErrorKind::Argument},       {"A-1", ErrorKind::Argument},
      {"$", ErrorKind::Argument},    {"A1 ", ErrorKind::Argument},       {"XFE1", ErrorKind::ArgumentOutOfRange},
      {"A1048577", ErrorKind::ArgumentOutOfRange}, {"AAAA1", ErrorKind::ArgumentOutOfRange},
  };
  // clang-format on
  for (const Row& r : names) {
    // Two kinds of error are told apart: a text that is no cell name at all gives Argument, and a
    // well formed name beyond the sheet, such as XFE1, one column past XFD, gives
    // ArgumentOutOfRange. Either message quotes the name it was given.
    try {
      parse_cell_name(r.name);
      ADD_FAILURE() << r.name << " was accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), r.kind) << r.name;
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(r.name) + "\""), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(parse_cell_name("XFD1048576"), (CellPos{kMaxRow, kMaxColumn}));
  EXPECT_EQ(parse_cell_name("$b$7"), (CellPos{6, 1}));
  // Areas come out zero-based with both ends included, so B2:C5 is rows 1 to 4 and columns 1 to 2.
  // Whole columns run over all rows, and whole rows over all columns.
  EXPECT_EQ(parse_area("B2:C5"), (Area{1, 1, 4, 2}));
  EXPECT_EQ(parse_area("B:C"), (Area{0, 1, kMaxRow, 2}));
  EXPECT_EQ(parse_area("3:4"), (Area{2, 0, 3, kMaxColumn}));

  struct AreaRow {
    int64_t r1, c1, r2, c2;
    ErrorKind kind;
  } areas[] = {
    {5, 0, 2, 0, ErrorKind::Argument},  // rows reversed
    {0, 5, 0, 2, ErrorKind::Argument},  // columns reversed
    {0, 0, 1048576, 0, ErrorKind::ArgumentOutOfRange},
    {0, 0, 0, 16384, ErrorKind::ArgumentOutOfRange},
    {-1, 0, 0, 0, ErrorKind::ArgumentOutOfRange},
  };
  for (const AreaRow& a : areas)
    EXPECT_EQ(kind_of([&] { make_area(a.r1, a.c1, a.r2, a.c2); }), a.kind) << a.r1 << "," << a.c1;
  // Reversed corners are refused and not swapped into order, so code that takes corners from a
  // caller has to order them first.
  EXPECT_EQ(kind_of([] { parse_area("B2:A1"); }), ErrorKind::Argument);
  EXPECT_EQ(kind_of([] { parse_area("C:A"); }), ErrorKind::Argument);
  // A size of zero has no last row, so it is out of range. From the last row a size of 2 would end
  // one row past the sheet.
  EXPECT_EQ(kind_of([] { area_from_size(0, 0, 0, 1); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([] { area_from_size(kMaxRow, 0, 2, 1); }), ErrorKind::ArgumentOutOfRange);

  // The sheet refuses positions beyond it and changes nothing.
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  EXPECT_EQ(kind_of([&] { ws.set_value(kMaxRow + 1, 0, CellValue::integer(1)); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.set_value(0, kMaxColumn + 1, CellValue::integer(1)); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.set_formula(-1, 0, "=1"); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.merge({3, 0, 1, 0}); }), ErrorKind::Argument);
  EXPECT_EQ(kind_of([&] { ws.set_row_height(0, 410); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.set_column_width(0, -1); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.delete_rows(kMaxRow, 2); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { ws.insert_columns(0, 0); }), ErrorKind::ArgumentOutOfRange);
  // None of the refused calls may leave a trace: no cell made, no merge, and the row height still
  // the standard one.
  EXPECT_EQ(ws.cell_count(), 0u);
  EXPECT_TRUE(ws.merged_areas().empty());
  EXPECT_EQ(ws.row_height(0), ws.standard_row_height());
}

// Inserting and deleting rows and columns moves cells and everything attached to them, and
// formulas anywhere follow the cells they refer to.
TEST(EngineStructure, InsertAndDeleteMoveCellsAndRewriteReferences) {
  // One change and what must be true after it. The list of formulas is empty where the change
  // deletes the row that held them; otherwise its first entry is the SUM, whose value is checked.
  // A total below zero stands for #REF!.
  struct Step {
    const char* op;  // "ir" insert rows, "dr" delete rows, "ic", "dc"
    int32_t at, count;
    std::vector<std::pair<const char*, const char*>> formulas;  // cell on Sheet1 -> formula
    const char* other;                                          // the formula on the other sheet
    const char* name;                                           // what the name refers to
    double total;                                               // the value of the SUM
  };
  // Inserting 2 rows at index 2 pushes A3 to A5 and A5 to A7, and the sum stays 1+2+3+4+5 = 15.
  // Deleting the row at index 2 takes the 3 away: the range shrinks to A1:A4, the sum is 12, and
  // the formula that read A3 alone becomes #REF!.
  const Step steps[] = {
    {"ir", 2, 2, {{"C1", "=SUM(A1:A7)"}, {"D1", "=A5*2"}, {"E1", "=$A$7"}}, "=Sheet1!A6", "=Sheet1!$A$1:$A$2", 15},
    {"dr", 2, 1, {{"C1", "=SUM(A1:A4)"}, {"D1", "=#REF!*2"}, {"E1", "=$A$4"}}, "=Sheet1!A3", "=Sheet1!$A$1:$A$2", 12},
    {"dr", 0, 2, {}, "=Sheet1!A2", "=Sheet1!#REF!", 0},
    {"ic", 0, 1, {{"D1", "=SUM(B1:B5)"}, {"E1", "=B3*2"}, {"F1", "=$B$5"}}, "=Sheet1!B4", "=Sheet1!$B$1:$B$2", 15},
    {"dc", 0, 1, {{"B1", "=SUM(#REF!)"}, {"C1", "=#REF!*2"}, {"D1", "=#REF!"}}, "=Sheet1!#REF!", "=Sheet1!#REF!", -1},
    {"ic", 1, 3, {{"F1", "=SUM(A1:A5)"}, {"G1", "=A3*2"}, {"H1", "=$A$5"}}, "=Sheet1!A4", "=Sheet1!$A$1:$A$2", 15},
  };
  for (const Step& s : steps) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    Worksheet& other = wb.add_sheet("Other");
    for (int r = 0; r < 5; ++r) ws.set_value(r, 0, CellValue::integer(r + 1));
    set_formula(ws, "C1", "=SUM(A1:A5)");
    set_formula(ws, "D1", "=A3*2");
    set_formula(ws, "E1", "=$A$5");
    set_formula(other, "A1", "=Sheet1!A4");
    wb.add_name("Top", "=Sheet1!$A$1:$A$2");
    // Made a string so that == compares the letters; between two char pointers it would compare
    // addresses.
    std::string op = s.op;
    if (op == "ir")
      ws.insert_rows(s.at, s.count);
    else if (op == "dr")
      ws.delete_rows(s.at, s.count);
    else if (op == "ic")
      ws.insert_columns(s.at, s.count);
    else
      ws.delete_columns(s.at, s.count);
    for (const auto& [cell, f] : s.formulas) EXPECT_EQ(formula_of(ws, cell), f) << op << " " << cell;
    EXPECT_EQ(formula_of(other, "A1"), s.other) << op;
    EXPECT_EQ(wb.refers_to(0), s.name) << op;
    if (!s.formulas.empty()) {
      // The SUM has moved with its columns in some steps, so its cell is taken from the step and
      // not written as C1.
      CellValue total = value(ws, s.formulas[0].first);
      if (s.total < 0) {
        EXPECT_EQ(total, CellValue::error(ErrorValue::Ref)) << op;
      } else {
        EXPECT_EQ(total, CellValue::number(s.total)) << op;
      }
    }
  }
}

TEST(EngineStructure, AttachedThingsMoveAndRowSettingsFollow) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.merge(parse_area("A3:B4"));
  ws.add_hyperlink(parse_area("A4"), "https://example.org/");
  ws.add_comment(4, 0, "note on A5");
  ws.set_row_height(4, 30);
  // Grouping takes the first and the last row, so this covers rows 2 and 3. After the insert at
  // the top the group is rows 3 and 4, and row 2 has no level left.
  ws.group_rows(2, 3);

  ws.insert_rows(0, 1);
  EXPECT_EQ(ws.merged_areas(), (std::vector<Area>{parse_area("A4:B5")}));
  EXPECT_EQ(ws.hyperlinks()[0].area, parse_area("A5"));
  EXPECT_EQ(ws.comments()[0].cell, at("A6"));
  EXPECT_EQ(ws.row_height(5), 30);
  EXPECT_EQ(ws.row_outline_level(3), 1);
  EXPECT_EQ(ws.row_outline_level(2), 0);

  // This is row 5, the second row of the merge A4:B5, which shrinks to A4:B4. The link lay on A5
  // alone and so goes with the row, while the comment on A6 moves up to A5.
  ws.delete_rows(4, 1);  // row 5: the merge shrinks, the link goes
  EXPECT_TRUE(ws.merged_areas().empty() == false);
  EXPECT_EQ(ws.merged_areas()[0], parse_area("A4:B4"));
  EXPECT_TRUE(ws.hyperlinks().empty());
  EXPECT_EQ(ws.comments()[0].cell, at("A5"));

  ws.insert_columns(0, 2);
  EXPECT_EQ(ws.merged_areas()[0], parse_area("C4:D4"));
  EXPECT_EQ(ws.comments()[0].cell, at("C5"));
  ws.delete_columns(2, 1);  // one column of the merge: a single cell is no merge
  EXPECT_TRUE(ws.merged_areas().empty());
  ws.delete_rows(4, 1);
  EXPECT_TRUE(ws.comments().empty());
}

TEST(EngineStructure, InsertThatWouldPushContentOffIsRefused) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  put(ws, "A1", CellValue::integer(1));
  // A value in the last row leaves no room to shift rows down. The insert must be refused before
  // anything moves, which the checks of A1 and B1 after it show.
  ws.set_value(kMaxRow, 3, CellValue::integer(2));
  set_formula(ws, "B1", "=D1048576");
  EXPECT_EQ(kind_of([&] { ws.insert_rows(0, 1); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(value(ws, "A1"), CellValue::integer(1));
  EXPECT_EQ(formula_of(ws, "B1"), "=D1048576");
  // The limit is checked per direction: the value in column D can still move right to E, and both
  // the formula and its reference follow.
  ws.insert_columns(0, 1);  // columns still have room
  EXPECT_EQ(formula_of(ws, "C1"), "=E1048576");
  EXPECT_EQ(value(ws, "C1"), CellValue::number(2));
}

TEST(EngineMerges, OverlapsAreRefusedUnlessReplaced) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.merge(parse_area("B2:C3"));
  ws.merge(parse_area("B2:C3"));  // the same area again
  ws.merge(parse_area("E5"));     // a single cell stays unmerged
  EXPECT_EQ(ws.merged_areas().size(), 1u);
  try {
    ws.merge(parse_area("C3:D4"));
    ADD_FAILURE();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
    EXPECT_STREQ(e.what(), "Cannot merge C3:D4: it overlaps the merged area B2:C3");
  }
  // With the second argument true, the areas in the way are dropped whole and not cut: B2:C3 goes
  // entirely, so B2 is in no merge afterwards.
  ws.merge(parse_area("C3:D4"), true);
  EXPECT_EQ(ws.merged_areas(), (std::vector<Area>{parse_area("C3:D4")}));
  Area a;
  EXPECT_TRUE(ws.merged_area_at(3, 3, a));
  EXPECT_FALSE(ws.merged_area_at(1, 1, a));
  ws.merge(parse_area("A10:B10"));
  // Unmerging any cell of a merge undoes all of it: D4 is just the last corner of C3:D4. The merge
  // at A10:B10, which it does not touch, stays.
  ws.unmerge(parse_area("D4"));
  EXPECT_EQ(ws.merged_areas(), (std::vector<Area>{parse_area("A10:B10")}));
}

TEST(EngineNames, ScopesRulesAndUse) {
  Workbook wb;
  Worksheet& s1 = wb.sheet(0);
  Worksheet& s2 = wb.add_sheet("Second");
  put(s1, "A1", CellValue::integer(10));
  put(s1, "A2", CellValue::integer(20));
  // The reference is given without a sheet and comes back with Sheet1 in front, so the name means
  // the same cell from every sheet that uses it.
  size_t rate = wb.add_name("Rate", "=$A$1");
  EXPECT_EQ(wb.refers_to(rate), "=Sheet1!$A$1");
  EXPECT_EQ(wb.refers_to(rate, Syntax::R1C1), "=Sheet1!R1C1");
  wb.add_name("Rate", "=Sheet1!$A$2", 1);  // the same name scoped to Second
  set_formula(s1, "B1", "=Rate*2");
  set_formula(s2, "B1", "=Rate*2");
  // Naming the sheet picks that sheet's own Rate, A2 with 20, even from Sheet1, so the result is
  // 20 + 1 = 21.
  set_formula(s1, "B2", "=Second!Rate+1");
  EXPECT_EQ(value(s1, "B1"), CellValue::number(20));
  EXPECT_EQ(value(s2, "B1"), CellValue::number(40));  // the sheet's own name wins there
  EXPECT_EQ(value(s1, "B2"), CellValue::number(21));

  EXPECT_EQ(kind_of([&] { wb.add_name("RATE", "=1"); }), ErrorKind::InvalidOperation);
  // Besides bad characters, names that would read as a reference in either notation are refused,
  // such as A1, xfd10, R1C1 or a bare R, and so is TRUE. A1B2C is taken below, since it is no
  // cell.
  const char* bad[] = {"", "1abc", "A1", "xfd10", "R1C1", "R", "rc", "a b", "ab-c", "TRUE", "x!y"};
  for (const char* n : bad) EXPECT_EQ(kind_of([&] { wb.add_name(n, "=1"); }), ErrorKind::Argument) << n;
  for (const char* n : {"_x", "Tax.Rate", "\\path", "Données", "A1B2C"}) EXPECT_NO_THROW(wb.add_name(n, "=1")) << n;
  EXPECT_EQ(kind_of([&] { wb.add_name("Broken", "=SUM("); }), ErrorKind::Argument);
  // The formula is checked before the name is made, so a formula that does not parse leaves no
  // name behind. A negative index means not found.
  EXPECT_LT(wb.find_name("Broken"), 0);

  wb.rename_name(rate, "Price");
  EXPECT_EQ(formula_of(s1, "B1"), "=Price*2");
  EXPECT_EQ(value(s1, "B1"), CellValue::number(20));
  wb.remove_name(size_t(wb.find_name("Price")));
  // The formula keeps the text of the missing name and gives #NAME?. When a name Price is added
  // again below, the same formula finds it without being set again.
  EXPECT_EQ(value(s1, "B1"), CellValue::error(ErrorValue::Name));
  wb.add_name("Price", "=Sheet1!$A$1:$A$2");
  EXPECT_EQ(value(s1, "B1"), CellValue::number(20));  // the area meets the formula's row at A1
  std::vector<std::pair<int, Area>> areas;
  ASSERT_TRUE(wb.name_areas(size_t(wb.find_name("Price")), areas));
  EXPECT_EQ(areas[0].second, parse_area("A1:A2"));
  wb.remove_sheet(1);  // its names go with it
  EXPECT_LT(wb.find_name("Rate", -1), 0);
  EXPECT_EQ(value(s1, "B2"), CellValue::error(ErrorValue::Ref));
}

// The names' index against a scan of the names, over random adds, removals and renames, and
// sheets copied (with their names) and removed (taking theirs).
TEST(EngineNames, FoundAsAScanOfThemFindsThem) {
  // The seed is fixed, so a failure comes back at the same step on each run.
  std::mt19937 rng(41);
  Workbook wb;
  wb.add_sheet("Second");
  const std::vector<std::string> texts = {"Alpha", "beta", "Gamma", "d_1", "a_name_longer_than_sixteen"};
  // With upper set, each letter is raised or not at random, to try lookups in mixed case; without
  // it the whole text is lowered, for comparing. The cast to unsigned char is needed because
  // toupper and tolower are undefined for negative values.
  auto cased = [&](std::string text, bool upper) {
    for (char& c : text)
      if (upper ? rng() % 2 : true) c = char(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // A name keeps the id of its sheet, not its index, since indexes shift when sheets are removed.
  // Lookups take an index, with -1 for the workbook, so the id is translated here.
  auto scope_index = [&](int scope_id) { return scope_id < 0 ? -1 : int(wb.sheet_by_id(scope_id)->index()); };
  auto scan = [&](const std::string& text, int scope) {
    for (size_t i = 0; i < wb.name_count(); ++i)
      if (scope_index(wb.name(i).scope_sheet_id) == scope && cased(wb.name(i).name, false) == cased(text, false))
        return long(i);
    return -1L;
  };
  for (int step = 0; step < 2000; ++step) {
    const std::string text = cased(texts[rng() % texts.size()], true);
    // The range is -1 to the last sheet: with two sheets the remainder is 0 to 2 and the scope -1,
    // 0 or 1.
    const int scope = int(rng() % (wb.sheet_count() + 1)) - 1;
    const size_t some = wb.name_count() ? rng() % wb.name_count() : 0;
    // Three cases in eight add, one each removes, renames and changes the sheets. For 6 and 7
    // nothing happens, and the index is just compared again.
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2:
      // A name already in that scope would be refused with an exception, so the scan decides first
      // whether the add is allowed.
      if (scan(text, scope) < 0) wb.add_name(text, "=1", scope);
      break;
    case 3:
      if (wb.name_count()) wb.remove_name(some);
      break;
    case 4:
      if (wb.name_count()) {
        long same = scan(text, scope_index(wb.name(some).scope_sheet_id));
        // A rename is tried if the new text is free in the name's own scope, or if the one that
        // has it is the name itself, which then changes just in case.
        if (same < 0 || size_t(same) == some) wb.rename_name(some, text);
      }
      break;
    case 5:
      // Below four sheets one is copied, at four one is removed. The count starts at two and never
      // falls back below it, so the last sheet is never asked to go.
      if (wb.sheet_count() < 4)
        wb.copy_sheet(rng() % wb.sheet_count());
      else
        wb.remove_sheet(rng() % wb.sheet_count());
      break;
    }
    for (const std::string& t : texts)
      for (int s = -1; s < int(wb.sheet_count()); ++s)
        ASSERT_EQ(wb.find_name(cased(t, true), s), scan(t, s)) << "step " << step << ": " << t << " in scope " << s;
  }
}

// A chain of names evaluates as deep as formulas nest; past that it is too deep (#NUM!), and so is
// a name that uses itself or a chain that would expand past counting, not a missing name (#NAME?).
TEST(EngineNames, ChainsEvaluateAsDeepAsFormulasNest) {
  // Makes the names Step_1 to Step_length, each with the text given where @ stands for the next
  // name, and the last with a text of its own. The value of =Step_1 is what the whole chain comes
  // to.
  auto chain = [](int length, const char* each, const char* last) {
    Workbook wb;
    for (int i = 1; i <= length; ++i) {
      std::string next = "Step_" + std::to_string(i + 1), text = i < length ? each : last;
      // The loop ends because the name put in holds no @ itself; each round leaves one fewer.
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, next);
      wb.add_name("Step_" + std::to_string(i), text);
    }
    set_formula(wb.sheet(0), "A1", "=Step_1");
    return value(wb.sheet(0), "A1");
  };
  const int deepest = formula::kMaxNesting;
  EXPECT_EQ(chain(deepest, "=@+1", "=1"), CellValue::number(deepest));
  EXPECT_EQ(chain(deepest + 1, "=@+1", "=1"), CellValue::error(ErrorValue::Num));
  EXPECT_EQ(chain(3, "=@+1", "=Step_1"), CellValue::error(ErrorValue::Num));
  // Each step uses the next one twice, so 100 of them would expand to 2^99 ones though the chain
  // is not that deep. With 13 the same text gives 2^12 = 4096, so doubling as such is no error.
  EXPECT_EQ(chain(100, "=@+@", "=1"), CellValue::error(ErrorValue::Num));
  EXPECT_EQ(chain(13, "=@+@", "=1"), CellValue::number(4096));
  EXPECT_EQ(chain(deepest, "=@+1", "=Missing"), CellValue::error(ErrorValue::Name));
}

TEST(EngineRowsColumns, SizesVisibilityAndOutline) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  EXPECT_EQ(ws.row_height(7), 15);
  EXPECT_DOUBLE_EQ(ws.column_width(3), 8.43);
  // Rows go by points at 96 pixels to 72 points, so 15 gives 20. For columns, 64 pixels less 5
  // leave 59, at 7 to a character: 59 / 7 is about 8.4286, so the way back does not give exactly
  // 8.43.
  EXPECT_EQ(row_points_to_pixels(15), 20);
  EXPECT_EQ(column_width_to_pixels(8.43), 64);
  EXPECT_DOUBLE_EQ(column_pixels_to_width(64), 59.0 / 7);
  ws.set_row_height(7, 24.5);
  ws.set_column_width(3, 20);
  // Hiding takes a first row and a count, unlike grouping, which takes first and last: these are
  // rows 7 and 8. The height set stays stored while the row is hidden, and just the view height is
  // 0, so showing it again restores 24.5.
  ws.set_rows_hidden(7, 2, true);
  ws.set_columns_hidden(3, 1, true);
  EXPECT_EQ(ws.row_height(7), 24.5);
  EXPECT_EQ(ws.view_row_height(7), 0);
  EXPECT_TRUE(ws.is_row_hidden(8));
  EXPECT_FALSE(ws.is_row_hidden(9));
  EXPECT_EQ(ws.view_column_width(3), 0);
  ws.set_rows_hidden(7, 2, false);
  EXPECT_EQ(ws.view_row_height(7), 24.5);

  ws.group_rows(2, 6);
  // The third argument collapses the group as it is made: rows 3 and 4 are at level 2 and hidden,
  // inside the group of rows 2 to 6.
  ws.group_rows(3, 4, true);
  EXPECT_EQ(ws.row_outline_level(2), 1);
  EXPECT_EQ(ws.row_outline_level(4), 2);
  EXPECT_EQ(ws.max_row_outline_level(), 2);
  EXPECT_TRUE(ws.is_row_hidden(3));
  ws.set_group_detail(true, 3, true);
  EXPECT_FALSE(ws.is_row_hidden(4));
  ws.set_group_detail(true, 2, false);
  EXPECT_TRUE(ws.is_row_hidden(2) && ws.is_row_hidden(6));
  EXPECT_FALSE(ws.is_row_hidden(7));
  // Ungrouping takes one level off each row, so row 2 goes from 1 to 0 and row 3 from 2 to 1. With
  // the last argument true, below, all levels go at once.
  ws.ungroup_rows(2, 6);
  EXPECT_EQ(ws.row_outline_level(2), 0);
  EXPECT_EQ(ws.row_outline_level(3), 1);
  ws.ungroup_rows(0, 10, true);
  EXPECT_EQ(ws.max_row_outline_level(), 0);

  for (int i = 0; i < kMaxOutlineLevel; ++i) ws.group_columns(1, 2);
  EXPECT_EQ(ws.column_outline_level(2), kMaxOutlineLevel);
  // Column 1 is already at the deepest level, so the whole range is refused. Column 0 comes before
  // it and must still be at 0, so every column has to be checked before one is changed.
  EXPECT_EQ(kind_of([&] { ws.group_columns(0, 1); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(ws.column_outline_level(0), 0);  // nothing half-applied
  EXPECT_EQ(kind_of([&] { ws.group_rows(5, 2); }), ErrorKind::Argument);
}

TEST(EngineLinksAndComments, AddMoveRemove) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // clang-format off
  struct Row {
    const char* address;
    LinkType type;
  } links[] = {
      {"https://example.org/a", LinkType::External}, {"mailto:someone@example.org", LinkType::Email},
      {"file:///tmp/x.xlsx", LinkType::FilePath},    {"C:\\data\\book.xlsx", LinkType::FilePath},
      {"../other.xlsx", LinkType::FilePath},         {"Sheet1!B2", LinkType::CellReference},
      {"#'My Sheet'!A1:B2", LinkType::CellReference},
  };
  // clang-format on
  for (const Row& r : links) EXPECT_EQ((Hyperlink{{}, r.address, "", ""}.link_type()), r.type) << r.address;

  size_t a = ws.add_hyperlink(parse_area("B2"), "https://example.org/", "Example", "tip");
  size_t b = ws.add_hyperlink(parse_area("C3:D4"), "Sheet1!A1");
  // A link on the same area takes the place of the old one and keeps its index, so indexes held by
  // a caller stay good after a replacement, though not after a removal.
  EXPECT_EQ(ws.add_hyperlink(parse_area("B2"), "https://example.com/"), a);  // the same cell: replaced
  EXPECT_EQ(ws.hyperlink(a).address, "https://example.com/");
  EXPECT_EQ(ws.hyperlinks().size(), 2u);
  EXPECT_EQ(kind_of([&] { ws.add_hyperlink(parse_area("E5"), ""); }), ErrorKind::Argument);
  EXPECT_EQ(kind_of([&] { ws.hyperlink(5); }), ErrorKind::ArgumentOutOfRange);
  ws.remove_hyperlink(a);
  EXPECT_EQ(ws.hyperlinks()[0].area, parse_area("C3:D4"));
  (void)b;

  size_t c = ws.add_comment(1, 1, "Check this", "Ann");
  EXPECT_EQ(kind_of([&] { ws.add_comment(1, 1); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(ws.comment_index(1, 1), long(c));
  ws.comment(c).note = "Checked";
  ws.insert_columns(0, 1);
  // The index is looked up by cell: after the insert the comment is found one column to the right,
  // under the same index, and its old cell gives -1.
  EXPECT_EQ(ws.comment_index(1, 1), -1);
  EXPECT_EQ(ws.comment_index(1, 2), long(c));
  EXPECT_EQ(ws.comment(c).note, "Checked");
  EXPECT_EQ(ws.hyperlinks()[0].area, parse_area("D3:E4"));
  ws.remove_comment(c);
  EXPECT_TRUE(ws.comments().empty());
}

TEST(EngineCells, UsedAreaClearAndSheetCopyIntoAnother) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Area used;
  EXPECT_FALSE(ws.used_area(used));
  put(ws, "C3", CellValue::integer(1));
  set_formula(ws, "E9", "=C3+1");
  // This is U21, a cell that is held but has no value. The used area must end at E9 without it,
  // while cell_count does count it until clear takes its format away too.
  ws.set_number_format(20, 20, "0.00");  // a format alone is no content
  ASSERT_TRUE(ws.used_area(used));
  EXPECT_EQ(used, parse_area("C3:E9"));
  ws.merge(parse_area("A1:B1"));
  ws.add_comment(0, 0, "hi");

  Workbook other;
  // The copy goes into another workbook, and its formula there reads the copied C3, giving 1 + 1 =
  // 2.
  other.sheet(0).copy_from(ws);
  EXPECT_EQ(other.sheet(0).value(8, 4), CellValue::number(2));
  EXPECT_EQ(other.sheet(0).merged_areas().size(), 1u);
  EXPECT_EQ(other.sheet(0).comments().size(), 1u);

  ws.clear_contents(parse_area("A1:E9"));
  EXPECT_FALSE(ws.used_area(used));
  EXPECT_EQ(ws.number_format(20, 20), "0.00");
  ws.clear(parse_area("U21"));
  EXPECT_EQ(ws.cell_count(), 0u);
}

// Workbooks on several threads at once take their cells, texts and formulas from the process's
// shared node pools: each keeps what was put in it.
TEST(EngineCells, WorkbooksOnSeveralThreadsKeepTheirCells) {
  constexpr int kThreads = 6, kRounds = 3, kRows = 2000;
  // Atomic because all the threads may add to it. It is read after they are joined, when no more
  // can come.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        Workbook wb;
        Worksheet& ws = wb.sheet(0);
        auto text = [&](int r) { return "thread " + std::to_string(t) + ", row " + std::to_string(r) + " of the sheet"; };
        for (int r = 0; r < kRows; ++r) {
          // Each thread has its own range of numbers, since rows stop below 2000 and threads are
          // 100000 apart. A value that strayed from another thread's workbook would therefore show
          // as wrong.
          ws.set_value(r, 0, CellValue::integer(t * 100000 + r));
          ws.set_value(r, 1, CellValue::string(text(r)));
          ws.set_formula(r, 2, "=A" + std::to_string(r + 1) + "*2");
        }
        // Reading starts once all rows are written, so a cell spoiled by a later put, here or on
        // another thread, is still caught.
        for (int r = 0; r < kRows; ++r)
          if (ws.value(r, 0).as_int() != t * 100000 + r || ws.value(r, 1).as_string() != text(r) ||
              ws.value(r, 2).as_double() != 2.0 * (t * 100000 + r))
            ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A value's copies share its text: a sheet and its copy hold each text once, and a change to one
// cell, or the end of the source's workbook, leaves the others as they were. Texts of every size
// (the pools' and the general allocator's) keep their bytes, an inner NUL and a NUL after them.
TEST(EngineCells, CopiesShareTextsAndKeepThemApart) {
  std::vector<std::string> texts;
  for (size_t n : {0, 1, 7, 8, 15, 16, 100, 246, 247, 248, 300, 40000}) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += char('a' + i % 26);
    texts.push_back(t);
  }
  // The length is given because a string made from the literal alone would stop at the inner NUL
  // and hold just "inner".
  texts.push_back(std::string("inner\0nul", 9));
  // Declared outside the block below, so it outlives the source's workbook. The reads after the
  // block check texts whose first holder has gone.
  auto copy = std::make_unique<Workbook>();
  {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    for (size_t i = 0; i < texts.size(); ++i) ws.set_value(int32_t(i), 0, CellValue::string(texts[i]));
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string_view got = ws.find_cell(int32_t(i), 0)->value.as_string();
      EXPECT_EQ(got, texts[i]);
      EXPECT_EQ(got.data()[got.size()], '\0');
    }
    copy->sheet(0).copy_from(ws);
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(copy->sheet(0).find_cell(int32_t(i), 0)->value.as_string().data(),
                ws.find_cell(int32_t(i), 0)->value.as_string().data())
        << "row " << i << " holds its text twice";
    // The two sheets are changed in different rows, the copy in row 1 and the source in row 2, so
    // a text is let go of from either side and the other side must still have its own.
    copy->sheet(0).set_value(1, 0, CellValue::string("changed"));
    EXPECT_EQ(ws.value(1, 0).as_string(), texts[1]);
    ws.set_value(2, 0, CellValue::integer(3));
    EXPECT_EQ(copy->sheet(0).value(2, 0).as_string(), texts[2]);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(copy->sheet(0).value(int32_t(i), 0).as_string(), texts[i]) << "row " << i;
  }
  EXPECT_EQ(copy->sheet(0).value(1, 0).as_string(), "changed");

  // Values copied and let go of on several threads at once count their texts' holders exactly.
  std::vector<CellValue> source;
  for (int i = 0; i < 64; ++i) source.push_back(CellValue::string("text " + std::to_string(i)));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 2000; ++round) {
        std::vector<CellValue> held(source);
        // One value is moved out before the rest are cleared, so it lets go of its text at the end
        // of the round, apart from the others. A count lost between threads could free a text that
        // source still holds, which the last loop would read.
        CellValue moved = std::move(held[round % 64]);
        held.clear();
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 64; ++i) EXPECT_EQ(source[size_t(i)].as_string(), "text " + std::to_string(i));
}

// Every limit of a text's length counts UTF-16 units, at the setter: a character beyond U+FFFF is
// two. A text of the limit is taken; one unit more is refused naming the item and the units.
TEST(EngineTextLimits, SettersCountUtf16Units) {
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600, two units
  // Builds a text of exactly so many units: text(5) is two characters beyond U+FFFF and an x, 3
  // characters in 9 bytes. Counting by characters or bytes would thus give other limits than
  // counting by units.
  const auto text = [&](size_t units) {
    std::string out;
    for (size_t i = 0; i < units / 2; ++i) out += astral;
    return units % 2 ? out + "x" : out;
  };
  // The two quotes count towards the limit and the equals sign does not, so the text between them
  // is two units shorter than asked.
  const auto formula = [&](size_t units) { return "=\"" + text(units - 2) + "\""; };  // units without the '='
  struct Row {
    const char* item;
    size_t limit;
    std::function<void(Workbook&, size_t)> set;
  } rows[] = {
    {"header: a header or footer", 255,
     [&](Workbook& wb, size_t n) {
       PageSetup p = wb.sheet(0).page_setup();
       p.header = text(n);
       wb.sheet(0).set_page_setup(p);
     }},
    {"The sheet name", 31, [&](Workbook& wb, size_t n) { wb.sheet(0).set_name(text(n)); }},
    {"The name", 255, [&](Workbook& wb, size_t n) { wb.add_name("N" + text(n - 1), "=1"); }},
    {"The comment of the name", 255,
     [&](Workbook& wb, size_t n) { wb.set_name_comment(wb.add_name("Rate", "=1"), text(n)); }},
    {"The formula of the name", 8192, [&](Workbook& wb, size_t n) { wb.add_name("Rate", formula(n)); }},
    {"The formula of the name", 8192,
     [&](Workbook& wb, size_t n) { wb.set_refers_to(wb.add_name("Rate", "=1"), formula(n)); }},
    {"The formula of cell A1", 8192, [&](Workbook& wb, size_t n) { wb.sheet(0).set_formula(0, 0, formula(n)); }},
    {"The formula of cell A1", 8192,
     [&](Workbook& wb, size_t n) { wb.sheet(0).set_array_formula(Area::cell(0, 0), formula(n)); }},
    {"The formula of cell A1", 8192, [&](Workbook& wb, size_t n) { wb.sheet(0).check_formula(0, 0, formula(n)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    for (size_t n : {row.limit - 1, row.limit}) {
      // Each length gets a new workbook, because several rows add the name Rate, and a second add
      // in the same workbook would be refused as a duplicate and not for its length.
      Workbook wb;
      EXPECT_NO_THROW(row.set(wb, n)) << n;
    }
    Workbook wb;
    try {
      row.set(wb, row.limit + 1);
      ADD_FAILURE() << "taken";
    } catch (const EngineError& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.kind(), ErrorKind::Argument);
      EXPECT_NE(what.find(row.item), std::string::npos) << what;
      EXPECT_NE(what.find("units"), std::string::npos) << what;
      // The message must speak of units and not of characters, as the two counts differ here: 32
      // units of this text are just 16 characters.
      EXPECT_EQ(what.find("characters"), std::string::npos) << what;
    }
  }
}

// A header read from a file is cut to its 255 units, never within a character.
TEST(EngineTextLimits, HeadersReadAreCutToTheirUnits) {
  // The text is 1 + 200 * 2 = 401 units before the cut. The leading x makes an odd limit come out
  // even with the pairs: 1 + 127 * 2 = 255.
  std::string script = "x";
  for (int i = 0; i < 200; ++i) script += "\xF0\x9F\x98\x80";
  cut_header_footer(script);
  EXPECT_EQ(script.size(), 1 + 127 * 4u);  // 1 + 254 units: a pair more would make 257
  EXPECT_EQ(utf16_units(script), 255u);
  EXPECT_EQ(prefix_within_units("ab", 1), 1u);
}
