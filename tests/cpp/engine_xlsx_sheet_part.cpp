// The sheet part of the XLSX writer, written on its own from engine workbooks: elements in the
// schema's order, cells of every kind, the items files lost before, the format's limits and hard
// characters in every sheet-level text, each part parsed back with libxml2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/workbook.h"
#include "engine/xlsx/write_context.h"

using namespace engine;
using engine::files::xlsx::PartRelationships;
using engine::files::xlsx::SharedStringTable;
using engine::files::xlsx::SheetWriteContext;
using engine::files::xlsx::XmlWriter;

namespace {

// What one run of the sheet writer yields: the sheet's XML, the XML of the relationships it asked
// for, and warnings about items it left out.
struct Written {
  std::string xml, rels;
  std::vector<FileWarning> warnings;
};

// The part of sheet `index`, with xf i for style id i, dxf 7 and
// shared strings unless `inline_strings`.
Written write_part(Workbook& wb, size_t index = 0, bool inline_strings = false, std::string legacy_drawing = "") {
  Written w;
  // The context refers to these two and to the warnings in w, so they are declared first and live
  // until both writers are done.
  SharedStringTable strings;
  PartRelationships rels;
  // The members are set by position, so this list has to follow the order in which
  // SheetWriteContext declares them. A null string table makes the writer put texts into the cells
  // themselves.
  SheetWriteContext ctx{wb,
                        wb.sheet(index),
                        index,
                        [](uint32_t id) { return id; },
                        [](const Style&) { return 7u; },
                        inline_strings ? nullptr : &strings,
                        rels};
  ctx.legacy_drawing_rid = std::move(legacy_drawing);
  ctx.warnings = &w.warnings;
  XmlWriter out([&](const char* d, size_t n) { w.xml.append(d, n); });
  engine::files::xlsx::write_sheet_part(out, ctx);
  out.finish();
  XmlWriter r([&](const char* d, size_t n) { w.rels.append(d, n); });
  // The relationships come second because writing the sheet adds them: a link to another file, for
  // example, gets its entry while its hyperlink element is written.
  rels.write(r);
  r.finish();
  return w;
}

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

Doc parse(const std::string& xml) {
  // No encoding is passed, so libxml2 takes it from the document, and XML_PARSE_NONET keeps it
  // from fetching anything over the network. A malformed text gives a null Doc and a failure that
  // does not stop the test, so callers assert on the result before using it.
  Doc doc(xmlReadMemory(xml.data(), int(xml.size()), "sheet.xml", nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  EXPECT_TRUE(doc) << "not well-formed: " << xml;
  return doc;
}

// libxml2 keeps the namespace prefix apart from the name, so this is the local name only.
std::string name_of(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Looks at direct children only and skips text and comment nodes; without a name it returns every
// child element in document order.
std::vector<const xmlNode*> children(const xmlNode* n, const char* name = nullptr) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (!name || name_of(c) == name)) out.push_back(c);
  return out;
}

// The first element of that name, depth first.
const xmlNode* find(const xmlNode* n, const char* name) {
  // The search starts below n, so n itself is never the result. n must not be null, unlike in attr
  // and content, so a nested find needs the outer element to exist.
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (name_of(c) == name) return c;
    if (const xmlNode* f = find(c, name)) return f;
  }
  return nullptr;
}

std::string attr(const xmlNode* n, const char* name) {
  // The two markers keep a missing element and a missing attribute apart from an empty value, and
  // let expectations state that an attribute is absent.
  if (!n) return "<no element>";
  // xmlGetProp ignores namespaces, which is why "id" finds r:id and "space" finds xml:space. It
  // returns a copy that has to be released with xmlFree.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return "<none>";
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

std::string content(const xmlNode* n) {
  if (!n) return "<no element>";
  // This joins the text of all descendants with entities already resolved, so expectations hold
  // the plain text and not its escaped form.
  xmlChar* v = xmlNodeGetContent(n);
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

// The cell element of a reference.
const xmlNode* cell(const xmlDoc* doc, const std::string& ref) {
  // The result is null when the sheet has no element for that reference, which attr reports as a
  // missing element. A part without sheetData would fail inside children, so this is for sheets
  // known to have it.
  const xmlNode* data = find(xmlDocGetRootElement(doc), "sheetData");
  for (const xmlNode* row : children(data, "row"))
    for (const xmlNode* c : children(row, "c"))
      if (attr(c, "r") == ref) return c;
  return nullptr;
}

std::string refused(Workbook& wb, bool inline_strings = false) {
  // Returns the message of the refusal, or an empty text when the part was written.
  try {
    write_part(wb, 0, inline_strings);
  } catch (const EngineError& e) {
    return e.what();
  }
  return "";
}

// A sheet holding every item the part writes.
void fill(Workbook& wb) {
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::number(1));
  ws.set_column_width(1, 20);
  ws.set_row_height(2, 30);
  ws.merge(parse_area("A5:B6"));
  ws.add_hyperlink(parse_area("C1"), "https://example.com/");
  // The part has no element for the note itself. It only names the drawing of the notes, by the
  // relationship id that the caller hands to write_part.
  ws.add_comment(0, 0, "note");
  ws.protection().protect(kProtectAll);
  auto range = std::make_shared<ProtectedRange>();
  range->name = "Inputs";
  range->areas = {parse_area("B2")};
  ws.protected_ranges().push_back(range);
  ws.set_auto_filter(parse_area("A1:B4"));
  SheetView v = ws.view();
  // The tab colour and the fit to pages set below both end up inside sheetPr, the first element of
  // the part.
  v.tab_color = Color::rgb(0xFF112233);
  ws.set_view(v);
  PageSetup p;
  // These settings spread over several elements: landscape goes to pageSetup, the header to
  // headerFooter and the gridlines to printOptions.
  p.landscape = true;
  p.header = "&CTop";
  p.print_gridlines = true;
  p.fit_to_pages = true;
  ws.set_page_setup(p);
  auto val = std::make_shared<DataValidation>();
  val->type = ValidationKind::WholeNumber;
  val->formula1 = "1";
  val->formula2 = "9";
  val->areas = {parse_area("A1")};
  ws.rules().validations.push_back(val);
  auto cf = std::make_shared<ConditionalFormat>();
  cf->areas = {parse_area("A1:A3")};
  auto rule = std::make_shared<ConditionalRule>();
  rule->type = RuleKind::Expression;
  rule->formula1 = "A1>0";
  cf->rules.push_back(rule);
  ws.rules().conditional_formats.push_back(cf);
}

TEST(EngineXlsxSheetPart, WritesItsElementsInTheSchemaOrder) {
  Workbook wb;
  fill(wb);
  // The id is passed in because write_part makes no drawing part; the test only checks that it
  // arrives unchanged.
  Written w = write_part(wb, 0, false, "rId9");
  Doc doc = parse(w.xml);
  ASSERT_TRUE(doc);
  std::vector<std::string> names;
  for (const xmlNode* c : children(xmlDocGetRootElement(doc.get()))) names.push_back(name_of(c));
  // The schema defines a sequence, so the order is part of the format. Comparing whole lists also
  // catches an element that is missing, doubled or unexpected.
  const std::vector<std::string> expected = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols",
    "sheetData", "sheetProtection", "protectedRanges", "autoFilter", "mergeCells", "conditionalFormatting",
    "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup",
    "headerFooter", "legacyDrawing"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(attr(find(xmlDocGetRootElement(doc.get()), "legacyDrawing"), "id"), "rId9");
  EXPECT_EQ(attr(find(xmlDocGetRootElement(doc.get()), "pageSetUpPr"), "fitToPage"), "1");
  EXPECT_EQ(attr(find(xmlDocGetRootElement(doc.get()), "tabColor"), "rgb"), "FF112233");
}

TEST(EngineXlsxSheetPart, WritesEachKindOfCell) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // The numbers test the shortest text that reads back as the same double: 0.1 stays 0.1, a third
  // takes 16 digits, and 1e20 is written with an exponent.
  ws.set_value(0, 0, CellValue::number(0.1));
  ws.set_value(0, 1, CellValue::number(1.0 / 3));
  ws.set_value(0, 2, CellValue::number(1e20));
  ws.set_value(0, 3, CellValue::integer(42));
  ws.set_value(1, 0, CellValue::boolean(true));
  ws.set_value(1, 1, CellValue::error(ErrorValue::Div0));
  ws.set_value(1, 2, CellValue::string(""));
  // The fraction .5 is noon. The cell holds a plain number in the file, and only its style makes
  // it a date.
  ws.set_value(1, 3, CellValue::date_time(45352.5));
  ws.set_value(1, 4, CellValue::string(" padded "));
  ws.set_formula(2, 0, "=\"a\"&\"b\"");
  ws.set_formula(2, 1, "=1>0");
  ws.set_formula(2, 2, "=1/0");
  // IFS is newer than the base format, so the file has to carry it as _xlfn.IFS although the
  // workbook shows the plain name.
  ws.set_formula(2, 3, "=IFS(TRUE,1)");
  ws.set_array_formula(parse_area("A4:B4"), "={1,2}");
  ws.set_value(4, 0, CellValue::string("boldplain"));
  // The texts of the runs together have to give the value of the cell, "bold" and "plain" making
  // "boldplain".
  TextRun bold{"bold", Font()}, plain{"plain", Font()};
  bold.font.bold = true;
  ws.set_text_runs(4, 0, {bold, plain});
  // The writer stores the results of formulas next to them, so they are calculated before the part
  // is written.
  wb.calculate();
  // The cases below hold no plain texts, so they must come out the same in both modes; what
  // differs is checked apart.
  for (bool inline_strings : {false, true}) {
    SCOPED_TRACE(inline_strings);
    Doc doc = parse(write_part(wb, 0, inline_strings).xml);
    ASSERT_TRUE(doc);
    struct Case {
      const char* ref;
      const char* type;
      const char* value;
    } cases[] = {
      {"A1", "<none>", "0.1"},
      {"B1", "<none>", "0.3333333333333333"},
      {"C1", "<none>", "1E+20"},
      {"D1", "<none>", "42"},
      {"A2", "b", "1"},
      {"B2", "e", "#DIV/0!"},
      {"D2", "<none>", "45352.5"},
      {"A3", "str", "ab"},
      {"B3", "b", "1"},
      {"C3", "e", "#DIV/0!"},
      {"D3", "<none>", "1"},
      {"B4", "<none>", "2"},
    };
    for (const Case& c : cases) {
      const xmlNode* n = cell(doc.get(), c.ref);
      EXPECT_EQ(attr(n, "t"), c.type) << c.ref;
      // find needs a node, so a missing cell is turned into a null for content, which then reports
      // it instead of crashing.
      EXPECT_EQ(content(n ? find(n, "v") : nullptr), c.value) << c.ref;
    }
    // A date put into a General cell took the date format it shows.
    EXPECT_EQ(wb.styles().get(ws.style_id(1, 3)).number, 22);
    // write_part maps each style id to the same xf index, so the s attribute can be compared with
    // the style id directly.
    EXPECT_EQ(attr(cell(doc.get(), "D2"), "s"), std::to_string(ws.style_id(1, 3)));
    // A formula is stored without its leading equals sign.
    EXPECT_EQ(content(find(cell(doc.get(), "A3"), "f")), "\"a\"&\"b\"");
    EXPECT_EQ(content(find(cell(doc.get(), "D3"), "f")), "_xlfn.IFS(TRUE,1)");
    const xmlNode* array = find(cell(doc.get(), "A4"), "f");
    EXPECT_EQ(attr(array, "t"), "array");
    EXPECT_EQ(attr(array, "ref"), "A4:B4");
    // Only the first cell of an array carries the formula and its range; the other cells hold just
    // their results, here 2.
    EXPECT_EQ(find(cell(doc.get(), "B4"), "f"), nullptr);
    const xmlNode* empty = cell(doc.get(), "C2");
    const xmlNode* padded = cell(doc.get(), "E2");
    if (inline_strings) {
      EXPECT_EQ(attr(empty, "t"), "inlineStr");
      EXPECT_EQ(attr(padded, "t"), "inlineStr");
      EXPECT_EQ(content(find(padded, "t")), " padded ");
      // Without this attribute a reader may drop the spaces at both ends of the text.
      EXPECT_EQ(attr(find(padded, "t"), "space"), "preserve");
    } else {
      EXPECT_EQ(attr(padded, "t"), "s");
    }
    // Rich text: its runs, each with its font (in the shared strings when the cells share them).
    const xmlNode* rich = cell(doc.get(), "A5");
    EXPECT_EQ(attr(rich, "t"), inline_strings ? "inlineStr" : "s");
    if (inline_strings) {
      std::vector<const xmlNode*> runs = children(find(rich, "is"), "r");
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_NE(find(find(runs[0], "rPr"), "b"), nullptr);
      // The second run still has an rPr for its font, only without the bold element; the inner
      // find relies on that.
      EXPECT_EQ(find(find(runs[1], "rPr"), "b"), nullptr);
      EXPECT_EQ(content(find(runs[0], "t")) + content(find(runs[1], "t")), "boldplain");
    }
  }
}

TEST(EngineXlsxSheetPart, WritesRowsAndColumnsWithTheirSettings) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_standard_column_width(12);
  ws.set_standard_row_height(18);
  // Columns B and C have equal settings, so one col element covers both, as 2:3 counted from one.
  ws.set_column_width(1, 20);
  ws.set_column_width(2, 20);
  // The second argument is a count, so this hides column E alone, as the call for rows below hides
  // row 8 alone.
  ws.set_columns_hidden(4, 1, true);
  ws.set_row_height(4, 30);  // a row of settings only, before the cells' rows
  ws.set_rows_hidden(7, 1, true);
  ws.set_value(6, 0, CellValue::number(1));
  // Here the two numbers are the first and the last row, giving rows 10 and 11 in the file.
  ws.group_rows(9, 10);
  Doc doc = parse(write_part(wb).xml);
  ASSERT_TRUE(doc);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  const xmlNode* format = find(root, "sheetFormatPr");
  // The width in the file includes the padding around the digits, so 12 is written as 12.7109375
  // and 20 as 20.7109375.
  EXPECT_EQ(attr(format, "defaultColWidth"), "12.7109375");
  EXPECT_EQ(attr(format, "defaultRowHeight"), "18");
  EXPECT_EQ(attr(format, "customHeight"), "1");
  // This is the deepest level of row grouping in the sheet, one for a single group.
  EXPECT_EQ(attr(format, "outlineLevelRow"), "1");
  std::vector<const xmlNode*> cols = children(find(root, "cols"), "col");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(attr(cols[0], "min") + ":" + attr(cols[0], "max") + " " + attr(cols[0], "width"), "2:3 20.7109375");
  EXPECT_EQ(attr(cols[1], "hidden"), "1");
  std::vector<std::string> rows;
  // Each entry is the row number, height, hidden flag and outline level. Rows known only by their
  // settings have to be merged with rows of cells in rising order, and row 7 carries no height
  // because it uses the sheet's default.
  for (const xmlNode* r : children(find(root, "sheetData"), "row"))
    rows.push_back(attr(r, "r") + " " + attr(r, "ht") + " " + attr(r, "hidden") + " " + attr(r, "outlineLevel"));
  const std::vector<std::string> expected = {"5 30 <none> <none>", "7 <none> <none> <none>", "8 <none> 1 <none>",
                                             "10 <none> <none> 1", "11 <none> <none> 1"};
  EXPECT_EQ(rows, expected);
}

TEST(EngineXlsxSheetPart, HyperlinksKeepTheirAddressAsSet) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  struct Case {
    const char* address;
    const char* target;
    const char* location;
  } cases[] = {
    {"f.xlsx#Sheet1!A1", "f.xlsx", "Sheet1!A1"},
    {"../x/y.xlsx", "../x/y.xlsx", "<none>"},
    {"a b \"q\" <x>.xlsx", "a b \"q\" <x>.xlsx", "<none>"},
    {"\\\\server\\share\\f.xlsx", "\\\\server\\share\\f.xlsx", "<none>"},
    {"https://example.com/p?q=1&r=2#frag", "https://example.com/p?q=1&r=2", "frag"},
    {"Sheet1!B2", "<none>", "Sheet1!B2"},
  };
  // Each address goes to its own row, so link i belongs to cell A(i + 1). The display text is left
  // empty on purpose.
  for (size_t i = 0; i < std::size(cases); ++i) ws.add_hyperlink(Area::cell(int32_t(i), 0), cases[i].address, "", "tip");
  Written w = write_part(wb);
  Doc doc = parse(w.xml);
  Doc rels = parse(w.rels);
  ASSERT_TRUE(doc && rels);
  std::vector<const xmlNode*> links = children(find(xmlDocGetRootElement(doc.get()), "hyperlinks"), "hyperlink");
  ASSERT_EQ(links.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(attr(links[i], "location"), cases[i].location);
    std::string target = "<none>";
    for (const xmlNode* r : children(xmlDocGetRootElement(rels.get())))
      if (attr(r, "Id") == attr(links[i], "id")) {
        target = attr(r, "Target");
        EXPECT_EQ(attr(r, "TargetMode"), "External");
      }
    // An address is cut at the # into target and location, and the target is kept as typed:
    // spaces, quotes and backslashes are not percent-encoded. Sheet1!B2 has no # but names a place
    // in the workbook, so it becomes a location alone.
    EXPECT_EQ(target, cases[i].target);
    EXPECT_EQ(attr(links[i], "tooltip"), "tip");
    // The cell of the link, holding nothing, shows its address.
    EXPECT_EQ(attr(cell(doc.get(), "A" + std::to_string(i + 1)), "t"), "s");
  }
}

TEST(EngineXlsxSheetPart, WritesTheItemsFilesLostBefore) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_auto_filter(parse_area("A1:C9"));
  FilterColumn blanks;
  blanks.field = 1;
  blanks.blanks = true;
  FilterColumn text;
  text.field = 2;
  // Contains has no operator of its own in the file. It is written as an equality with wildcards,
  // "*ab*" with no operator attribute, while the greater-than test keeps its operator.
  text.custom = {{FilterOperator::Contains, "ab"}, {FilterOperator::GreaterThan, "5"}};
  text.custom_and = true;
  ws.set_filter_columns({blanks, text});
  auto cf = std::make_shared<ConditionalFormat>();
  cf->areas = {parse_area("A1:A9"), parse_area("C1")};
  auto top = std::make_shared<ConditionalRule>();
  top->type = RuleKind::Top10;
  top->rank = 3;
  top->percent = true;
  top->bottom = true;
  cf->rules.push_back(top);
  ws.rules().conditional_formats.push_back(cf);
  PageSetup p;
  // A lone &G stands for a picture and is left out here, leaving "&LLogo". In "&&G" the first two
  // characters are an escaped ampersand, so that G is ordinary text and must stay.
  p.header = "&L&GLogo&C&&G text";
  p.black_and_white = true;
  p.print_draft = true;
  // The numbers are turned into words in the file: 2 becomes atEnd here, and 3 becomes NA for the
  // errors below.
  p.print_comments = 2;
  p.print_errors = 3;
  p.copies = 4;
  p.print_quality = 600;
  p.paper_size = kPaperCustom;
  p.paper_width = "210mm";
  p.paper_height = "8.5in";
  ws.set_page_setup(p);
  Doc doc = parse(write_part(wb).xml);
  ASSERT_TRUE(doc);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  std::vector<const xmlNode*> columns = children(find(root, "autoFilter"), "filterColumn");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(attr(find(columns[0], "filters"), "blank"), "1");
  const xmlNode* custom = find(columns[1], "customFilters");
  EXPECT_EQ(attr(custom, "and"), "1");
  std::vector<const xmlNode*> criteria = children(custom, "customFilter");
  ASSERT_EQ(criteria.size(), 2u);
  EXPECT_EQ(attr(criteria[0], "val") + " " + attr(criteria[0], "operator"), "*ab* <none>");
  EXPECT_EQ(attr(criteria[1], "val") + " " + attr(criteria[1], "operator"), "5 greaterThan");
  const xmlNode* rule = find(root, "cfRule");
  // Several areas of one format share one attribute, separated by spaces.
  EXPECT_EQ(attr(find(root, "conditionalFormatting"), "sqref"), "A1:A9 C1");
  // The four attributes run together: rank 3, percent 1, bottom 1, and 7, the index write_part
  // returns for every differential style.
  EXPECT_EQ(attr(rule, "rank") + attr(rule, "percent") + attr(rule, "bottom") + attr(rule, "dxfId"), "3117");
  EXPECT_EQ(content(find(root, "oddHeader")), "&LLogo&C&&G text");
  const xmlNode* setup = find(root, "pageSetup");
  const char* const expected[][2] = {{"blackAndWhite", "1"}, {"draft", "1"}, {"cellComments", "atEnd"}, {"errors", "NA"}, {"copies", "4"}, {"horizontalDpi", "600"}, {"verticalDpi", "600"}, {"paperWidth", "210mm"}, {"paperHeight", "8.5in"}, {"paperSize", "256"}};
  // The single print quality of 600 has to appear twice, as the horizontal and as the vertical
  // resolution.
  for (const auto& [name, value] : expected) EXPECT_EQ(attr(setup, name), value) << name;
}

TEST(EngineXlsxSheetPart, WritesTheFormulasOfRulesAndLeavesOutWhatNoFileCanSay) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // Puts one rule in a format of its own for each call, so the elements in the part can be matched
  // to the calls by their areas.
  const auto add = [&](const char* where, RuleKind kind, const char* text, const char* formula) {
    auto cf = std::make_shared<ConditionalFormat>();
    cf->areas = {parse_area(where)};
    auto r = std::make_shared<ConditionalRule>();
    r->type = kind;
    r->text = text;
    r->formula1 = formula;
    cf->rules.push_back(r);
    ws.rules().conditional_formats.push_back(cf);
  };
  // The file wants a formula beside the text, built for the first cell of the area. The length
  // counts the three characters of a"b, while the quote is doubled only inside the literal:
  // LEFT(B2,3)="a""b".
  add("B2:B9", RuleKind::BeginsWith, "a\"b", "");
  add("C3", RuleKind::EndsWith, "xyz", "");
  add("D1", RuleKind::NotContainsText, "q", "");
  add("E1", RuleKind::CellValue, "", "");     // no formula
  add("F1", RuleKind::ContainsText, "", "");  // no text
  // The leading equals sign is dropped, and an expression has no operator attribute.
  add("G1", RuleKind::Expression, "", "=G1>0");
  Written w = write_part(wb);
  Doc doc = parse(w.xml);
  ASSERT_TRUE(doc);
  std::vector<std::string> got;
  for (const xmlNode* f : children(xmlDocGetRootElement(doc.get()), "conditionalFormatting"))
    got.push_back(attr(f, "sqref") + " " + attr(find(f, "cfRule"), "operator") + " " + content(find(f, "formula")));
  const std::vector<std::string> expected = {"B2:B9 beginsWith LEFT(B2,3)=\"a\"\"b\"",
                                             "C3 endsWith RIGHT(C3,3)=\"xyz\"",
                                             "D1 notContains ISERROR(SEARCH(\"q\",D1))", "G1 <none> G1>0"};
  EXPECT_EQ(got, expected);
  // A rule that cannot be written does not stop the save: E1 and F1 are missing from the part, and
  // each leaves one warning that names its cell.
  ASSERT_EQ(w.warnings.size(), 2u);
  EXPECT_EQ(w.warnings[0].description, "sheet \"Sheet1\": a conditional format of E1 without a formula is not kept");
  EXPECT_EQ(w.warnings[1].description, "sheet \"Sheet1\": a conditional format of F1 without a text is not kept");
}

TEST(EngineXlsxSheetPart, RefusesWhatTheFormatCannotHoldNamingTheItem) {
  struct Case {
    std::function<void(Worksheet&)> set;
    // This is only the start of the message, since some messages go on after the part that matters
    // here.
    const char* error;
  } cases[] = {
    {[](Worksheet& ws) { ws.set_value(2, 1, CellValue::string(std::string(32768, 'x'))); },
     "The text of cell B3 of sheet 'Sheet1' is 32,768 units long; a file holds at most 32,767"},
    {[](Worksheet& ws) {
       // The setter refuses a formula past the limit; one grows past it when a sheet it names
       // takes a longer name.
       ws.workbook().add_sheet("S");
       // This builds 400 references, "S!A1" each, joined by 399 plus signs: 1,999 units, which the
       // setter accepts. The new sheet name has 31 letters, so each reference grows from 4 to 34
       // units and the formula to 400 * 34 + 399 = 13,999.
       std::string f = "=S!A1";
       for (int i = 0; i < 399; ++i) f += "+S!A1";
       ws.set_formula(0, 1, f);
       ws.workbook().sheet(1).set_name("abcdefghijklmnopqrstuvwxyz01234");
     },
     "The formula of cell B1 of sheet 'Sheet1' is 13,999 units long; a file holds at most 8,192"},
    {[](Worksheet& ws) {
       ws.add_hyperlink(Area::cell(0, 0), "https://x/");
       // The address starts with 10 units, so adding 2,070 gives 2,080, one more than allowed.
       // Changing the field directly goes past the check in the setter.
       ws.hyperlink(0).address += std::string(2070, 'x');  // an address no setter takes
     },
     "The hyperlink address of cell A1 of sheet 'Sheet1' is 2,080 units long; a file holds at most 2,079"},
    // NUL has an escape in a cell's text (an element's), none in an attribute.
    {[](Worksheet& ws) { ws.add_hyperlink(Area::cell(0, 0), "#A1", "", std::string("a\0b", 3)); },
     "The hyperlink's screen tip of cell A1 of sheet 'Sheet1' holds the character U+0000"},
    {[](Worksheet& ws) { ws.set_formula(0, 0, std::string("=\"a\0b\"", 6)); },
     "The formula of cell A1 of sheet 'Sheet1' holds the character U+0000"},
    {[](Worksheet& ws) { ws.add_hyperlink(Area::cell(0, 0), std::string("\0x", 2)); },
     "The hyperlink address of cell A1 of sheet 'Sheet1' holds the character U+0000"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // Setting and writing are caught apart, so a refusal by a setter cannot pass for one by the
    // writer.
    try {
      c.set(wb.sheet(0));
    } catch (const EngineError& e) {
      ADD_FAILURE() << c.error << ": refused by the setter: " << e.what();
      continue;
    }
    EXPECT_EQ(refused(wb).substr(0, std::string(c.error).size()), c.error);
  }
}

// Every sheet-level text, with each hard character: the part is well-formed and holds the text as
// set (the escapes of string types decoded), or the save is refused naming the item.
TEST(EngineXlsxSheetPart, HardCharactersInEveryTextReadBackOrAreRefused) {
  // One place in a sheet that holds free text: how to set it, and where to find it again in the
  // written part.
  struct Member {
    const char* name;
    std::function<void(Worksheet&, const std::string&)> set;
    const char* element;    // where the text is written, and how
    const char* attribute;  // null: the element's text
    bool escaped;           // a string type or an escaped-string attribute: _xHHHH_ escapes
  };
  // The validation texts differ only in the field they fill, so a pointer to member picks it and
  // the rest is shared.
  const auto validation = [](const char* name, std::string DataValidation::*field, const char* attribute) {
    return Member{name,
                  [field](Worksheet& ws, const std::string& t) {
                    auto v = std::make_shared<DataValidation>();
                    (*v).*field = t;
                    v->areas = {parse_area("A1")};
                    ws.rules().validations.push_back(v);
                  },
                  "dataValidation", attribute, true};
  };
  const Member members[] = {
    {"cell text", [](Worksheet& ws, const std::string& t) { ws.set_value(0, 0, CellValue::string(t)); }, "t", nullptr,
     true},
    {"formula result",
     [](Worksheet& ws, const std::string& t) {
       // The result is put in directly and never calculated, so the cell can carry any text,
       // whatever its formula would give.
       ws.load_formula(0, 0, "=\"x\"", nullptr);
       ws.set_cached_value(0, 0, CellValue::string(t));
     },
     "v", nullptr, true},
    {"header", [](Worksheet& ws, const std::string& t) { PageSetup p; p.header = t; ws.set_page_setup(p); },
     "oddHeader", nullptr, true},
    {"first footer",
     [](Worksheet& ws, const std::string& t) { PageSetup p; p.first_footer = t; ws.set_page_setup(p); },
     "firstFooter", nullptr, true},
    {"hyperlink location", [](Worksheet& ws, const std::string& t) { ws.add_hyperlink(Area::cell(0, 0), "#S!A1" + t); },
     "hyperlink", "location", false},
    {"screen tip", [](Worksheet& ws, const std::string& t) { ws.add_hyperlink(Area::cell(0, 0), "#A1", "", t); },
     "hyperlink", "tooltip", true},
    {"link text", [](Worksheet& ws, const std::string& t) { ws.add_hyperlink(Area::cell(0, 0), "#A1", t); },
     "hyperlink", "display", true},
    validation("validation message", &DataValidation::input_message, "prompt"),
    {"filter value",
     [](Worksheet& ws, const std::string& t) {
       ws.set_auto_filter(parse_area("A1:A3"));
       FilterColumn c;
       c.values = {t};
       ws.set_filter_columns({c});
     },
     "filter", "val", true},
    {"comparison value",
     [](Worksheet& ws, const std::string& t) {
       ws.set_auto_filter(parse_area("A1:A3"));
       FilterColumn c;
       c.custom = {FilterCriterion{FilterOperator::Equal, t}};
       ws.set_filter_columns({c});
     },
     "customFilter", "val", true},
    validation("validation error title", &DataValidation::error_title, "errorTitle"),
    validation("validation error message", &DataValidation::error_message, "error"),
    validation("validation input title", &DataValidation::input_title, "promptTitle"),
    {"rule text",
     [](Worksheet& ws, const std::string& t) {
       // This text goes into an attribute and also into the formula built from it; the test reads
       // the attribute.
       auto cf = std::make_shared<ConditionalFormat>();
       cf->areas = {parse_area("A1")};
       auto r = std::make_shared<ConditionalRule>();
       r->type = RuleKind::ContainsText;
       r->text = t;
       cf->rules.push_back(r);
       ws.rules().conditional_formats.push_back(cf);
     },
     "cfRule", "text", false},
  };
  // These are characters that markup gives a meaning, line ends and tabs that attribute reading
  // would turn into spaces, characters XML cannot hold, one beyond four hex digits, and a text
  // that already looks like an escape. NUL needs the counted constructor, as a literal would end
  // at it.
  const std::string hard[] = {"\x01", "\t", "\r", "\n", "a\r\nb", "\"", "'",
                              "<", "&", "]]>", "\xF0\x9F\x98\x80", "\xEF\xBF\xBE",
                              std::string(1, '\0'), "_x0041_", "\xED\xA0\x80"};
  // Both outcomes are counted, so the test cannot pass by refusing everything or by never meeting
  // a refusal.
  size_t read_back = 0, refusals = 0;
  for (const Member& m : members) {
    for (const std::string& h : hard) {
      // The letters keep the hard character away from both ends, so trimming cannot hide or change
      // it.
      const std::string text = "a" + h + "z";
      SCOPED_TRACE(std::string(m.name) + " with " + h);
      Workbook wb;
      try {
        m.set(wb.sheet(0), text);
      } catch (const EngineError&) {
        // A text stopped by the setter never reaches the writer and counts for neither total.
        continue;  // the setter refuses it
      }
      Written w;
      try {
        // Inline strings keep the text of the cell in this part; with shared strings it would be
        // in a table the test does not parse.
        w = write_part(wb, 0, true);
      } catch (const EngineError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("sheet 'Sheet1'"), std::string::npos) << what;
        EXPECT_NE(what.find("holds the character U+"), std::string::npos) << what;
        // Only what XML cannot hold, and in a string type only what has no escape, is refused.
        const bool plain = h.find_first_of(std::string("\x01\0\xEF\xED", 4)) == std::string::npos;
        // Plain means that none of the four lead bytes listed above occurs. A tab, a quote or a
        // character of four bytes is therefore never a reason to refuse.
        EXPECT_FALSE(plain) << what;
        // Where escapes exist, a control character such as U+0001 has to be written as one. What
        // remains to refuse is a lone surrogate anywhere, and NUL in an attribute.
        if (m.escaped) {
          // NUL only in an attribute: elements' texts escape it.
          EXPECT_TRUE((h[0] == '\0' && m.attribute) || h[0] == '\xED') << what;
        }
        ++refusals;
        continue;
      }
      Doc doc = parse(w.xml);
      ASSERT_TRUE(doc);
      const xmlNode* n = find(xmlDocGetRootElement(doc.get()), m.element);
      ASSERT_TRUE(n);
      std::string got = m.attribute ? attr(n, m.attribute) : content(n);
      // A link's location is of the escaped kind too, though its address refuses what XML cannot hold.
      const bool location = m.attribute && std::string(m.attribute) == "location";
      if (m.escaped || location) {
        // The string types' escapes, decoded as readers decode them.
        std::string decoded;
        // An escape is seven characters long, and the length test keeps got[i + 6] inside the
        // text. A literal _x0041_ must be written as _x005F_x0041_: the first seven characters
        // give the underscore, and the following x0041_ is copied as it stands.
        for (size_t i = 0; i < got.size(); ++i) {
          if (got.compare(i, 2, "_x") == 0 && i + 7 <= got.size() && got[i + 6] == '_') {
            const unsigned code = unsigned(std::stoul(got.substr(i + 2, 4), nullptr, 16));
            if (code < 0x80)
              decoded += char(code);
            else
              decoded += "\xEF\xBF\xBE";  // the one such character of the table past ASCII
            // Six here and one from the loop step over the whole escape.
            i += 6;
            continue;
          }
          decoded += got[i];
        }
        got = decoded;
      }
      // The location was set as "#S!A1" plus the text, and the # is not part of what is stored.
      const std::string expected = std::string(location ? "S!A1" : "") + text;
      EXPECT_EQ(got, expected);
      ++read_back;
    }
  }
  // There are 14 members and 15 hard texts, 210 pairs in all; those a setter refuses are in
  // neither count, so the bounds are set well below that.
  EXPECT_GT(read_back, 100u);
  EXPECT_GT(refusals, 25u);
}

}  // namespace
