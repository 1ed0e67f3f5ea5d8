// The survey of the attributes the reader keeps (engine/xlsx/attribute_survey.h), walked over
// packages that set them: every attribute the survey keeps is in a package below and comes back
// from a save as it was, and every attribute it warns of is named by a load warning.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine_packages.h"

using namespace engine;
using engine::files::xlsx::kCommentsSurvey;
using engine::files::xlsx::kSheetSurvey;
using engine::files::xlsx::kWorkbookSurvey;
using engine::files::xlsx::survey_lists;
using engine::files::xlsx::SurveyedElement;
using engine_test::MemorySink;

namespace {

// A workbook of two sheets whose first has values in grouped rows, a bold cell and a link with every
// attribute of one.
std::string base_package() {
  Workbook wb;
  wb.add_sheet();
  Worksheet& ws = wb.sheet(0);
  for (int32_t r = 0; r < 3; ++r) ws.set_value(r, 0, CellValue::integer(r + 1));
  ws.group_rows(1, 2);  // the outline's levels are the rows'
  Style bold = wb.create_style();
  bold.font.bold = true;
  ws.set_style(0, 0, bold);  // a cell format for a column's style
  ws.add_hyperlink(Area::cell(0, 1), "https://example.com/#place", "shown", "tip");
  ws.add_comment(1, 1, "a note", "Ann");
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

// The parts a case replaces: the sheet part's elements before its cell data, right after them and
// at its end, and the workbook part's settings and names (the empty ones keep what the engine
// wrote; `hidden_first` hides the first sheet).
struct Case {
  std::string sheet_head, sheet_tail;
  std::string file_sharing, book_properties, book_views, calc, recovery;
  std::string sheet_end, names;
  bool hidden_first = false;
  std::string rows;     // the cell data, when not the engine's
  std::string comment;  // attributes added to the note's
};

const std::string kSheetOpen = "<worksheet";
const char* const kComments = "xl/comments1.xml";

std::string with_case(const Case& c) {
  std::string xlsx = engine_test::edit_part(base_package(), "xl/worksheets/sheet1.xml", [&](std::string part) {
    const size_t open = part.find('>', part.find(kSheetOpen)) + 1, data = part.find("<sheetData");
    part.replace(open, data - open, c.sheet_head + "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    if (c.sheet_head.find("<sheetViews>") != std::string::npos) {
      const size_t views = part.find("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
      part.erase(views, std::string("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>").size());
    }
    if (!c.rows.empty()) part = std::regex_replace(part, std::regex("<sheetData>.*</sheetData>"), c.rows);
    const size_t end = part.find("</sheetData>") + 12;
    part.insert(end, c.sheet_tail);
    if (!c.sheet_end.empty()) part = std::regex_replace(part, std::regex("<(printOptions|pageMargins|pageSetup)[^>]*/>"), "");
    part.insert(part.rfind("</worksheet>"), c.sheet_end);
    return part + " ";
  });
  if (!c.comment.empty())
    xlsx = engine_test::edit_part(xlsx, kComments, [&](std::string part) {
      return engine_test::replace(part, "<comment ", "<comment " + c.comment + " ") + " ";
    });
  // A differential format for the conditional formats.
  xlsx = engine_test::edit_part(xlsx, "xl/styles.xml", [](std::string part) {
    return std::regex_replace(part, std::regex("<dxfs[^>]*/>"),
                              "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>") +
           " ";
  });
  return engine_test::edit_part(xlsx, "xl/workbook.xml", [&](std::string part) {
    const auto swap = [&](const std::string& pattern, const std::string& by) {
      if (!by.empty()) part = std::regex_replace(part, std::regex(pattern), by, std::regex_constants::format_first_only);
    };
    swap("<workbookPr[^>]*/>", c.file_sharing + c.book_properties);
    swap("<bookViews>.*</bookViews>", c.book_views);
    swap("<calcPr[^>]*/>", c.calc + c.recovery);
    if (!c.names.empty()) part = engine_test::replace(part, "</sheets>", "</sheets>" + c.names);
    if (c.hidden_first) part = engine_test::replace(part, "<sheet name=\"Sheet1\"", "<sheet name=\"Sheet1\" state=\"hidden\"");
    return part + " ";
  });
}

// The attributes of the first `element` of `part` (by their local names).
std::map<std::string, std::string> attributes_of(const std::string& part, const std::string& element) {
  std::map<std::string, std::string> out;
  std::smatch tag;
  if (!std::regex_search(part, tag, std::regex("<" + element + "(\\s[^>]*?)?/?>"))) return out;
  const std::string inside = tag[1];
  const std::regex attr("(?:[A-Za-z0-9]+:)?([A-Za-z0-9]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(inside.begin(), inside.end(), attr); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

// A conditional format of A1:A3 by one rule (its attributes after the type, then its children).
std::string conditional(const std::string& rule) {
  return "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"" + rule + "</cfRule></conditionalFormatting>";
}

const std::string kFilter = "<autoFilter ref=\"A1:A3\"><filterColumn colId=\"0\"><filters><filter val=\"1\"/></filters></filterColumn></autoFilter>";

// Every attribute the survey keeps, each as the writer writes it (flags at the value that is not
// their default).
const Case kCases[] = {
  {"<sheetPr codeName=\"Blatt\" transitionEvaluation=\"1\" transitionEntry=\"1\" filterMode=\"1\">"
   "<tabColor rgb=\"FF00B050\"/><outlinePr summaryBelow=\"0\" summaryRight=\"0\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
   "<sheetViews><sheetView showFormulas=\"1\" showGridLines=\"0\" showRowColHeaders=\"0\" showZeros=\"0\" rightToLeft=\"1\" "
   "showRuler=\"0\" showOutlineSymbols=\"0\" tabSelected=\"1\" topLeftCell=\"B2\" zoomScale=\"85\" zoomScaleNormal=\"85\" "
   "workbookViewId=\"0\"><pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" state=\"frozenSplit\"/>"
   "<selection pane=\"bottomRight\" activeCell=\"D4\" sqref=\"D4:E5\"/></sheetView></sheetViews>"
   "<sheetFormatPr defaultColWidth=\"12.5\" defaultRowHeight=\"20\" customHeight=\"1\" zeroHeight=\"1\" "
   "outlineLevelRow=\"1\" outlineLevelCol=\"1\"/><cols><col min=\"3\" max=\"3\" width=\"9.140625\" style=\"1\" hidden=\"1\" customWidth=\"1\" "
   "outlineLevel=\"1\" collapsed=\"1\"/></cols>",
   "<sheetProtection password=\"CBEB\" algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" "
   "spinCount=\"100000\" sheet=\"1\" objects=\"1\" scenarios=\"1\" formatCells=\"0\" formatColumns=\"0\" formatRows=\"0\" "
   "insertColumns=\"0\" insertRows=\"0\" insertHyperlinks=\"0\" deleteColumns=\"0\" deleteRows=\"0\" selectLockedCells=\"1\" "
   "sort=\"0\" autoFilter=\"0\" pivotTables=\"0\" selectUnlockedCells=\"1\"/>" +
     kFilter + "<mergeCells count=\"1\"><mergeCell ref=\"B2:C3\"/></mergeCells>" +
     conditional("cellIs\" dxfId=\"0\" priority=\"1\" stopIfTrue=\"1\" operator=\"greaterThan\"><formula>1</formula>") +
     "<dataValidations count=\"1\"><dataValidation type=\"whole\" errorStyle=\"warning\" operator=\"notBetween\" "
     "allowBlank=\"1\" showDropDown=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\" errorTitle=\"Bad\" "
     "error=\"Too big\" promptTitle=\"Enter\" prompt=\"A number\" sqref=\"A1:A3\"><formula1>1</formula1>"
     "<formula2>9</formula2></dataValidation></dataValidations>",
   "<fileSharing readOnlyRecommended=\"1\" userName=\"Ann &amp; Bo\" reservationPassword=\"CBEB\" algorithmName=\"SHA-512\" "
   "hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" spinCount=\"100000\"/>",
   "<workbookPr date1904=\"1\" refreshAllConnections=\"1\" showObjects=\"placeholders\" updateLinks=\"never\" filterPrivacy=\"1\" "
   "hidePivotFieldList=\"1\" autoCompressPictures=\"0\" checkCompatibility=\"1\" defaultThemeVersion=\"124226\"/>",
   "<bookViews><workbookView visibility=\"hidden\" minimized=\"1\" showHorizontalScroll=\"0\" showVerticalScroll=\"0\" "
   "showSheetTabs=\"0\" xWindow=\"100\" yWindow=\"200\" windowWidth=\"10000\" windowHeight=\"8000\" tabRatio=\"500\" "
   "firstSheet=\"1\" activeTab=\"1\"/></bookViews>",
   "<calcPr calcId=\"191029\" calcMode=\"manual\" fullCalcOnLoad=\"1\" iterate=\"1\" iterateCount=\"50\" iterateDelta=\"0.01\" "
   "fullPrecision=\"0\" calcOnSave=\"0\" concurrentCalc=\"0\" concurrentManualCount=\"4\" forceFullCalc=\"1\"/>",
   "<fileRecoveryPr autoRecover=\"0\" crashSave=\"1\" dataExtractLoad=\"1\" repairLoad=\"1\"/>",
   "<printOptions horizontalCentered=\"1\" verticalCentered=\"1\" headings=\"1\" gridLines=\"1\"/>"
   "<pageMargins left=\"0.5\" right=\"0.6\" top=\"0.7\" bottom=\"0.8\" header=\"0.2\" footer=\"0.25\"/>"
   "<pageSetup paperSize=\"9\" paperHeight=\"297mm\" paperWidth=\"210mm\" firstPageNumber=\"3\" fitToWidth=\"2\" "
   "fitToHeight=\"3\" pageOrder=\"overThenDown\" orientation=\"landscape\" blackAndWhite=\"1\" draft=\"1\" "
   "cellComments=\"atEnd\" useFirstPageNumber=\"1\" errors=\"dash\" horizontalDpi=\"300\" verticalDpi=\"300\" copies=\"2\"/>"
   "<headerFooter differentOddEven=\"1\" differentFirst=\"1\" scaleWithDoc=\"0\" alignWithMargins=\"0\"/>",
   "", false,
   "<sheetData><row r=\"1\" s=\"1\" customFormat=\"1\" ht=\"20\" customHeight=\"1\" hidden=\"1\" outlineLevel=\"1\" "
   "collapsed=\"1\"><c r=\"A1\" s=\"1\" t=\"b\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>"},
  // The view of the other kind, split and not frozen; the first sheet hidden, a name of the second.
  {"<sheetPr><tabColor theme=\"5\" tint=\"-0.25\"/></sheetPr><sheetViews><sheetView view=\"pageLayout\" workbookViewId=\"0\"><pane xSplit=\"1200\" ySplit=\"900\" topLeftCell=\"C3\" "
   "activePane=\"topRight\" state=\"split\"/><selection pane=\"topRight\" activeCell=\"C1\" sqref=\"C1\"/></sheetView></sheetViews>",
   "", "", "", "<bookViews><workbookView activeTab=\"1\"/></bookViews>", "", "", "<pageSetup scale=\"80\" orientation=\"portrait\"/>",
   "<definedNames><definedName name=\"Rate\" localSheetId=\"1\" hidden=\"1\" comment=\"the rate\">Sheet2!$A$1</definedName>"
   "</definedNames>",
   true},
  // A tab coloured from the palette.
  {"<sheetPr><tabColor indexed=\"10\"/></sheetPr>"},
  // The rules of the other kinds, each with its own attributes.
  // An auto-filter of each kind of criterion, sorted, and a sort state of the part by columns.
  {"",
   "<autoFilter ref=\"A1:C3\"><filterColumn colId=\"0\" hiddenButton=\"1\"><filters blank=\"1\"><filter val=\"1\"/>"
   "<dateGroupItem year=\"2024\" month=\"3\" day=\"5\" hour=\"13\" minute=\"4\" second=\"59\" "
   "dateTimeGrouping=\"second\"/></filters></filterColumn>"
   "<filterColumn colId=\"1\"><top10 top=\"0\" percent=\"1\" val=\"10\"/></filterColumn><filterColumn colId=\"2\">"
   "<customFilters and=\"1\"><customFilter operator=\"greaterThan\" val=\"1\"/><customFilter operator=\"lessThan\" "
   "val=\"9\"/></customFilters></filterColumn><sortState caseSensitive=\"1\" ref=\"A2:C3\"><sortCondition "
   "descending=\"1\" ref=\"A2:A3\" customList=\"a,b\"/></sortState></autoFilter>"},
  {"",
   "<autoFilter ref=\"A1:A3\"><filterColumn colId=\"0\"><dynamicFilter type=\"today\"/></filterColumn></autoFilter>"
   "<sortState columnSort=\"1\" ref=\"A1:C2\"><sortCondition ref=\"A1:C1\"/></sortState>"},
  {"", conditional("aboveAverage\" dxfId=\"0\" priority=\"2\" aboveAverage=\"0\" equalAverage=\"1\" stdDev=\"2\">")},
  {"", conditional("top10\" dxfId=\"0\" priority=\"1\" percent=\"1\" bottom=\"1\" rank=\"5\">")},
  {"", conditional("containsText\" dxfId=\"0\" priority=\"1\" operator=\"containsText\" text=\"ab\">"
                   "<formula>NOT(ISERROR(SEARCH(\"ab\",A1)))</formula>")},
  {"", conditional("timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"yesterday\"><formula>FLOOR(A1,1)=TODAY()-1</formula>")},
};

template <size_t N>
void walk_kept(const SurveyedElement (&survey)[N], const char* part, std::set<std::string>& covered) {
  for (const Case& c : kCases) {
    const std::string source = with_case(c);
    std::vector<FileWarning> warnings;
    LoadOptions options;
    options.warnings = &warnings;
    auto wb = open_workbook_from_memory(source, options);
    for (const FileWarning& w : warnings) ADD_FAILURE() << w.description;
    MemorySink saved;
    save_workbook(*wb, saved);
    const std::string before = engine_test::package_parts(source)[part], after = engine_test::package_parts(saved.bytes)[part];
    for (const SurveyedElement& e : survey) {
      const std::string element(e.element);
      const auto given = attributes_of(before, element), back = attributes_of(after, element);
      for (const auto& [name, value] : given) {
        if (!survey_lists(e.kept, name)) continue;
        covered.insert(element + "/" + name);
        auto it = back.find(name);
        if (it == back.end())
          ADD_FAILURE() << element << "/@" << name << " is lost";
        else if (name != "id")  // a relationship's id is the writer's own
          EXPECT_EQ(it->second, value) << element << "/@" << name;
      }
    }
  }
}

}  // namespace

TEST(EngineAttributeSurvey, EveryKeptAttributeComesBackFromASave) {
  std::set<std::string> covered;
  walk_kept(kSheetSurvey, "xl/worksheets/sheet1.xml", covered);
  walk_kept(kWorkbookSurvey, "xl/workbook.xml", covered);
  walk_kept(kCommentsSurvey, kComments, covered);
  // The packages set every attribute the survey keeps.
  const auto all_covered = [&](const auto& survey) {
    for (const SurveyedElement& e : survey)
      engine::files::xlsx::survey_entries(e.kept, [&](std::string_view name, std::string_view) {
        EXPECT_TRUE(covered.count(std::string(e.element) + "/" + std::string(name)))
          << e.element << "/@" << name << " is set by no package of the walk";
      });
  };
  all_covered(kSheetSurvey);
  all_covered(kWorkbookSurvey);
  all_covered(kCommentsSurvey);
}

TEST(EngineAttributeSurvey, EveryWarnedAttributeIsNamedOnLoad) {
  // Each element with every attribute its entry warns of, away from its default ("1", or "0" for
  // those whose default is on).
  const auto with_warned = [](const SurveyedElement& e, const std::string& rest) {
    std::string tag = "<" + std::string(e.element);
    engine::files::xlsx::survey_entries(e.warned, [&](std::string_view name, std::string_view fallback) {
      tag += " " + std::string(name) + (fallback == "1" ? "=\"0\"" : "=\"1\"");
    });
    return tag + rest;
  };
  const auto entry = [](const auto& survey, const char* name) -> const SurveyedElement& {
    for (const SurveyedElement& e : survey)
      if (e.element == name) return e;
    throw std::logic_error(name);
  };
  Case c{with_warned(entry(kSheetSurvey, "sheetPr"), ">") + with_warned(entry(kSheetSurvey, "tabColor"), "/>") +
           with_warned(entry(kSheetSurvey, "outlinePr"), "/>") +
           with_warned(entry(kSheetSurvey, "pageSetUpPr"), "/>") + "</sheetPr><sheetViews>" +
           with_warned(entry(kSheetSurvey, "sheetView"), " workbookViewId=\"0\">") +
           with_warned(entry(kSheetSurvey, "selection"), " activeCell=\"A1\" sqref=\"A1\"/>") + "</sheetView></sheetViews>" +
           with_warned(entry(kSheetSurvey, "sheetFormatPr"), " defaultRowHeight=\"15\"/>") + "<cols>" +
           with_warned(entry(kSheetSurvey, "col"), " min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\"/>") + "</cols>",
         "<autoFilter ref=\"A1:C3\">" + with_warned(entry(kSheetSurvey, "filterColumn"), " colId=\"0\">") +
           with_warned(entry(kSheetSurvey, "filters"), "><filter val=\"1\"/></filters></filterColumn>") +
           "<filterColumn colId=\"1\">" + with_warned(entry(kSheetSurvey, "top10"), " val=\"5\"/></filterColumn>") +
           "<filterColumn colId=\"2\">" +
           with_warned(entry(kSheetSurvey, "dynamicFilter"), " type=\"aboveAverage\"/></filterColumn>") +
           with_warned(entry(kSheetSurvey, "sortState"), " ref=\"A2:C3\">") +
           with_warned(entry(kSheetSurvey, "sortCondition"), " ref=\"A2:A3\"/></sortState></autoFilter>") +
           with_warned(entry(kSheetSurvey, "conditionalFormatting"),
                       " sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
                       "<formula>TRUE</formula></cfRule></conditionalFormatting>") +
           with_warned(entry(kSheetSurvey, "dataValidations"), ">") +
           with_warned(entry(kSheetSurvey, "dataValidation"),
                       " type=\"whole\" sqref=\"A1\"><formula1>1</formula1>"
                       "</dataValidation></dataValidations>"),
         "",
         with_warned(entry(kWorkbookSurvey, "workbookPr"), "/>"),
         "<bookViews>" + with_warned(entry(kWorkbookSurvey, "workbookView"), "/>") + "</bookViews>",
         with_warned(entry(kWorkbookSurvey, "calcPr"), " calcId=\"191029\"/>"),
         "",
         with_warned(entry(kSheetSurvey, "printOptions"), "/>") + with_warned(entry(kSheetSurvey, "pageSetup"), "/>"),
         "<definedNames>" + with_warned(entry(kWorkbookSurvey, "definedName"), " name=\"Rate\">Sheet1!$A$1</definedName>") +
           "</definedNames>",
         false,
         "<sheetData>" + with_warned(entry(kSheetSurvey, "row"), " r=\"1\">") +
           with_warned(entry(kSheetSurvey, "c"), " r=\"A1\"><v>1</v></c>") +
           "<c r=\"B1\" cm=\"1\"><f t=\"array\" ref=\"B1\">A1</f>"
           "<v>1</v></c></row></sheetData>",
         with_warned(entry(kCommentsSurvey, "comment"), "").substr(9)};
  const std::string source = with_case(c);
  std::vector<FileWarning> warnings;
  LoadOptions options;
  options.warnings = &warnings;
  open_workbook_from_memory(source, options);
  std::string said;
  for (const FileWarning& w : warnings) said += w.description + "\n";
  size_t named = 0;
  const auto expect_named = [&](const auto& survey) {
    for (const SurveyedElement& e : survey)
      engine::files::xlsx::survey_entries(e.warned, [&](std::string_view name, std::string_view) {
        const std::string item = "attribute " + std::string(name) + " of " + std::string(e.element) + " (";
        EXPECT_NE(said.find(item), std::string::npos) << item << " is not named in:\n"
                                                      << said;
        ++named;
      });
  };
  expect_named(kSheetSurvey);
  expect_named(kWorkbookSurvey);
  expect_named(kCommentsSurvey);
  EXPECT_EQ(warnings.size(), named) << said;
  // At their defaults (in either form of a flag), they lose nothing and are not named.
  std::vector<FileWarning> quiet;
  options.warnings = &quiet;
  Case defaults{
    "<sheetViews><sheetView defaultGridColor=\"true\" colorId=\"64\" windowProtection=\"0\" workbookViewId=\"0\">"
    "<selection activeCellId=\"0\" activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews>",
    "", "", "", "", "<calcPr calcId=\"191029\" refMode=\"A1\" calcCompleted=\"1\"/>", ""};
  open_workbook_from_memory(with_case(defaults), options);
  for (const FileWarning& w : quiet) ADD_FAILURE() << w.description;
  EXPECT_NE(said.find("sheet \"Sheet1\": the attribute syncRef of sheetPr (an attribute without a model) is not kept"),
            std::string::npos)
    << said;
  EXPECT_NE(said.find("the workbook part: the attribute refMode of calcPr (an attribute without a model) is not kept"),
            std::string::npos)
    << said;
}
