// The cells of XLSX sheets, read from each sheet part as it inflates: each kind of cell the part
// holds, and damaged cell data, opens or is refused, and what it reads as reads back the same from
// the engine's save of it (every value, formula, result, style and row setting, compared by what a
// save of the workbook writes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_formats.h"
#include "engine/files.h"
#include "engine_packages.h"
#include "engine_sample.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// Saves through the engine into memory and hands back the bytes. The tests use it both to make the
// packages they edit and to get the saves they compare, so both come from the same writer.
std::string saved(Workbook& wb) {
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

// A package with shared strings "alpha", "beta" (rich: two runs) and "gamma", styles 0 .. 3 (one a
// date), a second sheet, and the cell data of the first sheet replaced by `data`.
std::string package_with(const std::string& data) {
  // Built once, on the first call, and never changed afterwards: each call edits its own copy of
  // the bytes, so one case's cell data cannot reach the next.
  static const std::string base = [] {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 0, CellValue::string("alpha"));
    ws.set_value(1, 0, CellValue::string("beta"));
    ws.set_value(2, 0, CellValue::string("gamma"));
    Style bold = wb.create_style();
    bold.font.bold = true;
    ws.set_style(0, 1, bold);
    Style date = wb.create_style();
    date.number = 14;
    ws.set_style(1, 1, date);
    Style fill = wb.create_style();
    fill.fill.pattern = FillPattern::Solid;
    fill.fill.foreground = Color::rgb(0xFFFF0000);
    ws.set_style(2, 1, fill);
    Font red = bold.font;
    red.color = Color::rgb(0xFFFF0000);
    // The runs "be" and "ta" together spell the cell's text "beta". They differ in font colour
    // only, so a reader that dropped the runs would still get the text right but lose the second
    // colour from the save.
    ws.set_text_runs(1, 0, {{"be", bold.font}, {"ta", red}});
    wb.add_sheet("Other").set_value(0, 0, CellValue::integer(1));
    return saved(wb);
  }();
  // Only the first sheet's part is edited. The styles, the shared strings and the sheet "Other"
  // stay as the engine wrote them, so the indexes that cases use in `s` and `t="s"` refer to known
  // entries.
  return engine_test::edit_part(base, "xl/worksheets/sheet1.xml", [&](std::string text) {
    size_t open = text.find("<sheetData");
    size_t close = text.find("</sheetData>");
    // The 12 is the length of "</sheetData>", so the whole element goes, both tags included.
    // `data` must therefore bring its own tags, which lets a case give a prefixed element, an
    // empty one, two in a row or one without its end.
    if (open != std::string::npos && close != std::string::npos) text.replace(open, close + 12 - open, data);
    return text;
  });
}

// What a load gives: the parts a save of the workbook writes (but the time stamps) and its cells,
// or its error; its warnings in `warnings`, the save in `again`.
std::string load(const std::string& xlsx, std::string* warnings = nullptr, std::string* again = nullptr) {
  // Everything comparable about a load goes into one string, so that two loads are equal exactly
  // when their strings are. An engine error becomes a string too, which lets callers handle a
  // refused file without catching anything.
  std::vector<FileWarning> found;
  LoadOptions lo;
  lo.warnings = &found;
  std::string out;
  try {
    auto wb = open_workbook_from_memory(xlsx, lo);
    const std::string bytes = saved(*wb);
    // Set only once the file has opened and been saved; after an error the caller's string is left
    // as it was.
    if (again) *again = bytes;
    auto parts = engine_test::package_parts(bytes);
    // This part holds the time of the save, so two saves of the same workbook made at different
    // moments would otherwise compare as different.
    parts.erase("docProps/core.xml");
    for (const auto& [name, text] : parts) out += "part " + name + ":\n" + text + "\n";
    Worksheet& ws = wb->sheet(0);
    Area used;
    // A first sheet without used cells adds no cell lines, and the parts alone are compared. The
    // other sheets are compared through their parts only.
    if (ws.used_area(used))
      ws.for_each_cell(used, [&](int32_t r, int32_t c, const Cell&) {
        out += cell_name(r, c) + " " + ws.formula(r, c) + " " + ws.string_value(r, c) + "\n";
      });
  } catch (const EngineError& e) {
    // Replaces whatever `out` held so far, so an error string always starts with "error: ", the
    // prefix expect_stable tests for. An EngineError thrown by the save lands here as well as one
    // from the open.
    out = std::string("error: ") + e.what();
  }
  // Runs after the catch, so warnings gathered before an error are passed on too. They are
  // appended, not assigned: a caller that wants one load's warnings passes an empty string.
  if (warnings)
    for (const FileWarning& w : found) *warnings += "warning: " + w.description + "\n";
  return out;
}

// Whether the file opened. What it reads as is what the save of it reads as again, and the save of
// that is the same file: the reading keeps what the engine's own file says. `warning`: one the
// first read gives.
bool expect_stable(const std::string& what, const std::string& xlsx, const char* warning = nullptr) {
  // Puts the case's name on each failure reported below, since many cases share these same lines.
  SCOPED_TRACE(what);
  std::string warnings, again;
  const std::string first = load(xlsx, &warnings, &again);
  // Checked before the early return, so an expected warning is demanded even of a file that is
  // then refused.
  if (warning) {
    EXPECT_NE(warnings.find(warning), std::string::npos) << warnings;
  }
  // rfind with position 0 can match only at the very start, so a cell or part that merely contains
  // "error: " does not count as a refusal.
  if (first.rfind("error: ", 0) == 0) return false;
  std::string second_warnings;
  // Reads the save of the first load, not the original file: whatever the first read dropped or
  // normalised is already settled there, so this read must give the same string and have nothing
  // to warn about. Should the engine fail to open its own save, the string is an error text and
  // differs from `first`.
  const std::string second = load(again, &second_warnings);
  EXPECT_EQ(second_warnings, "");
  if (first == second) return true;
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  // The strings hold whole parts, far too long to print. The message shows 500 characters from 200
  // before the first difference; the test keeps the unsigned subtraction from wrapping when the
  // difference comes earlier than that.
  const size_t from = at > 200 ? at - 200 : 0;
  ADD_FAILURE() << "they differ at " << at << "\nread: " << first.substr(from, 500) << "\nread again: " << second.substr(from, 500);
  // Still true after a mismatch: the result says only that the file opened, and the mismatch has
  // been reported on its own.
  return true;
}

std::string rows(const std::string& body) { return "<sheetData>" + body + "</sheetData>"; }

}  // namespace

TEST(EngineFilesCells, EachKindOfCellReadsBackAsRead) {
  // Several values sit just past a limit. The index 4294967296 is 2 to the 32nd and would wrap to
  // 0 in 32 bits, turning a bad index into a valid one. Row 1048577 is one past the last row, and
  // XFD is the last column, so the cell without a position after XFD1 has no column left. Style 9
  // lies beyond styles 0 to 3, and shared formula 5 is used without ever being defined.
  const struct {
    const char* what;
    std::string data;
    // Left out, it means the file must open, so an entry with two fields expects damaged data to
    // be tolerated. An entry that gives a warning has to spell out false first.
    bool refused = false;  // the file does not open
    const char* warning = nullptr;
  } cases[] = {
    {"numbers", rows("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>-2.5</v></c><c r=\"C1\"><v>1e300</v></c></row>")},
    {"long numbers", rows("<row r=\"1\"><c r=\"D1\"><v>0.1000000000000000055511</v></c><c r=\"F1\"><v>123456789012345678</v></c></row>")},
    {"numbers out of range", rows("<row r=\"1\"><c r=\"G1\"><v>1e400</v></c><c r=\"H1\"><v>-1e400</v></c></row>")},
    {"shared strings, rich and past the table", rows("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                                     "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>1</v></c>"
                                                     "<c r=\"E1\" t=\"s\"><v>7</v></c><c r=\"F1\" t=\"s\"><v>4294967296</v></c></row>")},
    {"logical and error cells", rows("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
                                     "<c r=\"C1\" t=\"b\"><v>true</v></c><c r=\"D1\" t=\"b\"><v>false</v></c>"
                                     "<c r=\"E1\" t=\"e\"><v>#N/A</v></c><c r=\"F1\" t=\"e\"><v>#DIV/0!</v></c></row>")},
    {"inline strings", rows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>plain</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><r><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r></is></c>"
                            "<c r=\"C1\" t=\"inlineStr\"><is><t>&lt;&amp;&gt;&#x20AC;&#65;</t></is></c>"
                            "<c r=\"D1\" t=\"inlineStr\"><is><t><![CDATA[<raw & text>]]></t></is></c></row>")},
    {"formulas with results", rows("<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*3</f><v>6</v></c>"
                                   "<c r=\"C1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                                   "<c r=\"D1\" t=\"b\"><f>A1&gt;1</f><v>1</v></c><c r=\"E1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                                   "<c r=\"F1\"><f>A1+1</f></c><c r=\"G1\"><f>_xlfn.IFS(A1&gt;1,1)</f><v>1</v></c>"
                                   "<c r=\"H1\" t=\"b\"><f>A1&gt;1</f><v>true</v></c></row>")},
    {"shared formulas", rows("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c></row>"
                             "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
                             "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c>"
                             "<c r=\"C3\"><f t=\"shared\" si=\"5\"/><v>6</v></c></row>")},
    {"array formulas", rows("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:B2\">A1:A2*2</f><v>2</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>4</v></c></row>"
                            "<row r=\"3\"><c r=\"C3\"><f t=\"array\" ref=\"C3\">SUM(A1:A2)</f><v>3</v></c></row>")},
    {"styles", rows("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>45000</v></c>"
                    "<c r=\"C1\" s=\"3\"/><c r=\"D1\" s=\"3\" t=\"s\"><v>0</v></c><c r=\"E1\" s=\"9\"><v>1</v></c>"
                    "<c r=\"F1\" s=\"1\"><f>1+1</f><v>2</v></c><c r=\"G1\" s=\"0\"><v>3</v></c></row>")},
    {"row settings", rows("<row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                          "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\" hidden=\"true\"/>"
                          "<row r=\"4\" s=\"1\" customFormat=\"1\"/><row r=\"5\" outlineLevel=\"2\" collapsed=\"1\"/>"
                          "<row r=\"6\" ht=\"12.5\"/><row r=\"7\" hidden=\"false\" ht=\"x\"/>")},
    {"gaps, no positions and huge rows", rows("<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>"
                                              "<row><c r=\"B2\"><v>1</v></c></row><row r=\"1000\"><c r=\"A1000\"><v>1</v></c></row>"
                                              "<row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c></row>")},
    {"out of order cells", rows("<row r=\"3\"><c r=\"B3\"><v>3</v></c><c r=\"A3\"><f>B3+1</f><v>4</v></c></row>"
                                "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>")},
    {"quoting, comments, blanks", rows("<!-- a <c> comment --><row r='1' ><c r = 'A1' t = \"s\" ><v>0</v></c>"
                                       "<c t='inlineStr' r='B1'><is><t>a&apos;b</t></is></c>"
                                       "<c r=\"C1\" t=\"str\"><f>\"&gt;\"</f><v>&gt;</v></c>\n <c\tr=\"D1\"\n/></row>")},
    {"a prefix",
     "<x:sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:row r=\"1\">"
     "<x:c r=\"A1\" t=\"s\"><x:v>2</x:v></x:c><x:c r=\"B1\"><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row></x:sheetData>"},
    {"a row beyond the sheet", rows("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"), true},
    {"a cell that is no address", rows("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"), true},
    {"an array with blanks", rows("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A2 \">1</f><v>1</v></c></row>"), true},
    {"no cell data", "<sheetData/>"},
    {"shared string indexes with signs, fractions and past the table", rows("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c><c r=\"G1\" t=\"s\"><v>-0</v></c><c r=\"C1\" t=\"s\"><v>1.5</v></c><c r=\"D1\" t=\"s\"><v>1e0</v></c><c r=\"E1\" t=\"s\"><v>+2</v></c><c r=\"F1\" t=\"s\"><v>99999999999999999999999</v></c></row>")},
    {"formula results not of their type", rows("<row r=\"1\"><c r=\"A1\" t=\"b\"><f>1=1</f><v>yes</v></c><c r=\"B1\" t=\"e\"><f>1/0</f><v>bad</v></c><c r=\"C1\"><f>1</f><v>1e400</v></c><c r=\"D1\" t=\"str\"><f>\"a\"</f></c><c r=\"E1\" t=\"inlineStr\"><f>\"a\"</f><v>a</v></c></row>")},
    {"a second cell data", rows("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") + rows("<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")},
    {"a cell past the last column", rows("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>")},
    {"a huge shared index", rows("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"4294967296\">1+1</f><v>2</v></c></row><row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"4294967296\"/><v>2</v></c></row>")},
    {"a data table", rows("<row r=\"1\"><c r=\"A1\"><f t=\"dataTable\" ref=\"A1:A2\" dt2D=\"0\" dtr=\"0\" r1=\"B1\"/><v>2</v></c></row>"), false,
     "sheet \"Sheet1\": the item f t=\"dataTable\" (data table formulas: their cells keep their values) is not kept: a save leaves it out"},
    {"text beside the values", rows("<row r=\"1\"><c r=\"A1\">junk<v>1</v>more</c><c r=\"B1\"><v>1</v><v>2</v></c></row>")},
    {"formulas without text", rows("<row r=\"1\"><c r=\"A1\"><f/><v>5</v></c><c r=\"B1\" t=\"s\"><f>1</f><v>0</v></c><c r=\"D1\"><f></f><v>6</v></c><c r=\"E1\"><f t=\"array\" ref=\"E1\"/><v>7</v></c><c r=\"C1\" t=\"inlineStr\"><f>1</f><is><t>x</t></is></c></row>")},
    {"texts, comments and tags longer than a piece of the inflated part",
     rows("<row r=\"1\"><!--" + std::string(130000, 'c') + "--><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[" +
          std::string(20000, 'x') + "]]>" + std::string(10000, 'y') + "&amp;</t></is></c>"
                                                                      "<c r=\"B1\" other=\"" +
          std::string(200000, 'z') + "\"><f>" + std::string(140000, '+') + "1</f><v>1</v></c></row>")},
  };
  // The expectations do not stop the test, so one run reports every failing case.
  for (const auto& c : cases) EXPECT_EQ(expect_stable(c.what, package_with(c.data), c.warning), !c.refused) << c.what;
}

// Whole workbooks, and a sheet whose part inflates in many pieces: tokens cut across them.
TEST(EngineFilesCells, WorkbooksReadBackAsRead) {
  Workbook sample;
  build_sample(sample);
  expect_stable("the sample", saved(sample));
  Workbook big;
  Worksheet& ws = big.sheet(0);
  Style bold = big.create_style();
  bold.font.bold = true;
  // The 6000 rows repeat 300 different texts 20 times each, and most of the quotients by 7 have no
  // short decimal form, so a save that wrote too few digits would change them.
  for (int32_t r = 0; r < 6000; ++r) {
    ws.set_value(r, 0, CellValue::integer(r));
    ws.set_value(r, 1, CellValue::number(r / 7.0));
    ws.set_value(r, 2, CellValue::string("text " + std::to_string(r % 300)));
    // Rows count from 0 in the calls but from 1 in formula text: r = 0 gives "=A1*B1".
    ws.set_formula(r, 3, "=A" + std::to_string(r + 1) + "*B" + std::to_string(r + 1));
    // Column E gets a style and no value, so every fifth row ends in a blank cell that exists for
    // its style alone.
    if (r % 5 == 0) ws.set_style(r, 4, bold);
    if (r % 11 == 0) ws.set_row_height(r, 20);
  }
  ws.set_value(70, 5, CellValue::error(ErrorValue::Ref));
  ws.set_value(71, 5, CellValue::boolean(true));
  big.set_auto_calculate(true);
  // Calculated before the save, so that the formulas have results for the comparison to cover.
  big.calculate();
  expect_stable("a large sheet", saved(big));
}

// Texts of the formula kind and dates, numbers spelt with blanks, a sign or a capital exponent,
// and the largest double read as their values; an inline string's phonetic runs are not its text; an
// array formula without its area stays in its cell.
TEST(EngineFilesCells, CellsOfEveryKindKeepTheirValues) {
  auto wb = open_workbook_from_memory(
    package_with(rows("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>text</v></c><c r=\"B1\" t=\"d\" s=\"2\"><v>2024-03-01T12:00:00</v></c>"
                      "<c r=\"C1\" t=\"d\"><v>2024-03-01</v></c><c r=\"D1\" t=\"d\"><v>not a date</v></c>"
                      "<c r=\"E1\" t=\"n\"><v> 7 </v></c><c r=\"F1\"><v>+3</v></c><c r=\"G1\"><v>4E2</v></c>"
                      "<c r=\"H1\"><v>inf</v></c><c r=\"I1\" t=\"d\"><v>2024-01-01T99:00:00</v></c>"
                      "<c r=\"J1\" t=\"d\"><v>99999999999-01-01T00:00:1e300</v></c><c r=\"K1\" t=\"d\"><v>2024-02-30</v></c>"
                      "<c r=\"L1\"><v>1.7976931348623157e308</v></c>"
                      "<c r=\"M1\" t=\"inlineStr\"><is><t>kan</t><rPh sb=\"0\" eb=\"1\"><t>KA</t></rPh><r><t>ji</t></r></is></c>"
                      "<c r=\"N1\" t=\"inlineStr\"><is><r><t>_x00</t></r><r><t>41_</t></r><r><t>_x0042_</t></r></is></c>"
                      "<c r=\"O1\"><f t=\"array\">1+1</f><v>2</v></c></row>")),
    LoadOptions());
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.value(0, 0), CellValue::string("text"));
  // Day 45352 is 1 March 2024, and noon adds half a day.
  EXPECT_EQ(ws.value(0, 1), CellValue::date_time(45352.5));
  EXPECT_EQ(ws.value(0, 2), CellValue::date_time(45352));  // a date without a date format too
  // Text that is no date leaves the cell empty; the file still opens.
  EXPECT_TRUE(ws.value(0, 3).is_empty());
  EXPECT_EQ(ws.value(0, 4), CellValue::integer(7));
  EXPECT_EQ(ws.value(0, 5), CellValue::integer(3));
  EXPECT_EQ(ws.value(0, 6), CellValue::integer(400));
  // Columns H to K: "inf", an hour of 99, a year and seconds far out of range, and 30 February.
  // Each leaves its cell empty instead of refusing the file or rolling over to a nearby date.
  for (int32_t c = 7; c <= 10; ++c) EXPECT_TRUE(ws.value(0, c).is_empty()) << c;
  EXPECT_EQ(ws.value(0, 11), CellValue::number(1.7976931348623157e308));
  EXPECT_EQ(ws.value(0, 12), CellValue::string("kanji"));     // without its phonetic run, as shared strings
  // The first two runs join to "_x0041_", which would turn into "A" if the runs were joined before
  // decoding. Neither run is a whole escape by itself, so the characters stay, while the third run
  // is one and gives "B".
  EXPECT_EQ(ws.value(0, 13), CellValue::string("_x0041_B"));  // each run's escapes decoded, as a shared string's
  Area array;                                                 // an array formula without its area: of its own cell, not of A1
  // Fatal on failure, because the next check reads the area this call fills in.
  ASSERT_TRUE(ws.array_area(0, 14, array));
  EXPECT_EQ(area_name(array), "O1");
  EXPECT_EQ(ws.value(0, 14), CellValue::number(2));
}

// Array formulas whose areas overlap: the first made keeps
// its area, and the file opens.
TEST(EngineFilesCells, OverlappingArrayFormulasKeepTheFirst) {
  // The three overlaps: a second array inside the first's area, a second one on the same cell with
  // another shape, and one that starts inside the first area and reaches beyond it. `first` is the
  // area that must survive, with rows and columns counted from 0, so {0, 0, 1, 0} is A1:A2.
  const struct {
    const char* data;
    Area first;
  } cases[] = {
    {"<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">1</f><v>1</v></c></row>"
     "<row r=\"2\"><c r=\"A2\"><f t=\"array\" ref=\"A2\">3</f><v>3</v></c></row>",
     Area{0, 0, 1, 0}},
    {"<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">1</f><v>1</v></c><c r=\"A1\"><f t=\"array\" ref=\"A1:B1\">2</f><v>2</v></c></row>",
     Area{0, 0, 1, 0}},
    {"<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B2\">1</f><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:C1\">2</f><v>2</v></c></row>",
     Area{0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    auto wb = open_workbook_from_memory(package_with(rows(c.data)), LoadOptions());
    Area got;
    // Asks at the far corner, not at the cell that holds the formula, to show that the area still
    // reaches its end. In the first case that corner is A2, the very cell the second formula
    // claims.
    ASSERT_TRUE(wb->sheet(0).array_area(c.first.last_row, c.first.last_column, got));
    EXPECT_EQ(area_name(got), area_name(c.first));
    // The corner shows the first formula's result: in the first case A2 is 1 although its own cell
    // in the file says 3, and in the third B2 is 1 although the file has no cell there.
    EXPECT_EQ(wb->sheet(0).value(c.first.last_row, c.first.last_column), CellValue::number(1));
  }
}

// What the cell data holds that XML forbids or this reader bounds is an error naming the file and
// the part; a sheet after it is not read.
TEST(EngineFilesCells, DamagedCellDataNamesTheFileAndThePart) {
  // An entity that is not defined, a missing end tag, and a cell one row past the last. Whole
  // elements are passed, not rows(), since the second must stay unclosed.
  for (const char* data : {"<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&bogus;</t></is></c></row></sheetData>",
                           "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                           "<sheetData><row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row></sheetData>"}) {
    SCOPED_TRACE(data);
    LoadOptions lo;
    try {
      // The last argument is the name the error has to carry; a file opened from memory has no
      // path to take one from.
      open_workbook_from_memory(package_with(data), lo, "book.xlsx");
      // Reached only when the open returned without throwing, which is the failure here.
      ADD_FAILURE() << "opened";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("book.xlsx"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml"), std::string::npos) << e.what();
    }
  }
}
