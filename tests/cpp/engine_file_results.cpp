// A workbook opened from a file holds the file's results: what a calculation evaluates of them,
// and what a formula calling a function the engine does not have keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files.h"
#include "engine_packages.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// A package of one sheet, as Excel writes it, with the cells given.
std::string package(const std::string& sheet_data) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::number(1));
  wb.calc_settings().full_calc_on_load = false;  // its results current, as Excel's say
  MemorySink sink;
  save_workbook(wb, sink);
  return engine_test::edit_part(sink.bytes, "xl/worksheets/sheet1.xml", [&](std::string text) {
    const size_t open = text.find("<sheetData");
    const size_t close = text.find("</sheetData>");
    text.replace(open, close + 12 - open, sheet_data);
    return text;
  });
}

// Row 1, as Excel left it: B1's result is not what a calculation gives (so that keeping it shows),
// C1 and I1 have none (an empty <v/>, no <v>), D1 reads C1, E1 calls a later function the engine
// does not have over K1 (which nothing changes) and F1 reads it, G1 calls a function nobody has and has no result, H1 is volatile;
// A3:B3 is an array formula without results.
const std::string kRow =
  "<sheetData><row r=\"1\">"
  "<c r=\"A1\"><v>2</v></c>"
  "<c r=\"B1\"><f>A1*10</f><v>999</v></c>"
  "<c r=\"C1\"><f>B1+1</f><v/></c>"
  "<c r=\"D1\"><f>C1*2</f><v>7</v></c>"
  "<c r=\"E1\"><f>_xlfn.SOMETHING(K1)</f><v>42</v></c>"
  "<c r=\"F1\"><f>E1+1</f><v>43</v></c>"
  "<c r=\"G1\"><f>NOSUCHFN(1)</f></c>"
  "<c r=\"H1\"><f>TODAY()</f><v>5</v></c>"
  "<c r=\"I1\"><f>C1+1</f></c>"
  "<c r=\"J1\"><f>1+1</f><v>5</v></c>"
  "</row><row r=\"3\"><c r=\"A3\"><f t=\"array\" ref=\"A3:B3\">A1:B1*1</f></c><c r=\"B3\"/></row></sheetData>";

double number(Worksheet& ws, const char* cell) {
  const CellPos p = parse_cell_name(cell);
  return ws.value(p.row, p.column).as_double();
}

CellValue value(Worksheet& ws, const char* cell) {
  const CellPos p = parse_cell_name(cell);
  return ws.value(p.row, p.column);
}

}  // namespace

// Opening keeps every result the file holds; a formula without one is evaluated alone, after the
// formulas without one that it reads, from the kept results of the others. A change evaluates what
// reads it; calculate() evaluates everything.
TEST(EngineFileResults, OpeningCalculatesOnlyWhatHasNoResult) {
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto wb = open_workbook_from_memory(package(kRow), lo);
  Worksheet& ws = wb->sheet(0);
  const std::pair<const char*, double> opened[] = {{"B1", 999}, {"C1", 1000}, {"D1", 7}, {"E1", 42}, {"F1", 43}, {"H1", 5}, {"I1", 1001}, {"J1", 5}, {"A3", 2}, {"B3", 999}};
  for (const auto& [cell, want] : opened) EXPECT_EQ(number(ws, cell), want) << cell;
  EXPECT_EQ(value(ws, "G1"), CellValue::error(ErrorValue::Name));

  ws.set_value(0, 0, CellValue::number(3));  // B1, C1, D1, I1 and the array read it; E1 keeps its result
  const std::pair<const char*, double> changed[] = {{"B1", 30}, {"C1", 31}, {"D1", 62}, {"E1", 42}, {"F1", 43}, {"I1", 32}, {"J1", 5}, {"A3", 3}, {"B3", 30}};
  for (const auto& [cell, want] : changed) EXPECT_EQ(number(ws, cell), want) << cell;

  wb->set_clock([] { return 45000.0; });
  wb->calculate();
  EXPECT_EQ(number(ws, "J1"), 2);
  EXPECT_EQ(number(ws, "H1"), 45000);
  EXPECT_EQ(number(ws, "E1"), 42);
  EXPECT_EQ(number(ws, "F1"), 43);
  EXPECT_EQ(value(ws, "G1"), CellValue::error(ErrorValue::Name));

  // Each function the engine does not have is named once, with where it is called first.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, WarningKind::Formula);
  EXPECT_NE(warnings[0].description.find("function SOMETHING "), std::string::npos) << warnings[0].description;
  EXPECT_NE(warnings[0].description.find("cell E1"), std::string::npos) << warnings[0].description;
  EXPECT_NE(warnings[1].description.find("NOSUCHFN"), std::string::npos) << warnings[1].description;
}

// A file's result of a formula calling a function the engine does not have survives calculations,
// changes of what it does not read and saves (XLSX and CSV), and survives a copy of the sheet; a
// formula set again gives #NAME?, as does one set through a name that calls such a function.
TEST(EngineFileResults, UnknownFunctionsKeepTheFileResult) {
  const std::string xlsx = package(
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c>"
    "<c r=\"B1\"><f>_xlfn.SOMETHING(A2)</f><v>42</v></c>"
    "<c r=\"C1\" t=\"str\"><f>_xlfn.CONCAT(\"a\",LEFT(\"bc\",1))</f><v>kept</v></c>"
    "<c r=\"D1\"><f>Ratio*2</f><v>8</v></c>"
    "<c r=\"E1\"><f t=\"shared\" ref=\"E1:E2\" si=\"0\">NOSUCHFN(A2)</f><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"E2\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>");
  const std::string with_name = engine_test::edit_part(xlsx, "xl/workbook.xml", [](std::string text) {
    const std::string names = "<definedNames><definedName name=\"Ratio\">NOSUCHFN(4)</definedName></definedNames>";
    const size_t at = text.find("<calcPr");
    return at == std::string::npos ? text.replace(text.find("</workbook>"), 0, names) : text.insert(at, names);
  });
  auto wb = open_workbook_from_memory(with_name);
  Worksheet& ws = wb->sheet(0);
  wb->calculate();
  ws.set_value(0, 0, CellValue::number(5));
  EXPECT_EQ(number(ws, "B1"), 42);
  EXPECT_EQ(value(ws, "C1"), CellValue::string("kept"));
  EXPECT_EQ(number(ws, "D1"), 8);
  EXPECT_EQ(number(ws, "E1"), 1);
  EXPECT_EQ(value(ws, "E2"), CellValue::error(ErrorValue::Name));  // the shared formula's cell without a result

  MemorySink saved;
  save_workbook(*wb, saved);
  auto back = open_workbook_from_memory(saved.bytes);
  back->calculate();
  EXPECT_EQ(number(back->sheet(0), "B1"), 42);
  EXPECT_EQ(back->sheet(0).formula(0, 1), "=_xlfn.SOMETHING(A2)");
  MemorySink csv;
  SaveOptions so;
  so.format = FileFormat::Csv;
  save_workbook(*wb, csv, so);
  EXPECT_EQ(csv.bytes.substr(0, csv.bytes.find_first_of("\r\n")), "5,42,kept,8,1");

  Worksheet& copy = wb->add_sheet("Copy");
  copy.copy_from(ws);
  EXPECT_EQ(number(copy, "B1"), 42);

  ws.set_formula(0, 1, "=_xlfn.SOMETHING(A2)");
  EXPECT_EQ(value(ws, "B1"), CellValue::error(ErrorValue::Name));
  ws.set_formula(0, 3, "=Ratio*3");
  EXPECT_EQ(value(ws, "D1"), CellValue::error(ErrorValue::Name));
}

// Such a result goes once something the formula reads changes, directly or through other formulas,
// by a change of one cell, of an area or a deleted line: it is what calculating the formula gives
// (#NAME?), and the saved file asks for a calculation when opened, which it did not before. An
// insert, a sheet added and a full calculation change nothing it reads.
TEST(EngineFileResults, UnknownFunctionsAreCalculatedOnceWhatTheyReadChanges) {
  const std::string xlsx = package(
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c>"
    "<c r=\"B1\"><f>_xlfn.SOMETHING(A1)</f><v>42</v></c>"
    "<c r=\"C1\"><f>B1+1</f><v>43</v></c>"
    "<c r=\"D1\"><f>_xlfn.SOMETHING(A2)</f><v>7</v></c>"
    "<c r=\"E1\"><f>A1*2</f><v>4</v></c>"
    "<c r=\"F1\"><f>_xlfn.SOMETHING(E1)</f><v>9</v></c>"
    "<c r=\"G1\"><f>_xlfn.SOMETHING(A3:A4)</f><v>5</v></c>"
    "<c r=\"H1\"><f>_xlfn.SOMETHING(A6)</f><v>6</v></c></row></sheetData>");
  auto saved_asks = [](Workbook& wb) {
    MemorySink sink;
    save_workbook(wb, sink);
    return engine_test::package_parts(sink.bytes)["xl/workbook.xml"].find("fullCalcOnLoad=\"1\"") != std::string::npos;
  };
  auto wb = open_workbook_from_memory(xlsx);
  Worksheet& ws = wb->sheet(0);
  EXPECT_FALSE(saved_asks(*wb));
  ws.insert_columns(20, 1);
  ws.insert_rows(10, 2);
  wb->add_sheet("Other");
  wb->calculate();
  const std::pair<const char*, double> kept[] = {{"B1", 42}, {"C1", 43}, {"D1", 7}, {"F1", 9}, {"G1", 5}, {"H1", 6}};
  for (const auto& [cell, want] : kept) EXPECT_EQ(number(ws, cell), want) << cell;
  EXPECT_FALSE(saved_asks(*wb));

  ws.set_value(0, 0, CellValue::number(3));
  const CellValue name = CellValue::error(ErrorValue::Name);
  for (const char* cell : {"B1", "C1", "F1"}) EXPECT_EQ(value(ws, cell), name) << cell;
  EXPECT_EQ(number(ws, "E1"), 6);
  EXPECT_EQ(number(ws, "D1"), 7);
  EXPECT_EQ(number(ws, "G1"), 5);
  EXPECT_TRUE(saved_asks(*wb));

  std::vector<CellValue> values{CellValue::number(1), CellValue::number(2)};
  ws.set_values(parse_area("A3:A4"), values);
  EXPECT_EQ(value(ws, "G1"), name);
  EXPECT_EQ(number(ws, "D1"), 7);
  ws.delete_rows(5, 1);  // A6
  EXPECT_EQ(value(ws, "H1"), name);
}

// Every cell of an array formula keeps the result its file holds, as Excel writes them (the first
// cell's with the formula, the others' as values), an error too: B1:D1 shows 1, 2 and 6 where a
// calculation gives 2, 2 and 2, and B3:C3 #DIV/0! where it gives numbers, until what they read
// changes; the saved file holds every result. An array without the results of all its cells is
// calculated at open.
TEST(EngineFileResults, ArrayFormulasKeepTheResultOfEveryCell) {
  auto wb = open_workbook_from_memory(package(
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c>"
    "<c r=\"B1\"><f t=\"array\" ref=\"B1:D1\">A1*{1,1,1}</f><v>1</v></c><c r=\"C1\"><v>2</v></c><c r=\"D1\"><v>6</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>5</v></c></row>"
    "<row r=\"3\"><c r=\"B3\" t=\"e\"><f t=\"array\" ref=\"B3:C3\">1/A2:B2</f><v>#DIV/0!</v></c>"
    "<c r=\"C3\" t=\"e\"><v>#DIV/0!</v></c></row>"
    "<row r=\"5\"><c r=\"B5\"><f t=\"array\" ref=\"B5:C5\">A1*{3,4}</f><v>1</v></c></row></sheetData>"));
  Worksheet& ws = wb->sheet(0);
  const CellValue div0 = CellValue::error(ErrorValue::Div0);
  auto row = [&](int32_t r, int32_t first, int32_t last) {
    std::vector<CellValue> out;
    for (int32_t c = first; c <= last; ++c) out.push_back(ws.value(r, c));
    return out;
  };
  EXPECT_EQ(row(0, 1, 3), (std::vector<CellValue>{CellValue::number(1), CellValue::number(2), CellValue::number(6)}));
  EXPECT_EQ(row(2, 1, 2), (std::vector<CellValue>{div0, div0}));
  EXPECT_EQ(row(4, 1, 2), (std::vector<CellValue>{CellValue::number(6), CellValue::number(8)}));

  MemorySink saved;
  save_workbook(*wb, saved);
  const std::string sheet = engine_test::package_parts(saved.bytes)["xl/worksheets/sheet1.xml"];
  for (const char* cell : {"<c r=\"C1\"><v>2</v></c>", "<c r=\"D1\"><v>6</v></c>", "<c r=\"C3\" t=\"e\"><v>#DIV/0!</v></c>"})
    EXPECT_NE(sheet.find(cell), std::string::npos) << cell << " in " << sheet;
  auto back = open_workbook_from_memory(saved.bytes);
  EXPECT_EQ(back->sheet(0).value(0, 3), CellValue::number(6));

  ws.set_value(0, 0, CellValue::number(3));
  ws.set_value(1, 1, CellValue::number(4));
  EXPECT_EQ(row(0, 1, 3), (std::vector<CellValue>{CellValue::number(3), CellValue::number(3), CellValue::number(3)}));
  EXPECT_EQ(row(2, 1, 2), (std::vector<CellValue>{CellValue::number(0.2), CellValue::number(0.25)}));
}

// A sheet opened without formulas takes values in bulk without noting each cell: a formula put
// afterwards reads them, and follows the values put over them next.
TEST(EngineFileResults, ValuesPutInBulkBeforeAnyFormulaAreReadByOnePutLater) {
  auto wb = open_workbook_from_memory(package("<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"));
  Worksheet& ws = wb->sheet(0);
  auto put = [&](std::initializer_list<double> numbers) {
    std::vector<CellValue> values;
    for (double n : numbers) values.push_back(CellValue::number(n));
    ws.set_values(parse_area("A1:B2"), values);
  };
  put({1, 2, 3, 4});
  ws.set_formula(0, 2, "=SUM(A1:B2)");
  ws.set_formula(1, 2, "=C1*2");
  EXPECT_EQ(number(ws, "C1"), 10);
  put({5, 6, 7, 8});
  EXPECT_EQ(number(ws, "C1"), 26);
  EXPECT_EQ(number(ws, "C2"), 52);
}
