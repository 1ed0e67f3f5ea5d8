// Reading XLSX sheets as other programs write them: plain cells mixed with the kinds that are read
// from the sheet part itself (inline strings, error cells, logical and error results, outline
// rows), cells and formulas out of order, shared formulas; each as in the default mode when the
// load prefers memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/auto_fill.h"
#include "engine/duplicates.h"
#include "engine/files.h"
#include "engine_packages.h"
#include "engine_sample.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// The package with the cell data of its first sheet replaced.
std::string with_cell_data(const std::string& xlsx, const std::string& data) {
  return engine_test::edit_part(xlsx, "xl/worksheets/sheet1.xml", [&](std::string text) {
    size_t open = text.find("<sheetData");
    size_t close = text.find("</sheetData>");
    EXPECT_NE(open, std::string::npos);
    EXPECT_NE(close, std::string::npos);
    if (open != std::string::npos && close != std::string::npos) text.replace(open, close + 12 - open, data);
    return text;
  });
}

// A package whose shared strings are "alpha" and "beta" and whose first sheet has a link; its
// results are current, as Excel's.
std::string base_package() {
  Workbook wb;
  wb.calc_settings().full_calc_on_load = false;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::string("alpha"));
  ws.set_value(1, 0, CellValue::string("beta"));
  ws.add_hyperlink(Area::cell(5, 5), "#Sheet1!A1", "alpha");  // its text is shared string 0
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

// Plain cells: numbers, shared strings, formulas with results (E3's differs from what a
// calculation gives, so reading it shows the file's result was kept), a shared formula.
const std::string kPlain =
  "<sheetData>"
  "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2.5</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
  "<c r=\"D1\"><f>A1*B1</f><v>2.5</v></c><c r=\"E1\"><f t=\"shared\" ref=\"E1:E3\" si=\"0\">A1+10</f><v>11</v></c></row>"
  "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
  "<c r=\"D2\" t=\"str\"><f>C2&amp;\"!\"</f><v>beta!</v></c><c r=\"E2\"><f t=\"shared\" si=\"0\"/><v>12</v></c></row>"
  "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"E3\"><f t=\"shared\" si=\"0\"/><v>99</v></c></row>"
  "</sheetData>";

struct Snapshot {
  std::map<std::pair<int32_t, int32_t>, std::pair<CellValue, std::string>> cells;  // value, formula
  std::vector<int> outline;                                                        // rows 1 .. 3
  size_t links = 0;
};

Snapshot snapshot(Workbook& wb) {
  Snapshot s;
  Worksheet& ws = wb.sheet(0);
  Area used;
  if (ws.used_area(used)) {
    std::vector<CellPos> cells;
    ws.for_each_cell(used, [&](int32_t r, int32_t c, const Cell&) { cells.push_back({r, c}); });
    for (CellPos p : cells) s.cells[{p.row, p.column}] = {ws.value(p.row, p.column), ws.formula(p.row, p.column)};
  }
  for (int r = 0; r < 3; ++r) s.outline.push_back(ws.row_outline_level(r));
  s.links = ws.hyperlinks().size();
  return s;
}

std::unique_ptr<Workbook> open(const std::string& xlsx, std::vector<FileWarning>* warnings = nullptr) {
  LoadOptions lo;
  lo.warnings = warnings;
  return open_workbook_from_memory(xlsx, lo);
}

}  // namespace

// The cells naming one shared string share its text, and each stays its own: a change to one
// leaves the others. A formula's text result and a string no cell names read as before.
TEST(EngineFilesRead, CellsNamingASharedStringShareItsText) {
  auto wb = open(with_cell_data(base_package(),
                                "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                "<c r=\"C1\" t=\"str\"><f>A1&amp;\"!\"</f><v>beta!</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData>"));
  Worksheet& ws = wb->sheet(0);
  for (const char* name : {"A1", "B1", "A2"}) {
    const CellPos p = parse_cell_name(name);
    EXPECT_EQ(ws.value(p.row, p.column).as_string(), "beta") << name;
    EXPECT_EQ(ws.find_cell(p.row, p.column)->value.as_string().data(), ws.find_cell(0, 0)->value.as_string().data()) << name;
  }
  EXPECT_EQ(ws.value(0, 2).as_string(), "beta!");
  ws.set_value(0, 1, CellValue::string("changed"));
  EXPECT_EQ(ws.value(0, 0).as_string(), "beta");
  EXPECT_EQ(ws.value(1, 0).as_string(), "beta");
  MemorySink sink;
  save_workbook(*wb, sink);
  auto back = open(sink.bytes);
  EXPECT_EQ(back->sheet(0).value(1, 0).as_string(), "beta");
  EXPECT_EQ(back->sheet(0).value(0, 1).as_string(), "changed");
}

TEST(EngineFilesRead, PlainCellsReadWithTheirFormulasAndResults) {
  std::vector<FileWarning> warnings;
  auto wb = open(with_cell_data(base_package(), kPlain), &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front().description;
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.value(0, 0), CellValue::integer(1));
  EXPECT_EQ(ws.value(0, 1), CellValue::number(2.5));
  EXPECT_EQ(ws.value(0, 2), CellValue::string("alpha"));
  EXPECT_EQ(ws.formula(0, 3), "=A1*B1");
  EXPECT_EQ(ws.value(1, 3), CellValue::string("beta!"));
  EXPECT_EQ(ws.formula(1, 4), "=A2+10");
  EXPECT_EQ(ws.formula(2, 4), "=A3+10");
  EXPECT_EQ(ws.value(2, 4), CellValue::number(99));  // the file's result
  EXPECT_EQ(ws.cell_count(), 11u);
  ASSERT_EQ(ws.hyperlinks().size(), 1u);
  EXPECT_EQ(ws.hyperlinks()[0].text_to_display, "alpha");
  ws.set_value(2, 0, CellValue::integer(5));
  EXPECT_EQ(ws.value(2, 4), CellValue::number(15));
}

// Each case changes one cell or row of the plain data to a kind the sheet part itself tells; the
// rest reads as in the plain file.
TEST(EngineFilesRead, KindsReadFromTheSheetPartMixWithPlainCells) {
  const std::string package = base_package();
  auto plain_wb = open(with_cell_data(package, kPlain));
  const Snapshot plain = snapshot(*plain_wb);
  struct Case {
    const char* what;
    std::string from, to;
    int32_t row, column;  // the cell changed, -1: none
    CellValue value;
    std::string formula;
    std::vector<int> outline;
  };
  // clang-format off
  const Case cases[] = {
      {"an inline string", "<c r=\"A3\"><v>3</v></c>",
       "<c r=\"A3\" t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c>", 2, 0, CellValue::string("inline"), "",
       {0, 0, 0}},
      {"an error cell", "<c r=\"C2\" t=\"s\"><v>1</v></c>", "<c r=\"C2\" t=\"e\"><v>#N/A</v></c>", 1, 2,
       CellValue::error(ErrorValue::NA), "", {0, 0, 0}},
      {"an error cell in single quotes", "<c r=\"C2\" t=\"s\"><v>1</v></c>", "<c r=\"C2\" t='e'><v>#NUM!</v></c>", 1, 2,
       CellValue::error(ErrorValue::Num), "", {0, 0, 0}},
      {"a type given by a character reference", "<c r=\"C2\" t=\"s\"><v>1</v></c>",
       "<c r=\"C2\" t=\"&#101;\"><v>#NULL!</v></c>", 1, 2, CellValue::error(ErrorValue::Null), "", {0, 0, 0}},
      {"an error result", "<c r=\"D1\"><f>A1*B1</f><v>2.5</v></c>", "<c r=\"D1\" t=\"e\"><f>A1*B1</f><v>#VALUE!</v></c>",
       0, 3, CellValue::error(ErrorValue::Value), "=A1*B1", {0, 0, 0}},
      {"a logical result", "<c r=\"D1\"><f>A1*B1</f><v>2.5</v></c>", "<c r=\"D1\" t=\"b\"><f>A1*B1</f><v>0</v></c>", 0,
       3, CellValue::boolean(false), "=A1*B1", {0, 0, 0}},
      {"an outline row", "<row r=\"2\">", "<row r=\"2\" outlineLevel=\"2\">", -1, -1, CellValue(), "", {0, 2, 0}},
      {"a text that looks like a type", "<v>beta!</v>", "<v>t=\"e\"</v>", 1, 3, CellValue::string("t=\"e\""),
       "=C2&\"!\"", {0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FileWarning> warnings;
    auto wb = open(with_cell_data(package, engine_test::replace(kPlain, c.from, c.to)), &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front().description;
    Snapshot got = snapshot(*wb);
    Snapshot want = plain;
    want.outline = c.outline;
    if (c.row >= 0) want.cells[{c.row, c.column}] = {c.value, c.formula};
    EXPECT_EQ(got.cells.size(), want.cells.size());
    for (const auto& [pos, cell] : want.cells) {
      auto it = got.cells.find(pos);
      if (it == got.cells.end()) {
        ADD_FAILURE() << "no cell " << cell_name(pos.first, pos.second);
        continue;
      }
      EXPECT_EQ(it->second.first, cell.first) << cell_name(pos.first, pos.second);
      EXPECT_EQ(it->second.second, cell.second) << cell_name(pos.first, pos.second);
    }
    EXPECT_EQ(got.outline, want.outline);
    EXPECT_EQ(got.links, plain.links);
  }
}

// Rows given backwards, cells and formulas out of order within them, a cell given twice (the
// second wins): the same cells as in order.
TEST(EngineFilesRead, CellsAndFormulasOutOfOrderReadAsInOrder) {
  const std::string package = base_package();
  auto in_order = open(with_cell_data(package, kPlain));
  const std::string shuffled =
    "<sheetData>"
    "<row r=\"3\"><c r=\"E3\"><f t=\"shared\" si=\"0\"/><v>99</v></c><c r=\"A3\"><v>3</v></c></row>"
    "<row r=\"2\"><c r=\"E2\"><f t=\"shared\" si=\"0\"/><v>12</v></c><c r=\"A2\"><v>7</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
    "<c r=\"D2\" t=\"str\"><f>C2&amp;\"!\"</f><v>beta!</v></c><c r=\"A2\"><v>2</v></c></row>"
    "<row r=\"1\"><c r=\"E1\"><f t=\"shared\" ref=\"E1:E3\" si=\"0\">A1+10</f><v>11</v></c><c r=\"D1\"><f>A1*B1</f><v>2.5</v></c>"
    "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2.5</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
    "</sheetData>";
  std::vector<FileWarning> warnings;
  auto out_of_order = open(with_cell_data(package, shuffled), &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front().description;
  Snapshot want = snapshot(*in_order), got = snapshot(*out_of_order);
  EXPECT_EQ(got.cells, want.cells);
  EXPECT_EQ(got.links, want.links);
}

// A cell given twice takes what the second element gives: its value over an earlier error or
// inline string, its style; what the second does not give (a value, a style) stays the first's.
TEST(EngineFilesRead, ACellGivenTwiceTakesWhatTheSecondGives) {
  Workbook styled;
  Style bold = styled.styles().get(0);
  bold.font.bold = true;
  styled.sheet(0).set_style(9, 9, bold);  // cell format 1
  MemorySink sink;
  save_workbook(styled, sink);
  const struct {
    const char* what;
    const char* cells;
    CellValue value;
    bool bold;
  } cases[] = {
    {"an error, then a number", "<c r=\"A1\" t=\"e\"><v>#REF!</v></c><c r=\"A1\"><v>5</v></c>", CellValue::integer(5), false},
    {"an inline string, then a number", "<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"A1\"><v>3</v></c>",
     CellValue::integer(3), false},
    {"a number, then an error", "<c r=\"A1\"><v>3</v></c><c r=\"A1\" t=\"e\"><v>#N/A</v></c>", CellValue::error(ErrorValue::NA), false},
    {"a styled number, then the cell bare", "<c r=\"A1\" s=\"1\"><v>7</v></c><c r=\"A1\"/>", CellValue::integer(7), true},
    {"a styled number, then a number", "<c r=\"A1\" s=\"1\"><v>7</v></c><c r=\"A1\"><v>8</v></c>", CellValue::integer(8), true},
    {"a number, then a style", "<c r=\"A1\"><v>7</v></c><c r=\"A1\" s=\"1\"/>", CellValue::integer(7), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wb = open(with_cell_data(sink.bytes, std::string("<sheetData><row r=\"1\">") + c.cells + "</row></sheetData>"));
    Worksheet& ws = wb->sheet(0);
    EXPECT_EQ(ws.value(0, 0), c.value);
    EXPECT_EQ(wb->styles().get(ws.style_id(0, 0)).font.bold, c.bold);
  }
}

// More cells than a block of the sheet holds, read in order, with an error cell and with the first
// row given last: every cell as written.
TEST(EngineFilesRead, LargeSheetsReadTheSameEachWay) {
  const int rows = 2500;
  auto row_xml = [](int r) {
    const std::string n = std::to_string(r + 1);
    std::string x = "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r) + "</v></c><c r=\"B" + n +
                    "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c>";
    if (r % 100 == 7) x += "<c r=\"C" + n + "\"><f>A" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
    return x + "</row>";
  };
  const std::string first = row_xml(0);
  std::string body;
  for (int r = 1; r < rows; ++r) body += row_xml(r);
  const std::string error = "<row r=\"2501\"><c r=\"C2501\" t=\"e\"><v>#N/A</v></c></row>";
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
    {"in order", "<sheetData>" + first + body + "</sheetData>"},
    {"with an error cell", "<sheetData>" + first + body + error + "</sheetData>"},
    {"the first row last", "<sheetData>" + body + first + "</sheetData>"},
  };
  const std::string package = base_package();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FileWarning> warnings;
    auto wb = open(with_cell_data(package, c.data), &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front().description;
    Snapshot got = snapshot(*wb);
    std::map<std::pair<int32_t, int32_t>, std::pair<CellValue, std::string>> want;
    for (int r = 0; r < rows; ++r) {
      want[{r, 0}] = {CellValue::integer(r), ""};
      want[{r, 1}] = {CellValue::string(r % 2 ? "beta" : "alpha"), ""};
      if (r % 100 == 7) want[{r, 2}] = {CellValue::number(2.0 * r), "=A" + std::to_string(r + 1) + "*2"};
    }
    if (c.data.find(error) != std::string::npos) want[{rows, 2}] = {CellValue::error(ErrorValue::NA), ""};
    EXPECT_EQ(got.cells.size(), want.size());
    for (const auto& [pos, cell] : want) {
      auto it = got.cells.find(pos);
      if (it == got.cells.end() || !(it->second == cell)) {
        ADD_FAILURE() << "cell " << cell_name(pos.first, pos.second)
                      << (it == got.cells.end() ? " is missing" : " reads as " + it->second.second);
        break;
      }
    }
  }
}

// A shared formula whose first cell does not parse: each cell of the group is reported; the first
// keeps its formula as written with its value, the others (whose texts come of the first's) their
// values; cells of a group without a first cell are left out.
TEST(EngineFilesRead, BrokenSharedFormulasAreReportedForEachCell) {
  const std::string data =
    "<sheetData>"
    "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1+(</f><v>4</v></c></row>"
    "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>5</v></c><c r=\"C2\"><f t=\"shared\" si=\"3\"/><v>6</v></c></row>"
    "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
    "</sheetData>";
  std::vector<FileWarning> warnings;
  auto wb = open(with_cell_data(base_package(), data), &warnings);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].description.find("cell B1: the formula =A1+( is kept as written, not calculated"), std::string::npos)
    << warnings[0].description;
  EXPECT_NE(warnings[1].description.find("cell B2: Invalid formula \"A1+(\""), std::string::npos) << warnings[1].description;
  EXPECT_NE(warnings[2].description.find("cell B3: Invalid formula \"A1+(\""), std::string::npos) << warnings[2].description;
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.formula(0, 1), "=A1+(");
  EXPECT_EQ(ws.value(0, 1), CellValue::number(4));
  EXPECT_EQ(ws.formula(1, 1), "");
  EXPECT_EQ(ws.find_cell(1, 2), nullptr);
}

// A formula nested beyond the parser's bound is refused like any unparsable one: the cell keeps
// the formula as written with the file's result, and the warning says why.
TEST(EngineFilesRead, DeeplyNestedFormulasKeepTheirResult) {
  const std::string deep = std::string(2000, '(') + "1" + std::string(2000, ')');
  const std::string data =
    "<sheetData><row r=\"1\"><c r=\"A1\"><f>" + deep +
    "</f><v>1</v></c>"
    "<c r=\"B1\"><f>" +
    std::string(100000, '-') + "1</f><v>-1</v></c></row></sheetData>";
  std::vector<FileWarning> warnings;
  auto wb = open(with_cell_data(base_package(), data), &warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].description.find("nested more than 256 levels deep"), std::string::npos)
    << warnings[0].description.substr(0, 300);
  EXPECT_LT(warnings[1].description.size(), 1000u);  // a long formula is named by its start
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.formula(0, 0), "=" + deep);
  EXPECT_EQ(ws.value(0, 0), CellValue::number(1));
  EXPECT_EQ(ws.value(0, 1), CellValue::number(-1));
}

// Preferring memory does not change what the reader reads: the workbook
// saves to the same parts as the default load's (but the times of the document properties), with
// the same warnings, or fails with the same error.
TEST(EngineFilesRead, MemoryPreferenceReadsAsTheDefault) {
  Workbook sample;
  build_sample(sample);
  Worksheet& many = sample.add_sheet("Many");  // cells over many blocks, strings used twice
  for (int32_t r = 0; r < 3000; ++r) {
    many.set_value(r, 0, CellValue::integer(r));
    many.set_value(r, 1, CellValue::string("item " + std::to_string(r % 700)));
    many.set_formula(r, 2, "=A" + std::to_string(r + 1) + "*2");
  }
  many.merge(parse_area("E5:G9"));
  MemorySink sample_bytes;
  save_workbook(sample, sample_bytes);
  const std::string plain = with_cell_data(base_package(), kPlain);
  const struct {
    const char* what;
    std::string xlsx;
  } cases[] = {
    {"the sample", sample_bytes.bytes},
    {"plain cells", plain},
    {"kinds of the sheet part",
     with_cell_data(base_package(),
                    engine_test::replace(
                      engine_test::replace(engine_test::replace(kPlain, "<c r=\"A3\"><v>3</v></c>",
                                                                "<c r=\"A3\" t=\"inlineStr\"><is><t>in</t></is></c>"),
                                           "<c r=\"C2\" t=\"s\"><v>1</v></c>", "<c r=\"C2\" t=\"e\"><v>#N/A</v></c>"),
                      "<row r=\"2\">", "<row r=\"2\" outlineLevel=\"2\" hidden=\"true\">"))},
    {"a warning", with_cell_data(base_package(), "<sheetData><row r=\"1\"><c r=\"A1\" s=\"99\"><v>1</v></c></row></sheetData>")},
    {"a sheet part that is not well-formed",
     engine_test::edit_part(plain, "xl/worksheets/sheet1.xml", [](std::string t) { return t.substr(0, t.size() / 2); })},
    {"a missing sheet part", engine_test::edit_part(plain, "xl/_rels/workbook.xml.rels", [](std::string t) {
       return engine_test::replace(t, "worksheets/sheet1.xml", "worksheets/sheet9.xml");
     })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto load = [&](int32_t setting) {
      std::vector<FileWarning> warnings;
      LoadOptions lo;
      lo.warnings = &warnings;
      lo.memory_setting = setting;
      std::string out;
      try {
        auto wb = open_workbook_from_memory(c.xlsx, lo);
        for (size_t i = 0; i < wb->sheet_count(); ++i) {
          EXPECT_EQ(wb->sheet(i).memory_setting(), setting);
          wb->sheet(i).set_memory_setting(0);  // saved alike
        }
        MemorySink sink;
        save_workbook(*wb, sink);
        auto parts = engine_test::package_parts(sink.bytes);
        EXPECT_TRUE(parts.count("xl/workbook.xml"));
        parts.erase("docProps/core.xml");
        for (const auto& [name, text] : parts) out += "part " + name + ":\n" + text + "\n";
      } catch (const EngineError& e) {
        out = std::string("error: ") + e.what();
      }
      for (const FileWarning& w : warnings) out += "\nwarning: " + w.description;
      return out;
    };
    const std::string normal = load(0), preferred = load(Worksheet::kMemoryPreference);
    EXPECT_EQ(normal.size(), preferred.size());
    EXPECT_TRUE(normal == preferred) << "default: " << normal.substr(0, 300) << "\npreferred: " << preferred.substr(0, 300);
  }
}

namespace {

// The value of the attribute `name` of the first element that starts with `start` in `text`.
std::string attribute_after(const std::string& text, const std::string& start, const std::string& name) {
  size_t at = text.find(start);
  EXPECT_NE(at, std::string::npos) << start;
  at = text.find(" " + name + "=\"", at);
  size_t from = at + name.size() + 3;
  return text.substr(from, text.find('"', from) - from);
}

// A package of the engine with a bold column A, an italic row 5 and a cell J10 in Arial Narrow
// 10, its shared strings replaced by `strings` (the <si> elements; "" keeps them) and its first
// sheet's cell data by `data`, where "$I" is the italic style's index and "$N" the narrow one's;
// `tail` goes after the cell data.
std::string styled_package(const std::string& strings, std::string data, const std::string& tail = "") {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 5, CellValue::string("s"));
  Style bold = wb.create_style();
  bold.font.bold = true;
  bold.font.name = "Arial";
  ws.set_column_style(0, bold);
  Style italic = wb.create_style();
  italic.font.italic = true;
  ws.set_row_style(4, italic);
  Style narrow = wb.create_style();
  narrow.font.name = "Arial Narrow";
  narrow.font.size = 10;
  ws.set_style(9, 9, narrow);
  MemorySink sink;
  save_workbook(wb, sink);
  std::string xlsx = sink.bytes;
  if (!strings.empty())
    xlsx = engine_test::edit_part(xlsx, "xl/sharedStrings.xml", [&](std::string text) {
      size_t open = text.find("<si>");
      size_t close = text.rfind("</sst>");
      text.replace(open, close - open, strings);
      return text;
    });
  const std::string sheet = engine_test::package_parts(xlsx)["xl/worksheets/sheet1.xml"];
  for (const auto& [token, index] : {std::pair<std::string, std::string>{"$I", attribute_after(sheet, "<row r=\"5\"", "s")},
                                     {"$N", attribute_after(sheet, "<c r=\"J10\"", "s")}})
    for (size_t at; (at = data.find(token)) != std::string::npos;) data.replace(at, token.size(), index);
  return engine_test::edit_part(xlsx, "xl/worksheets/sheet1.xml", [&](std::string text) {
    size_t open = text.find("<sheetData");
    size_t close = text.find("</sheetData>");
    text.replace(open, close + 12 - open, data + tail);
    return text;
  });
}

std::vector<FileWarning> warnings_of(const std::string& xlsx) {
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  open_workbook_from_memory(xlsx, lo);
  return warnings;
}

}  // namespace

// Empty shared strings, each way a file writes one, are empty; the escapes of U+FFFE and U+FFFF
// and of NUL are those characters, that of a lone surrogate stays as written.
TEST(EngineFilesRead, SharedStringsReadAsWritten) {
  const std::string xlsx = styled_package(
    "<si><t>abc</t></si><si><t/></si><si><t>z</t></si><si><t></t></si><si><r><t></t></r></si><si/>"
    "<si><t>_xFFFE__xFFFF_ _x0000_ _xD800_</t></si>",
    "<sheetData><row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
    "<c r=\"E1\" t=\"s\"><v>3</v></c><c r=\"F1\" t=\"s\"><v>4</v></c><c r=\"G1\" t=\"s\"><v>5</v></c>"
    "<c r=\"H1\" t=\"s\"><v>6</v></c></row></sheetData>");
  auto wb = open_workbook_from_memory(xlsx);
  std::vector<std::string> texts;
  for (int32_t c = 1; c <= 7; ++c) texts.emplace_back(wb->sheet(0).value(0, c).as_string());
  EXPECT_EQ(texts, (std::vector<std::string>{"abc", "", "z", "", "", "", std::string("\xEF\xBF\xBE\xEF\xBF\xBF \0 _xD800_", 16)}));
}

// A cell the file holds has the style its "s" names, 0 without one, whatever it holds; the
// column's and the row's styles are for the cells the file does not hold.
TEST(EngineFilesRead, CellsTheFileHoldsHaveTheStyleTheyName) {
  const std::string xlsx = styled_package(
    "<si><t>s</t></si><si><t>t</t></si>",
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><f>1+1</f><v>2</v></c></row><row r=\"4\"><c r=\"A4\" t=\"e\"><v>#N/A</v></c></row>"
    "<row r=\"5\" s=\"$I\" customFormat=\"1\"><c r=\"A5\" t=\"inlineStr\"><is><t>x</t></is></c>"
    "<c r=\"B5\"><f>2+2</f><v>4</v></c><c r=\"C5\" t=\"e\"><f>#REF!</f><v>#REF!</v></c></row>"
    "<row r=\"6\"><c r=\"A6\" t=\"b\"><v>1</v></c><c r=\"B6\"/></row></sheetData>");
  auto wb = open_workbook_from_memory(xlsx);
  Worksheet& ws = wb->sheet(0);
  for (const char* held : {"A1", "A2", "A3", "A4", "A5", "B5", "C5", "A6", "B6"}) {
    const CellPos p = parse_cell_name(held);
    EXPECT_EQ(ws.style_id(p.row, p.column), 0u) << held;
  }
  EXPECT_TRUE(ws.style(7, 0).font.bold);    // A8, not in the file: the column's
  EXPECT_TRUE(ws.style(4, 5).font.italic);  // F5: the row's
  EXPECT_FALSE(ws.style(4, 5).font.bold);
}

// A formula that is only an error value stays that formula, its result the cached error (or the
// error itself where none is cached).
TEST(EngineFilesRead, FormulasOfAnErrorStayFormulas) {
  const std::string xlsx = styled_package(
    "",
    "<sheetData><row r=\"1\"><c r=\"B1\" t=\"e\"><f>#REF!</f><v>#REF!</v></c><c r=\"C1\"><f>#N/A</f></c>"
    "<c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c></row></sheetData>");
  auto wb = open_workbook_from_memory(xlsx);
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.formula(0, 1), "=#REF!");
  EXPECT_EQ(ws.value(0, 1), CellValue::error(ErrorValue::Ref));
  EXPECT_EQ(ws.formula(0, 2), "=#N/A");
  EXPECT_EQ(ws.value(0, 2), CellValue::error(ErrorValue::NA));
  EXPECT_EQ(ws.formula(0, 3), "");
  EXPECT_EQ(ws.value(0, 3), CellValue::error(ErrorValue::Div0));
}

// Formulas that cannot be calculated stay formulas with their file's results, through a save and an
// open: one the parser cannot read (kept as written, an array formula's too), one calling a function the engine does not
// have (a text result "TRUE" too, which a calculated formula's would not be trusted as), and one
// whose references are all deleted cells of a removed sheet. A change of what a call reads makes it #NAME?.
TEST(EngineFilesRead, FormulasThatCannotBeCalculatedKeepTheirTextsAndResults) {
  const std::string xlsx = with_cell_data(
    base_package(),
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+(</f><v>4</v></c>"
    "<c r=\"C1\" t=\"str\"><f>NOSUCH(A1)</f><v>TRUE</v></c><c r=\"D1\" t=\"str\"><f>NOSUCH(A1)</f><v>abc</v></c>"
    "<c r=\"E1\" t=\"e\"><f>SUM(#REF!#REF!)</f><v>#REF!</v></c><c r=\"F1\" t=\"str\"><f>A1=1</f><v>TRUE</v></c>"
    "<c r=\"G1\"><f t=\"array\" ref=\"G1:G2\">A1:A2+(</f><v>3</v></c></row>"
    "<row r=\"2\"><c r=\"G2\"><v>5</v></c></row></sheetData>");
  const struct {
    int32_t column;
    const char* formula;
    CellValue value;
  } cases[] = {
    {1, "=A1+(", CellValue::number(4)},
    {2, "=NOSUCH(A1)", CellValue::string("TRUE")},
    {3, "=NOSUCH(A1)", CellValue::string("abc")},
    {4, "=SUM(#REF!#REF!)", CellValue::error(ErrorValue::Ref)},
    {5, "=A1=1", CellValue::boolean(true)},  // calculated again
    {6, "=A1:A2+(", CellValue::number(3)},   // an array formula, each cell with its result
  };
  auto wb = open(xlsx);
  MemorySink sink;
  save_workbook(*wb, sink);
  auto again = open(sink.bytes);
  for (Workbook* book : {wb.get(), again.get()}) {
    for (const auto& c : cases) {
      EXPECT_EQ(book->sheet(0).formula(0, c.column), c.formula) << c.formula;
      EXPECT_EQ(book->sheet(0).value(0, c.column), c.value) << c.formula;
    }
    Area array;
    EXPECT_TRUE(book->sheet(0).array_area(1, 6, array));
    EXPECT_EQ(array, (Area{0, 6, 1, 6}));
    EXPECT_EQ(book->sheet(0).value(1, 6), CellValue::number(5));
  }
  Worksheet& ws = again->sheet(0);
  ws.paste(ws, Area{0, 1, 1, 6}, {5, 1});  // copies keep the texts the parser refused
  EXPECT_EQ(ws.formula(5, 1), "=A1+(");
  EXPECT_EQ(ws.formula(6, 6), "=A1:A2+(");
  Area copied;
  EXPECT_TRUE(ws.array_area(6, 6, copied));
  auto_fill(ws, Area::cell(5, 1), Area{5, 1, 7, 1}, FillType::Copy);  // and fills and moves
  EXPECT_EQ(ws.formula(7, 1), "=A1+(");
  for (int32_t r = 0; r < 3; ++r) ws.set_value(r, 9, CellValue::string(r < 2 ? "a" : "b"));
  ws.paste(ws, Area::cell(0, 1), {2, 10});
  remove_duplicates(ws, Area{0, 9, 2, 10}, false, {0});
  EXPECT_EQ(ws.formula(1, 10), "=A1+(");
  ws.set_value(0, 0, CellValue::number(2));  // what the calls read changes
  for (int32_t column : {2, 3}) EXPECT_EQ(ws.value(0, column), CellValue::error(ErrorValue::Name));
  EXPECT_EQ(ws.formula(0, 1), "=A1+(");
}

// The runs of an inline string are kept as those of a shared one: a run without properties in
// the cell's font, the others with what they set over it (a font without a colour keeps none).
TEST(EngineFilesRead, InlineRunsAreKeptAsSharedOnes) {
  const std::string runs =
    "<r><t>plain </t></r><r><rPr><b/><i val=\"0\"/><sz val=\"12\"/><color theme=\"4\" tint=\"0.5\"/><rFont val=\"Times\"/>"
    "<u/><vertAlign val=\"superscript\"/><strike/></rPr><t>rich</t></r><rPh><t>ignored</t></rPh>"
    "<r><rPr><sz val=\"10\"/><rFont val=\"Arial Narrow\"/></rPr><t>_x0041_</t></r>";
  const std::string xlsx = styled_package(
    "<si>" + runs + "</si>",
    "<sheetData><row r=\"10\"><c r=\"A10\" s=\"$N\" t=\"inlineStr\"><is>" + runs +
      "</is></c>"
      "<c r=\"B10\" s=\"$N\" t=\"s\"><v>0</v></c></row></sheetData>");
  auto wb = open_workbook_from_memory(xlsx);
  Worksheet& ws = wb->sheet(0);
  const Font cell = ws.style(9, 0).font;
  ASSERT_EQ(cell.name, "Arial Narrow");
  ASSERT_TRUE(cell.color.is_automatic());
  for (int32_t c : {0, 1}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(ws.value(9, c).as_string(), "plain richA");
    const std::vector<TextRun>* got = ws.text_runs(9, c);
    ASSERT_NE(got, nullptr);
    Font rich = cell;
    rich.bold = true;
    rich.size = 12;
    rich.name = "Times";
    rich.color = Color::theme_color(ThemeColorType::Accent1, 0.5);
    rich.underline = Underline::Single;
    rich.script = ScriptType::Superscript;
    rich.strike = StrikeType::Single;
    EXPECT_EQ(*got, (std::vector<TextRun>{{"plain ", cell}, {"rich", rich}, {"A", cell}}));
  }
}

// A run keeps exactly what it states through a save: a bold run of an italic cell shows bold and
// italic, and is written <b/> only; a run that states nothing is written without properties.
TEST(EngineFilesRead, RunsWriteWhatTheyStateOnly) {
  const std::string runs =
    "<r><rPr><b/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> plain</t></r>"
    "<r><rPr><i val=\"0\"/><u val=\"none\"/><sz val=\"12\"/><color auto=\"1\"/></rPr><t>x</t></r>";
  const std::string xlsx = styled_package("<si>" + runs + "</si>",
                                          "<sheetData><row r=\"5\" s=\"$I\" customFormat=\"1\"><c r=\"A5\" s=\"$I\" t=\"s\"><v>0</v></c>"
                                          "<c r=\"B5\" s=\"$I\" t=\"inlineStr\"><is>" +
                                            runs + "</is></c></row></sheetData>");
  auto wb = open_workbook_from_memory(xlsx);
  const std::vector<TextRun>* got = wb->sheet(0).text_runs(4, 0);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->size(), 3u);
  EXPECT_TRUE((*got)[0].font.bold && (*got)[0].font.italic);
  EXPECT_EQ((*got)[0].stated, kFontBold);
  EXPECT_EQ((*got)[1].stated, 0);
  EXPECT_FALSE((*got)[2].font.italic);
  MemorySink sink;
  save_workbook(*wb, sink);
  const std::string part = engine_test::package_parts(sink.bytes)["xl/sharedStrings.xml"];
  EXPECT_NE(part.find("<si>" + runs + "</si>"), std::string::npos) << part;
}

// Names, codes and messages of the escaped-string kind hold a literal _xHHHH_ as written: the save
// escapes its underscore, and the escapes another program wrote read as their characters.
TEST(EngineFilesRead, EscapedStringAttributesReadBackAsWritten) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_name("Q_x0041_");
  Style s = wb.create_style();
  s.font.name = "F_x0041_";
  s.set_custom("\"_x0041_\"0");
  ws.set_value(0, 0, CellValue::integer(1));
  ws.set_style(0, 0, s);
  auto v = std::make_shared<DataValidation>();
  v->input_message = "m_x0041_";
  v->areas = {parse_area("A1")};
  ws.rules().validations.push_back(v);
  wb.set_name_comment(wb.add_name("N_x0041_", "=1"), "c_x0041_");
  PageSetup p;
  p.header = "h_x0041_";
  ws.set_page_setup(p);
  MemorySink sink;
  save_workbook(wb, sink);
  auto parts = engine_test::package_parts(sink.bytes);
  for (const auto& [part, text] : {std::pair<const char*, const char*>{"xl/workbook.xml", "name=\"Q_x005F_x0041_\""},
                                   {"xl/workbook.xml", "name=\"N_x005F_x0041_\""},
                                   {"xl/workbook.xml", "comment=\"c_x005F_x0041_\""},
                                   {"xl/styles.xml", "val=\"F_x005F_x0041_\""},
                                   {"xl/styles.xml", "formatCode=\"&quot;_x005F_x0041_&quot;0\""},
                                   {"xl/worksheets/sheet1.xml", "prompt=\"m_x005F_x0041_\""},
                                   {"xl/worksheets/sheet1.xml", "<oddHeader>h_x005F_x0041_</oddHeader>"}})
    EXPECT_NE(parts[part].find(text), std::string::npos) << part << ": " << text;
  const auto check = [](Workbook& back, const std::string& a) {
    Worksheet& ws = back.sheet(0);
    EXPECT_EQ(ws.name(), "Q" + a);
    EXPECT_EQ(ws.style(0, 0).font.name, "F" + a);
    EXPECT_EQ(ws.style(0, 0).custom, "\"" + a + "\"0");
    ASSERT_EQ(ws.rules().validations.size(), 1u);
    EXPECT_EQ(ws.rules().validations[0]->input_message, "m" + a);
    ASSERT_EQ(back.name_count(), 1u);
    EXPECT_EQ(back.name(0).name, "N" + a);
    EXPECT_EQ(back.name(0).comment, "c" + a);
    EXPECT_EQ(ws.page_setup().header, "h" + a);
  };
  check(*open_workbook_from_memory(sink.bytes), "_x0041_");
  // As another program writes a literal A: escaped.
  std::string excel = sink.bytes;
  for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"})
    excel = engine_test::edit_part(excel, part, [](std::string text) {
      for (size_t at; (at = text.find("_x005F_x0041_")) != std::string::npos;) text.replace(at, 13, "_x0041_");
      return text;
    });
  check(*open_workbook_from_memory(excel), "A");
}

// A sheet without protection keeps the actions its file allows, for when it is protected.
TEST(EngineFilesRead, AnUnprotectedSheetKeepsItsAllowedActions) {
  auto wb = open_workbook_from_memory(styled_package("", "<sheetData/>", "<sheetProtection formatCells=\"0\" sort=\"0\"/>"));
  EXPECT_FALSE(wb->sheet(0).protection().on);
  EXPECT_TRUE(wb->sheet(0).protection().allows(SheetAction::FormattingCell));
  MemorySink sink;
  save_workbook(*wb, sink);
  const std::string sheet = engine_test::package_parts(sink.bytes)["xl/worksheets/sheet1.xml"];
  EXPECT_NE(sheet.find("<sheetProtection formatCells=\"0\" sort=\"0\"/>"), std::string::npos) << sheet;
  // A new sheet writes none.
  MemorySink fresh;
  Workbook empty;
  save_workbook(empty, fresh);
  EXPECT_EQ(engine_test::package_parts(fresh.bytes)["xl/worksheets/sheet1.xml"].find("sheetProtection"), std::string::npos);
}

// What a sheet part holds that the engine keeps no model of is named, once a kind.
TEST(EngineFilesRead, ItemsWithoutAModelAreNamed) {
  const std::string ext =
    "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:sparklineGroups><x14:sparklineGroup><x14:sparklines><x14:sparkline/></x14:sparklines></x14:sparklineGroup>"
    "<x14:sparklineGroup/></x14:sparklineGroups></ext>"
    "<ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:conditionalFormattings><x14:conditionalFormatting/></x14:conditionalFormattings></ext>"
    "<ext uri=\"{X}\"><other/></ext></extLst>";
  const std::string xlsx = styled_package(
    "",
    "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"dataTable\" ref=\"A1:A2\" dt2D=\"0\" dtr=\"0\" r1=\"B1\"/><v>2</v></c></row></sheetData>",
    "<protectedRanges><protectedRange sqref=\"A1\" name=\"p\"/></protectedRanges><rowBreaks count=\"2\"><brk id=\"3\"/>"
    "</rowBreaks><colBreaks count=\"1\"><brk id=\"2\"/></colBreaks><ignoredErrors><ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/>"
    "</ignoredErrors>" +
      ext);
  std::vector<std::string> got;
  for (const FileWarning& w : warnings_of(xlsx)) {
    EXPECT_EQ(w.kind, WarningKind::Limitation) << w.description;
    got.push_back(w.description);
  }
  const std::string end = " is not kept: a save leaves it out";
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{
                   "sheet \"Sheet1\": a rule of the part's extensions (extLst; 1 in all)" + end,
                   "sheet \"Sheet1\": the extension other (an extension of the part)" + end,
                   "sheet \"Sheet1\": the extension sparklineGroups (sparklines)" + end,
                   "sheet \"Sheet1\": the item f t=\"dataTable\" (data table formulas: their cells keep their values)" + end,
                   "sheet \"Sheet1\": the item ignoredErrors (ignored errors)" + end,
                 }));
}

// A file's protected ranges are kept with their digests as written; one without a name or areas
// is left out and named.
TEST(EngineFilesRead, ProtectedRangesAsWritten) {
  std::vector<FileWarning> warnings;
  auto wb = open(styled_package("", "<sheetData/>",
                                "<protectedRanges><protectedRange sqref=\"A1:B2 D4\" name=\"p\" password=\"CF75\"/>"
                                "<protectedRange sqref=\"nope\" name=\"q\"/><protectedRange sqref=\"C3\"/></protectedRanges>"),
                 &warnings);
  const auto& ranges = wb->sheet(0).protected_ranges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0]->name, "p");
  EXPECT_EQ(ranges[0]->areas, (std::vector<Area>{parse_area("A1:B2"), parse_area("D4")}));
  EXPECT_TRUE(ranges[0]->password.verify("pw"));
  EXPECT_EQ(ranges[0]->password.legacy, "CF75");
  std::vector<std::string> got;
  for (const FileWarning& w : warnings) got.push_back(w.description);
  const std::string end = "\", without a name or a list of areas is not kept: a save leaves it out";
  EXPECT_EQ(got, (std::vector<std::string>{"sheet \"Sheet1\": a protected range \"q\" over \"nope" + end,
                                           "sheet \"Sheet1\": a protected range \"\" over \"C3" + end}));
}

// An auto-filter column of a criterion without a model, outside the range or repeating a column is
// left out whole and named; the others stay (top-10 and date groups among them). A link without a text of its own shows its cell's.
TEST(EngineFilesRead, FilterColumnsAndLinkTextsAsWritten) {
  const std::string xlsx = styled_package(
    "<si><t>s</t></si><si><t>shown</t></si>",
    "<sheetData><row r=\"1\"><c r=\"F1\" t=\"s\"><v>0</v></c><c r=\"G1\"><v>2.5</v></c><c r=\"H1\" t=\"s\"><v>0</v></c></row></sheetData>",
    "<autoFilter ref=\"A1:D5\"><filterColumn colId=\"0\"><top10 val=\"3\" percent=\"1\"/></filterColumn>"
    "<filterColumn colId=\"1\"><filters blank=\"1\"><filter val=\"x\"/></filters></filterColumn>"
    "<filterColumn colId=\"2\"><filters><dateGroupItem year=\"2024\" month=\"2\" dateTimeGrouping=\"year\"/>"
    "<dateGroupItem year=\"2024\" month=\"13\" dateTimeGrouping=\"month\"/></filters></filterColumn>"
    "<filterColumn colId=\"3\"><colorFilter dxfId=\"0\"/></filterColumn>"
    "<filterColumn colId=\"7\"><filters><filter val=\"y\"/></filters></filterColumn><filterColumn colId=\"9\"/>"
    "<filterColumn colId=\"1\"><filters><filter val=\"z\"/></filters></filterColumn>"
    "</autoFilter><hyperlinks><hyperlink ref=\"F1\" location=\"Sheet1!A1\"/><hyperlink ref=\"G1\" location=\"Sheet1!A2\"/>"
    "<hyperlink ref=\"H1\" location=\"Sheet1!A3\" display=\"other\"/></hyperlinks>");
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto wb = open_workbook_from_memory(xlsx, lo);
  Worksheet& ws = wb->sheet(0);
  ASSERT_EQ(ws.filter_columns().size(), 3u);
  const FilterColumn& top = ws.filter_columns()[0];
  EXPECT_EQ((std::tuple{top.field, top.top10_items, top.top10_top, top.top10_percent}), (std::tuple{0, 3, true, true}));
  EXPECT_EQ(ws.filter_columns()[1].field, 1);
  EXPECT_EQ(ws.filter_columns()[1].values, std::vector<std::string>{"x"});
  EXPECT_TRUE(ws.filter_columns()[1].blanks);
  // A group names its parts down to its grouping (the month of a year's group is read but not
  // asked); one of no date is left out and named.
  ASSERT_EQ(ws.filter_columns()[2].dates.size(), 1u);
  EXPECT_EQ(ws.filter_columns()[2].dates[0].year, 2024);
  EXPECT_EQ(ws.filter_columns()[2].dates[0].grouping, DateGrouping::Year);
  std::vector<std::string> got;
  for (const FileWarning& w : warnings)
    got.push_back(w.description);
  const std::string end = " is not kept: a save leaves it out";
  EXPECT_EQ(got, (std::vector<std::string>{
                   "sheet \"Sheet1\": the filterColumn colId=\"7\" (and 1 more) is no column of the auto-filter's 4 and is left out",
                   "sheet \"Sheet1\": the filterColumn colId=\"1\" repeats a column of the auto-filter and is left out (the first is read)",
                   "sheet \"Sheet1\": the element colorFilter of filterColumn (an element without a model)" + end,
                   "sheet \"Sheet1\": the dateGroupItem year=\"2024\" month=\"13\" dateTimeGrouping=\"month\" of the "
                   "auto-filter's column 2 is no date's group and is left out"}));
  ASSERT_EQ(ws.hyperlinks().size(), 3u);
  EXPECT_EQ(ws.hyperlinks()[0].text_to_display, "s");
  EXPECT_EQ(ws.hyperlinks()[1].text_to_display, "2.5");
  EXPECT_EQ(ws.hyperlinks()[2].text_to_display, "other");
}

// The items of the workbook and styles parts without a model are named; a palette that is the
// standard one is no item of its own.
TEST(EngineFilesRead, WorkbookAndStylesItemsWithoutAModelAreNamed) {
  auto with = [](const std::string& colors) {
    std::string xlsx = engine_test::edit_part(styled_package("", "<sheetData/>"), "xl/workbook.xml", [](std::string text) {
      return engine_test::replace(text, "</workbook>",
                                  "<fileSharing readOnlyRecommended=\"1\"/><customWorkbookViews><customWorkbookView name=\"v\"/>"
                                  "</customWorkbookViews></workbook>");
    });
    return engine_test::edit_part(xlsx, "xl/styles.xml", [&](std::string text) {
      return engine_test::replace(text, "</styleSheet>", "<colors>" + colors + "</colors></styleSheet>");
    });
  };
  const std::string end = " is not kept: a save leaves it out";
  const std::vector<std::string> workbook_items = {"the workbook part: the item customWorkbookViews (custom views)" + end};
  // The palette is kept (this one is the standard one's first entries); the recently used colours
  // are not.
  const std::string palette = "<indexedColors><rgbColor rgb=\"FF000000\"/><rgbColor rgb=\"FFFFFFFF\"/></indexedColors>";
  for (const auto& [colors, named] : {std::pair<std::string, bool>{palette, false},
                                      {palette + "<mruColors><color rgb=\"FF123456\"/></mruColors>", true}}) {
    std::vector<std::string> got;
    for (const FileWarning& w : warnings_of(with(colors))) got.push_back(w.description);
    std::vector<std::string> expected = workbook_items;
    if (named) expected.insert(expected.begin(), "the styles part: the item colors (recently used colours)" + end);
    EXPECT_EQ(got, expected) << colors;
  }
}

TEST(EngineFilesRead, APaletteOfItsOwnIsKept) {
  std::string list;
  for (int i = 0; i < 8; ++i) list += "<rgbColor rgb=\"FF000000\"/>";
  const std::string xlsx = engine_test::edit_part(styled_package("", "<sheetData/>"), "xl/styles.xml", [&](std::string text) {
    return engine_test::replace(text, "</styleSheet>",
                                "<colors><indexedColors>" + list + "<rgbColor rgb=\"FF102030\"/><rgbColor rgb=\"zz\"/></indexedColors></colors></styleSheet>");
  });
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto wb = open_workbook_from_memory(xlsx, lo);
  EXPECT_TRUE(wb->palette_changed());
  EXPECT_EQ(wb->palette_color(0), 0xFF102030u);
  EXPECT_EQ(wb->palette_color(1), palette_argb(9));  // not a colour: the standard one stays
  EXPECT_EQ(wb->palette_color(55), palette_argb(63));
  EXPECT_TRUE(warnings.empty());
  EXPECT_THROW(wb->palette_color(56), EngineError);
  EXPECT_THROW(wb->set_palette_color(56, 0), EngineError);
}

// A list of the styles part given again, and a font's setting given again, read as the first one,
// as the warnings say: what a format names only in the second list is the default.
TEST(EngineFilesRead, StylesGivenAgainReadAsTheFirst) {
  const std::string styles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
    "<numFmts count=\"1\"><numFmt numFmtId=\"165\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><sz val=\"x\"/><sz val=\"14\"/><color auto=\"1\"/><color rgb=\"FFFF0000\"/><name val=\"Calibri\"/></font></fonts>"
    "<fonts count=\"1\"><font><b/><sz val=\"20\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/></cellXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"1\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
  const std::string xlsx = engine_test::edit_part(
    styled_package("",
                   "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c>"
                   "<c r=\"C1\" s=\"3\"><v>3</v></c></row></sheetData>"),
    "xl/styles.xml", [&](const std::string&) { return styles; });
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto wb = open_workbook_from_memory(xlsx, lo);
  const Worksheet& ws = wb->sheet(0);
  const Style &a1 = ws.style(0, 0), &b1 = ws.style(0, 1), &c1 = ws.style(0, 2);
  EXPECT_EQ(a1.custom, "0.0");
  EXPECT_EQ(a1.font.size, 11);  // the first sz gives no size: the default
  EXPECT_TRUE(a1.font.color.is_automatic());
  EXPECT_EQ(b1.format_code(), "General");
  EXPECT_EQ(b1.font, wb->default_style().font);
  EXPECT_EQ(c1.fill, wb->default_style().fill);
  std::vector<std::string> got;
  for (const FileWarning& w : warnings) got.push_back(w.description);
  const std::vector<std::string> expected = {
    "the styles part: the list numFmts is given 2 times: the first is read",
    "the styles part: the list fonts is given 2 times: the first is read",
    "the styles part: the sz val=\"x\" is not a number above 0, at most 409: the default size is read",
    "the styles part: the list cellXfs is given 2 times: the first is read",
    "the styles part: the xf 2 of cellXfs fontId=\"2\" is not the index of a font of the part, from 0 to 1: the default font is read",
    "the styles part: the xf 2 of cellXfs numFmtId=\"165\" is not the id of a built-in number format or of one of the part's numFmts: General is read",
    "sheet \"Sheet1\", cell C1: there is no cell style 3 (the file holds 3); the cell gets the default style"};
  EXPECT_EQ(got, expected);
}

// A legacy drawing as programs write it, which is no well-formed XML (a button's caption broken by
// an unclosed <br>), does not make the workbook unreadable: the notes and their boxes still read.
TEST(EngineFilesRead, ALegacyDrawingThatIsNoXmlIsReadAsText) {
  Workbook wb;
  wb.sheet(0).add_comment(1, 1, "a note", "Ann");
  wb.sheet(0).comment(0).visible = true;
  MemorySink sink;
  save_workbook(wb, sink);
  std::string vml_part;
  for (const auto& [name, text] : engine_test::package_parts(sink.bytes))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vml") == 0) vml_part = name;
  ASSERT_FALSE(vml_part.empty());
  const std::string xlsx = engine_test::edit_part(sink.bytes, vml_part.c_str(), [](std::string part) {
    const std::string button =
      "<v:shape id=\"_x0000_s2049\" type=\"#_x0000_t201\" style=\"position:absolute\"><v:textbox><div><font>Press"
      "<br>here</font></div></v:textbox><x:ClientData ObjectType=\"Button\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor>"
      "</x:ClientData></v:shape>";
    return engine_test::replace(part, "</xml>", button + "</xml>");
  });
  LoadOptions options;
  auto back = open_workbook_from_memory(xlsx, options);
  ASSERT_EQ(back->sheet(0).comments().size(), 1u);
  EXPECT_EQ(back->sheet(0).comments()[0].note, "a note");
  EXPECT_TRUE(back->sheet(0).comments()[0].visible);
}

// The HTML such drawings hold around a note's shape (a declaration, attributes without quotes or
// values, references that name nothing, a '<' in text, a drawing cut inside a tag) leaves its box
// as the shape gives it.
TEST(EngineFilesRead, ANotesBoxIsReadThroughTheHtmlOfItsDrawing) {
  Workbook wb;
  wb.sheet(0).add_comment(1, 1, "a note", "Ann");
  Comment& note = wb.sheet(0).comment(0);
  note.visible = true;
  note.width_pt = 150;
  note.text_horizontal = kCommentHorizontal[1].value;
  note.fill_argb = 0xFF98FE97;
  MemorySink sink;
  save_workbook(wb, sink);
  const std::string part = "xl/drawings/vmlDrawing1.vml";
  ASSERT_EQ(engine_test::package_parts(sink.bytes).count(part), 1u);
  const std::pair<const char*, const char*> edits[] = {
    {"<xml ", "<!DOCTYPE xml><xml "},
    {"<v:textbox style=\"mso-direction-alt:auto\">",
     "<v:textbox style=\"mso-direction-alt:auto\"><div style=text-align:left nowrap><font face=Tahoma>a&nbsp;b &amp c &#0; 1 < 2</font><br></div>"},
    {"</xml>", "<v:shape id=\"_x0000_s9\" style=\"width:9pt"},
  };
  for (const auto& [from, to] : edits) {
    const std::string xlsx = engine_test::edit_part(sink.bytes, part.c_str(), [&](std::string text) {
      EXPECT_NE(text.find(from), std::string::npos) << from;
      return engine_test::replace(text, from, to);
    });
    auto back = open_workbook_from_memory(xlsx);
    ASSERT_EQ(back->sheet(0).comments().size(), 1u) << to;
    const Comment& c = back->sheet(0).comments()[0];
    EXPECT_TRUE(c.visible) << to;
    EXPECT_DOUBLE_EQ(c.width_pt, 150) << to;
    EXPECT_EQ(c.text_horizontal, kCommentHorizontal[1].value) << to;
    EXPECT_EQ(c.fill_argb, 0xFF98FE97u) << to;
  }
}
