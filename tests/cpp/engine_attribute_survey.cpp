// The survey of the attributes the reader keeps (engine/xlsx/attribute_survey.h), walked over
// packages that set them: every attribute the survey keeps is in a package below and comes back
// from a save as it was, and every attribute it warns of is named by a load warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/rule_bindings.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine_packages.h"
#include "support/xml_tree.h"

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
  // Rows 2 and 3 get outline level 1. Cases that keep these rows must state outlineLevelRow as 1
  // or leave it out; WhatNoDeclarationTakesIsNamedOncePerKind states 2 and expects a warning that
  // 1 is read.
  ws.group_rows(1, 2);  // the outline's levels are the rows'
  Style bold = wb.create_style();
  bold.font.bold = true;
  // The bold cell brings a cell format besides the default one, so that style="1" of a column and
  // s="1" of a row or cell in the cases below have a format to point to.
  ws.set_style(0, 0, bold);  // a cell format for a column's style
  ws.add_hyperlink(Area::cell(0, 1), "https://example.com/#place", "shown", "tip");
  // The note is what gives the package its comments part, which the tests reach under the name in
  // kComments. Without it the walk over kCommentsSurvey would have nothing to compare.
  ws.add_comment(1, 1, "a note", "Ann");
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

// The parts a case replaces: the sheet part's elements before its cell data, right after them and
// at its end, and the workbook part's settings and names (the empty ones keep what the engine
// wrote; `hidden_first` hides the first sheet).
struct Case {
  // The cases below fill these fields by position, with "" for a part left alone. A new field
  // therefore goes at the end: one put between the strings would move the later texts of each case
  // into the wrong part, and the compiler would not object as long as the types still match.
  std::string sheet_head, sheet_tail;
  std::string file_sharing, book_properties, book_views, calc, recovery;
  std::string sheet_end, names;
  bool hidden_first = false;
  std::string rows;     // the cell data, when not the engine's
  std::string comment;  // attributes added to the note's
};

const std::string kSheetOpen = "<worksheet";
const char* const kComments = "xl/comments1.xml";

// Builds the package of a case by editing the text of the saved base package, part by part: the
// sheet, the note, the styles and last the workbook part. The pieces go in as they are written in
// the case, so a case has to give whole elements that fit together at the place its field stands
// for.
std::string with_case(const Case& c) {
  std::string xlsx = engine_test::edit_part(base_package(), "xl/worksheets/sheet1.xml", [&](std::string part) {
    // From just behind the ">" of the worksheet's start tag to the start of the cell data, the
    // engine's own elements are thrown away and the case's head takes their place. What the engine
    // wrote there, such as its views and column widths, is gone even when the head is empty.
    const size_t open = part.find('>', part.find(kSheetOpen)) + 1, data = part.find("<sheetData");
    // A plain view is always put behind the head, and taken out again below when the head brings a
    // sheetViews element of its own. A sheet part holds at most one such element, so both must not
    // stay. The text erased has to match the text inserted here to the letter, or the search for
    // it finds nothing.
    part.replace(open, data - open, c.sheet_head + "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    if (c.sheet_head.find("<sheetViews>") != std::string::npos) {
      const size_t views = part.find("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
      part.erase(views, std::string("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>").size());
    }
    // This replacement comes before the search for the end of the cell data, because the tail has
    // to follow the rows of the case and not those of the engine. The new rows need a written-out
    // closing tag too: a self-closed sheetData would leave the next search without a match.
    if (!c.rows.empty()) part = engine_test::replace_element(part, "sheetData", c.rows);
    // The closing tag is 12 characters long, so this is the position right behind it, where the
    // filter, the merges, the conditional formats and the validations of a case go.
    const size_t end = part.find("</sheetData>") + 12;
    part.insert(end, c.sheet_tail);
    // The three print elements the engine wrote are removed as soon as a case has an end of its
    // own, whichever of them it gives. Otherwise a case with its own pageSetup would leave two of
    // them in the part.
    if (!c.sheet_end.empty())
      for (const char* element : {"printOptions", "pageMargins", "pageSetup"}) part = engine_test::replace_element(part, element, "");
    part.insert(part.rfind("</worksheet>"), c.sheet_end);
    // White space behind the root element is allowed in XML, so the added blank changes the bytes
    // of the part and not its meaning.
    return part + " ";
  });
  if (!c.comment.empty())
    xlsx = engine_test::edit_part(xlsx, kComments, [&](std::string part) {
      // The blank in the search text keeps it from matching the root element "<comments". The
      // attributes of the case go before those the engine wrote, which stay.
      return engine_test::replace(part, "<comment ", "<comment " + c.comment + " ") + " ";
    });
  // A differential format for the conditional formats.
  xlsx = engine_test::edit_part(xlsx, "xl/styles.xml", [](std::string part) {
    // The list is replaced by one with a single bold format, so that dxfId="0" in the rules of the
    // cases points to a format that exists. with_styles overwrites the whole part afterwards and
    // has to bring its own.
    return engine_test::replace_element(part, "dxfs", "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>") + " ";
  });
  return engine_test::edit_part(xlsx, "xl/workbook.xml", [&](std::string part) {
    // Replaces an element of the workbook part unless the case left the text empty. Two fields
    // share the place of workbookPr and two that of calcPr, so giving just one of such a pair
    // still drops the engine's element: the last of kCases states a fileVersion alone, and its
    // package has no workbookPr at all.
    const auto swap = [&](const std::string& element, const std::string& by) {
      if (!by.empty()) part = engine_test::replace_element(part, element, by);
    };
    swap("workbookPr", c.file_sharing + c.book_properties);
    swap("bookViews", c.book_views);
    swap("calcPr", c.calc + c.recovery);
    // In a workbook part the defined names follow the list of sheets, which is why they are
    // inserted right behind its closing tag.
    if (!c.names.empty()) part = engine_test::replace(part, "</sheets>", "</sheets>" + c.names);
    if (c.hidden_first) part = engine_test::replace(part, "<sheet name=\"Sheet1\"", "<sheet name=\"Sheet1\" state=\"hidden\"");
    return part + " ";
  });
}

// The attributes of the first `element` of `part` (by their local names).
std::map<std::string, std::string> attributes_of(const std::string& part, const std::string& element) {
  // Scans the start tag as text instead of parsing it, so the values come out as they are written,
  // with entities such as &amp; left alone. For <row r="1" x14ac:dyDescent="0.25"> the result is r
  // = 1 and dyDescent = 0.25. An element that is not there gives an empty map, which the callers
  // see as lost attributes.
  std::map<std::string, std::string> out;
  const engine_test::ElementSpan e = engine_test::element_span(part, element);
  if (e.begin == std::string::npos) return out;
  const std::string tag = part.substr(e.begin, e.tag_end - e.begin);
  for (size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq)) {
    // The name starts behind the last blank or colon before the "=", which cuts off a namespace
    // prefix. The search goes on behind the closing quote, so an "=" inside a value is not taken
    // for a new attribute. Values have to be in double quotes; a single-quoted one is not found.
    const size_t name = tag.find_last_of(" \t\r\n:", eq) + 1, value = eq + 2, end = tag.find('"', value);
    if (end == std::string::npos) break;
    out[tag.substr(name, eq - name)] = tag.substr(value, end - value);
    eq = end + 1;
  }
  return out;
}

// A conditional format of A1:A3 by one rule (its attributes after the type, then its children).
std::string conditional(const std::string& rule) {
  // The text passed in starts inside the value of type and closes that quote and the start tag
  // itself. "top10\" dxfId=\"0\" priority=\"1\" rank=\"5\">" becomes a cfRule of type top10 with
  // three more attributes and no children; what is added behind it is just the closing tags.
  return "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"" + rule + "</cfRule></conditionalFormatting>";
}

// The first case needs this filter beside its filterMode="1": a filter mode without an auto-filter
// that filters is named by a warning, and resaved turns a warning into a failure.
const std::string kFilter = "<autoFilter ref=\"A1:A3\"><filterColumn colId=\"0\"><filters><filter val=\"1\"/></filters></filterColumn></autoFilter>";

// Every attribute the survey keeps, each as the writer writes it (flags at the value that is not
// their default).
const Case kCases[] = {
  {"<sheetPr codeName=\"Blatt\" transitionEvaluation=\"1\" transitionEntry=\"1\" filterMode=\"1\">"
   "<tabColor rgb=\"FF00B050\"/><outlinePr summaryBelow=\"0\" summaryRight=\"0\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
   "<sheetViews><sheetView showFormulas=\"1\" showGridLines=\"0\" showRowColHeaders=\"0\" showZeros=\"0\" rightToLeft=\"1\" "
   "showRuler=\"0\" showOutlineSymbols=\"0\" tabSelected=\"1\" topLeftCell=\"B2\" zoomScale=\"85\" zoomScaleNormal=\"85\" "
   "zoomScalePageLayoutView=\"70\" zoomScaleSheetLayoutView=\"60\" "
   "workbookViewId=\"0\"><pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" state=\"frozenSplit\"/>"
   "<selection pane=\"bottomRight\" activeCell=\"F7\" activeCellId=\"1\" sqref=\"D4:E5 F7\"/></sheetView></sheetViews>"
   "<sheetFormatPr baseColWidth=\"10\" defaultColWidth=\"12.5\" defaultRowHeight=\"20\" customHeight=\"1\" zeroHeight=\"1\" "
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
   "<fileVersion appName=\"xl\" lastEdited=\"7\" lowestEdited=\"6\" rupBuild=\"27328\" "
   "codeName=\"{00000000-0001-0002-0003-000000000004}\"/><fileSharing readOnlyRecommended=\"1\" userName=\"Ann &amp; Bo\" reservationPassword=\"CBEB\" algorithmName=\"SHA-512\" "
   "hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" spinCount=\"100000\"/>",
   "<workbookPr date1904=\"1\" refreshAllConnections=\"1\" showObjects=\"placeholders\" updateLinks=\"never\" filterPrivacy=\"1\" "
   "hidePivotFieldList=\"1\" autoCompressPictures=\"0\" checkCompatibility=\"1\" defaultThemeVersion=\"153222\"/>"
   "<workbookProtection workbookPassword=\"CC4B\" workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"aGFzaA==\" "
   "workbookSaltValue=\"c2FsdA==\" workbookSpinCount=\"1000\" lockStructure=\"1\" lockWindows=\"1\"/>",
   "<bookViews><workbookView visibility=\"hidden\" minimized=\"1\" showHorizontalScroll=\"0\" showVerticalScroll=\"0\" "
   "showSheetTabs=\"0\" xWindow=\"100\" yWindow=\"200\" windowWidth=\"10000\" windowHeight=\"8000\" tabRatio=\"500\" "
   "firstSheet=\"1\" activeTab=\"1\"/></bookViews>",
   "<calcPr calcId=\"191029\" calcMode=\"manual\" fullCalcOnLoad=\"1\" iterate=\"1\" iterateCount=\"50\" iterateDelta=\"0.01\" "
   "fullPrecision=\"0\" calcOnSave=\"0\" concurrentCalc=\"0\" concurrentManualCount=\"4\" forceFullCalc=\"1\"/>"
   "<oleSize ref=\"A1:C5\"/><smartTagPr embed=\"1\" show=\"noIndicator\"/><webPublishing css=\"0\" thicket=\"0\" "
   "longFileNames=\"0\" vml=\"1\" allowPng=\"1\" targetScreenSize=\"1024x768\" dpi=\"120\" codePage=\"1252\" "
   "characterSet=\"utf-8\"/>",
   "<fileRecoveryPr autoRecover=\"0\" crashSave=\"1\" dataExtractLoad=\"1\" repairLoad=\"1\"/>",
   "<printOptions horizontalCentered=\"1\" verticalCentered=\"1\" headings=\"1\" gridLines=\"1\"/>"
   "<pageMargins left=\"0.5\" right=\"0.6\" top=\"0.7\" bottom=\"0.8\" header=\"0.2\" footer=\"0.25\"/>"
   "<pageSetup paperSize=\"9\" paperHeight=\"297mm\" paperWidth=\"210mm\" firstPageNumber=\"3\" fitToWidth=\"2\" "
   "fitToHeight=\"3\" pageOrder=\"overThenDown\" orientation=\"landscape\" blackAndWhite=\"1\" draft=\"1\" "
   "cellComments=\"atEnd\" useFirstPageNumber=\"1\" errors=\"dash\" horizontalDpi=\"300\" verticalDpi=\"300\" copies=\"2\"/>"
   "<headerFooter differentOddEven=\"1\" differentFirst=\"1\" scaleWithDoc=\"0\" alignWithMargins=\"0\"/>"
   "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"3\" min=\"1\" max=\"16383\" man=\"1\"/></rowBreaks>"
   "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"2\" min=\"1\" max=\"1048575\" man=\"1\"/></colBreaks>",
   "", false,
   "<sheetData><row r=\"1\" spans=\"1:1\" s=\"1\" customFormat=\"1\" ht=\"20\" customHeight=\"1\" hidden=\"1\" outlineLevel=\"1\" "
   "collapsed=\"1\"><c r=\"A1\" s=\"1\" t=\"b\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\">"
   "<f ca=\"1\">A2*2</f><v>4</v></c></row></sheetData>"},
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
  // An array formula.
  {"", "", "", "", "", "", "", "", "", false,
   "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">B1:B2*2</f><v>1</v></c></row><row r=\"2\">"
   "<c r=\"A2\"><v>2</v></c></row></sheetData>"},
  {"", conditional("timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"yesterday\"><formula>FLOOR(A1,1)=TODAY()-1</formula>")},
  // Empty texts where their type (xsd:string) allows them.
  {"<sheetPr codeName=\"\"/>", "", "<fileVersion appName=\"\" lastEdited=\"\" lowestEdited=\"\"/>"},
};

// A package opened (each warning a failure) and saved.
std::string resaved(const std::string& source) {
  // The reader writes into this list through the pointer in the options, so the list has to live
  // until the package is open. ADD_FAILURE does not end the function: the package is saved even
  // after a warning, and the caller can still report which attribute was lost.
  std::vector<FileWarning> warnings;
  LoadOptions options;
  options.warnings = &warnings;
  auto wb = open_workbook_from_memory(source, options);
  for (const FileWarning& w : warnings) ADD_FAILURE() << w.description;
  MemorySink saved;
  save_workbook(*wb, saved);
  return saved.bytes;
}

// A package opened, whatever it says, and saved.
std::string resaved_quietly(const std::string& source) {
  // The warnings are collected and dropped here. This is for packages that are expected to cause
  // some, where resaved would fail the test on the first of them.
  std::vector<FileWarning> warnings;
  LoadOptions options;
  options.warnings = &warnings;
  MemorySink saved;
  save_workbook(*open_workbook_from_memory(source, options), saved);
  return saved.bytes;
}

// What opening a package says: how many warnings, and their descriptions a line each.
std::pair<size_t, std::string> warnings_of(const std::string& source) {
  // The workbook itself is discarded; just what was said while reading it counts. The count is
  // returned beside the text so that a test can tell a warning it did not expect from those it
  // looks for by name.
  std::vector<FileWarning> warnings;
  LoadOptions options;
  options.warnings = &warnings;
  open_workbook_from_memory(source, options);
  std::string said;
  for (const FileWarning& w : warnings) said += w.description + "\n";
  return {warnings.size(), said};
}

template <size_t N>
void walk_kept(const SurveyedElement (&survey)[N], const char* part, std::set<std::string>& covered) {
  // Each case is saved once, and the same part is then compared element by element before and
  // after. Only attributes the case sets can be compared, so what this loop meets is collected in
  // covered as "element/attribute", for instance "pane/xSplit". The caller uses that set to find
  // entries of the survey that no case sets.
  for (const Case& c : kCases) {
    const std::string source = with_case(c);
    const std::string before = engine_test::package_parts(source)[part], after = engine_test::package_parts(resaved(source))[part];
    for (const SurveyedElement& e : survey) {
      const std::string element(e.element);
      const auto given = attributes_of(before, element), back = attributes_of(after, element);
      for (const auto& [name, value] : given) {
        // An attribute the survey does not list as kept is passed over here, so a case may set
        // some that its elements need without promising that they come back.
        if (!survey_lists(e.kept, name)) continue;
        covered.insert(element + "/" + name);
        auto it = back.find(name);
        if (it == back.end()) {
          ADD_FAILURE() << element << "/@" << name << " is lost";
        } else if (name != "id") {  // a relationship's id is the writer's own
          // The values are compared as text, not as what they mean. That is why the cases spell
          // each value the way the writer does: a flag given as "true" in a case would differ from
          // the "1" that comes back.
          EXPECT_EQ(it->second, value) << element << "/@" << name;
        }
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
    // The walk alone would pass for an entry that no case sets. This check closes the gap from the
    // other side: whoever adds an attribute to the kept list of a survey has to add it to one of
    // kCases too, or the test names it.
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

// The hints the cells' reader takes as what they mean and a save writes as none: a row's spans, a
// shared formula's index.
bool taken_hint(std::string_view element, std::string_view name) {
  // These two are left out when the tags are built and again when the warnings are looked for.
  // Both places have to ask this function, or the number of attributes expected and the number
  // warned of would drift apart.
  return (element == "row" && name == "spans") || (element == "f" && name == "si");
}

TEST(EngineAttributeSurvey, EveryWarnedAttributeIsNamedOnLoad) {
  // Each element with every attribute its entry warns of, away from its default ("1", or "0" for
  // those whose default is on).
  const auto with_warned = [](const SurveyedElement& e, const std::string& rest) {
    // Returns a start tag that is still open: the rest passed in adds the attributes the element
    // cannot do without and then closes it, as "/>" or as ">" with children. A flag whose default
    // is on is written as "0" and anything else as "1", so that the value differs from the default
    // and has something to lose.
    std::string tag = "<" + std::string(e.element);
    engine::files::xlsx::survey_warned(e, [&](std::string_view name, std::string_view fallback) {
      if (taken_hint(e.element, name)) return;
      tag += " " + std::string(name) + (engine::files::xlsx::survey_flag(fallback) == 1 ? "=\"0\"" : "=\"1\"");
    });
    return tag + rest;
  };
  const auto entry = [](const auto& survey, const char* name) -> const SurveyedElement& {
    // The return type is spelled out so that the entry is returned by reference and not copied. An
    // element the survey does not have ends the test with an exception holding its name, which is
    // easier to trace than an empty tag in the package.
    for (const SurveyedElement& e : survey)
      if (e.element == name) return e;
    throw std::logic_error(name);
  };
  // One package with the warned attributes of the elements below, its fields in the order of Case.
  // The last field needs attributes without their tag: with_warned gives "<comment " and what
  // follows, and substr(9) cuts those nine characters off. Without a single warned attribute the
  // text would have eight characters, and substr would throw.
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
         with_warned(entry(kWorkbookSurvey, "fileVersion"), "/>"),
         with_warned(entry(kWorkbookSurvey, "workbookPr"), "/>") +
           with_warned(entry(kWorkbookSurvey, "workbookProtection"), " lockStructure=\"1\"/>"),
         "<bookViews>" + with_warned(entry(kWorkbookSurvey, "workbookView"), "/>") + "</bookViews>",
         with_warned(entry(kWorkbookSurvey, "calcPr"), " calcId=\"191029\"/>"),
         "",
         with_warned(entry(kSheetSurvey, "printOptions"), "/>") + with_warned(entry(kSheetSurvey, "pageSetup"), "/>") +
           "<rowBreaks count=\"1\" manualBreakCount=\"1\">" +
           with_warned(entry(kSheetSurvey, "brk"), " id=\"3\" max=\"16383\" man=\"1\"/>") + "</rowBreaks>",
         "<definedNames>" + with_warned(entry(kWorkbookSurvey, "definedName"), " name=\"Rate\">Sheet1!$A$1</definedName>") +
           "</definedNames>",
         false,
         "<sheetData>" + with_warned(entry(kSheetSurvey, "row"), " r=\"1\">") +
           with_warned(entry(kSheetSurvey, "c"), " r=\"A1\"><v>1</v></c>") +
           "<c r=\"B1\" cm=\"1\">" + with_warned(entry(kSheetSurvey, "f"), " t=\"array\" ref=\"B1\">A1</f>") +
           "<v>1</v></c></row></sheetData>",
         with_warned(entry(kCommentsSurvey, "comment"), "").substr(9)};
  const auto [count, said] = warnings_of(with_case(c));
  // Counts the attributes looked for, so that the total can be held against the number of
  // warnings. Searching for names alone would not notice a warning about something else.
  size_t named = 0;
  const auto expect_named = [&](const auto& survey) {
    for (const SurveyedElement& e : survey)
      engine::files::xlsx::survey_warned(e, [&](std::string_view name, std::string_view) {
        if (taken_hint(e.element, name)) return;
        // The text ends with the blank and the bracket that follow the element's name in a
        // warning. Without them "of c" would also be found in a warning about "of col", and "of f"
        // in one about "of filters".
        const std::string item = "attribute " + std::string(name) + " of " + std::string(e.element) + " (";
        EXPECT_NE(said.find(item), std::string::npos) << item << " is not named in:\n"
                                                      << said;
        ++named;
      });
  };
  expect_named(kSheetSurvey);
  expect_named(kWorkbookSurvey);
  expect_named(kCommentsSurvey);
  // Besides them, the sort condition by colour that its sortBy makes, named whole.
  EXPECT_EQ(count, named + 1) << said;
  // At their defaults (in either form of a flag), they lose nothing and are not named.
  Case defaults{
    "<sheetViews><sheetView defaultGridColor=\"true\" colorId=\"64\" windowProtection=\"0\" workbookViewId=\"0\">"
    "<selection activeCellId=\"0\" activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews>",
    "", "", "", "", "<calcPr calcId=\"191029\" refMode=\"A1\" calcCompleted=\"1\"/>", ""};
  EXPECT_EQ(warnings_of(with_case(defaults)).second, "");
  EXPECT_NE(said.find("sheet \"Sheet1\": the attribute syncRef of sheetPr (an attribute without a model) is not kept"),
            std::string::npos)
    << said;
  EXPECT_NE(said.find("the workbook part: the attribute refMode of calcPr (an attribute without a model) is not kept"),
            std::string::npos)
    << said;
}

namespace {

using engine::files::xlsx::kStylesChildren;
using engine::files::xlsx::kStylesSurvey;
using engine::files::xlsx::XmlNode;

// The parser takes bytes, so the text is copied into a vector of them first. The tree that comes
// back owns what the comparisons below refer to; callers keep it in a variable while they hold
// references to its nodes.
XmlNode xml_of(const std::string& part) {
  return engine::files::xlsx::parse_xml(std::vector<unsigned char>(part.begin(), part.end()));
}

// The entry of `n` in a styles table, a differential format's own first.
template <size_t N>
const SurveyedElement* styles_entry(const SurveyedElement (&table)[N], const XmlNode& n, bool in_dxf) {
  // The table is walked twice so that an entry such as "dxf font" wins over "font" wherever it
  // stands in the table. Inside a differential format the plain entry is the fallback, outside one
  // the first loop matches nothing. The result is null for an element that has no entry.
  for (const SurveyedElement& e : table)
    if (in_dxf && e.element == "dxf " + n.name) return &e;
  for (const SurveyedElement& e : table)
    if (e.element == n.name) return &e;
  return nullptr;
}

// Ids in a styles part are positions in a list, written as text. An id that is missing or no
// number reads as 0 and gives the first entry; a missing list or an index behind its end gives the
// empty node. That node is static because a reference to it is returned, and comparing with it
// reports the attributes as lost instead of crashing.
const XmlNode& nth(const XmlNode* list, const std::string& index) {
  static const XmlNode kNone;
  const size_t i = size_t(std::atoll(index.c_str()));
  return list && i < list->children.size() ? list->children[i] : kNone;
}

// Compares a styles element before and after a save: the attributes its entry keeps (the ids and
// counts, which are the writer's own, are only there) and its children, each with the one of the
// same name and place after (an automatic colour as none, which means it, and a flag on as one
// without its val).
void compare_styles(const XmlNode& before, const XmlNode& after, bool in_dxf, const std::string& where,
                    std::set<std::string>& covered) {
  // Cell formats and named styles refer to other entries by position. The writer may number those
  // anew, so for these two elements an id only has to be present; compare_cell_format follows it
  // and compares what it points to.
  const bool ids_only = before.name == "xf" || before.name == "cellStyle";
  if (const SurveyedElement* e = styles_entry(kStylesSurvey, before, in_dxf))
    for (const auto& [name, value] : before.attrs) {
      if (!survey_lists(e->kept, name)) continue;
      covered.insert(std::string(e->element) + "/" + name);
      static const std::string kOn = "1";
      const std::string* back = after.attr(name);
      if (!back && name == "val" && (before.name == "b" || before.name == "i" || before.name == "strike" || before.name == "condense" || before.name == "extend" || before.name == "outline" || before.name == "shadow"))
        back = &kOn;
      // Decides which values may change: a count, an attribute ending in "Id" of a cell format or
      // named style, and a numFmtId of 164 or more, where the file's own number formats begin. A
      // built-in format has a fixed number, so numFmtId="14" has to come back as 14 while "164"
      // may come back as another; its code is compared in compare_cell_format.
      const bool own = name == "count" || (ids_only && name != "numFmtId" && name.size() > 2 && name.compare(name.size() - 2, 2, "Id") == 0) ||
                       (name == "numFmtId" && std::atoi(value.c_str()) >= 164);
      if (!back) {
        ADD_FAILURE() << where << "/@" << name << " is lost";
      } else if (!own) {
        EXPECT_EQ(*back, value) << where << "/@" << name;
      }
    }
  const SurveyedElement* children = styles_entry(kStylesChildren, before, in_dxf);
  std::map<std::string, size_t> seen;
  for (const XmlNode& c : before.children) {
    const std::string& name = c.name;
    // Children are recorded as "parent>child" and attributes as "element/attribute". The two kinds
    // share one set, and the different signs keep them apart.
    if (children && survey_lists(children->kept, c.name)) covered.insert(std::string(children->element) + ">" + c.name);
    // The place is counted per name, so children are paired as first with first and second with
    // second among those of the same name. In a gradient the second stop is compared with the
    // second stop, while a change of order between children of different names is not reported.
    const size_t place = seen[name]++;
    const XmlNode* back = nullptr;
    size_t k = 0;
    // The counter goes up just for children of the right name, because the second half of the
    // condition is not evaluated for others. At most one child can therefore match the place.
    for (const XmlNode& a : after.children)
      if (a.name == name && k++ == place) back = &a;
    if (back) {
      // Once a dxf has been entered, the flag stays set for what lies below it, so that its fonts,
      // fills and borders are looked up under their "dxf" entries.
      compare_styles(c, *back, in_dxf || c.name == "dxf", where + "/" + c.name, covered);
    } else if (c.attrs.size() == 1 && (c.get("auto") == "1" || c.get("indexed") == "64")) {
      // A colour that is left out still counts as covered, since leaving it out is how it is kept.
      // This holds just for an element whose single attribute is auto="1" or indexed="64"; with a
      // tint beside it, the missing element is reported as lost.
      covered.insert(c.name + "/" + c.attrs[0].first);
    } else {
      ADD_FAILURE() << where << "/" << c.name << " is lost";
    }
  }
}

// A cell format before and after a save, with what it names: its font, fill, border, number format
// and the format of its named style.
void compare_cell_format(const XmlNode& before, const XmlNode& after, const XmlNode& xf_before, const XmlNode& xf_after,
                         const std::string& where, std::set<std::string>& covered) {
  // Each side is resolved in its own styles part: the font of the format before is taken from the
  // old list by the old id, the one after from the new list by the new id. A save that sorts or
  // merges its fonts thus passes as long as the cell ends up looking the same.
  compare_styles(xf_before, xf_after, false, where, covered);
  for (const char* list : {"fonts", "fills", "borders"}) {
    const std::string id = std::string(list) == "fonts" ? "fontId" : std::string(list) == "fills" ? "fillId"
                                                                                                  : "borderId";
    compare_styles(nth(before.child(list), xf_before.get(id)), nth(after.child(list), xf_after.get(id)), false,
                   where + "/" + list, covered);
  }
  // Looks up the code behind a number format's id. A built-in format is not listed in numFmts, so
  // both sides give an empty text for it; compare_styles has already compared the number itself in
  // that case.
  const auto code = [](const XmlNode& styles, const std::string& id) {
    if (const XmlNode* formats = styles.child("numFmts"))
      for (const XmlNode& f : formats->children)
        if (f.get("numFmtId") == id) return f.get("formatCode");
    return std::string();
  };
  EXPECT_EQ(code(after, xf_after.get("numFmtId")), code(before, xf_before.get("numFmtId"))) << where;
  // A cell's format has an xfId and leads to the format of its named style in cellStyleXfs. Those
  // entries have no xfId in the packages used here, so the recursion ends after one step.
  if (xf_before.attr("xfId"))
    compare_cell_format(before, after, nth(before.child("cellStyleXfs"), xf_before.get("xfId")),
                        nth(after.child("cellStyleXfs"), xf_after.get("xfId")), where + "/style", covered);
}

// The root element stays open: each styles part built on this text has to end with the closing tag
// of styleSheet. It declares the main namespace only, so a part that uses another prefix must have
// it added to the root, as the x14ac cases do further down.
const char* const kStylesOpen =
  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
  "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// The indexed colours with the palette's entry 10 changed.
std::string indexed_colors() {
  // A list of indexed colours replaces the palette as a whole, which is why 64 entries are written
  // to change one. Each is eight hexadecimal digits with leading zeros, and the buffer has room
  // for those and the terminator. Entry 10 is the one that a fill of kept_styles uses through
  // indexed="10".
  std::string list = "<colors><indexedColors>";
  for (int i = 0; i < 64; ++i) {
    char rgb[9];
    std::snprintf(rgb, sizeof rgb, "%08X", i == 10 ? 0xFF123456u : palette_argb(i));
    list += "<rgbColor rgb=\"" + std::string(rgb) + "\"/>";
  }
  return list + "</indexedColors></colors>";
}

// A styles part with every attribute and child its survey keeps, each as the writer writes it: the
// cells A1 to F1 have the formats 1 to 6 (each with a fill of its own), over a named style of
// format 1's font, and the rule of the sheet has the differential format.
std::string kept_styles() {
  // Ids are positions here, so inserting an entry anywhere but at the end means renumbering what
  // points behind it. Format 0 is the default; formats 1 to 6 use the fills 2 to 7, as fills 0 and
  // 1 are "none" and "gray125". Format 1 also takes border 1 and the named style, format 2 border
  // 2. The first differential format names its sides left and right, the second start and end.
  return std::string(kStylesOpen) +
         "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
         "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
         "<scheme val=\"minor\"/></font><font><b/><i/><strike/><condense val=\"1\"/><extend val=\"1\"/><outline val=\"1\"/><shadow val=\"1\"/><u val=\"double\"/><vertAlign val=\"superscript\"/>"
         "<sz val=\"12\"/><color rgb=\"FF00B050\" tint=\"-0.499984740745262\"/><name val=\"Arial\"/><family val=\"1\"/>"
         "<charset val=\"0\"/><scheme val=\"major\"/></font></fonts>"
         "<fills count=\"8\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
         "<fill><patternFill patternType=\"darkGrid\"><fgColor theme=\"4\" tint=\"0.3999755851924192\"/>"
         "<bgColor indexed=\"10\" tint=\"-0.25\"/></patternFill></fill>"
         "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color theme=\"0\"/></stop><stop position=\"1\">"
         "<color rgb=\"FF4472C4\"/></stop></gradientFill></fill>"
         "<fill><gradientFill type=\"path\" left=\"0.5\" right=\"0.5\" top=\"0.5\" bottom=\"0.5\"><stop position=\"0\">"
         "<color indexed=\"12\"/></stop><stop position=\"1\"><color theme=\"5\"/></stop></gradientFill></fill>"
         "<fill><gradientFill type=\"path\"><stop position=\"0\"><color rgb=\"FFFFFFFF\"/></stop><stop position=\"1\">"
         "<color rgb=\"FF000000\"/></stop></gradientFill></fill>"
         "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"13\"/><bgColor auto=\"1\"/></patternFill></fill>"
         "<fill><patternFill patternType=\"lightUp\"><fgColor auto=\"1\"/><bgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
         "</fills>"
         "<borders count=\"3\"><border><left/><right/><top/><bottom/><diagonal/></border>"
         "<border diagonalUp=\"1\" diagonalDown=\"1\"><left style=\"thin\"><color auto=\"1\"/></left><right style=\"medium\">"
         "<color rgb=\"FFFF0000\"/></right><top style=\"dashed\"><color theme=\"3\"/></top><bottom style=\"double\">"
         "<color indexed=\"8\"/></bottom><diagonal style=\"hair\"><color rgb=\"FF00FF00\"/></diagonal></border>"
         "<border><start style=\"thick\"><color rgb=\"FF0000FF\"/></start><end style=\"dotted\"><color rgb=\"FF0000FF\"/>"
         "</end><top/><bottom/><diagonal/><vertical style=\"thin\"><color rgb=\"FF0000FF\"/></vertical>"
         "<horizontal style=\"dashed\"><color theme=\"3\"/></horizontal></border></borders>"
         "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"7\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"1\" quotePrefix=\"1\" applyNumberFormat=\"1\" "
         "applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\" applyProtection=\"1\"><alignment "
         "horizontal=\"left\" vertical=\"top\" textRotation=\"135\" wrapText=\"1\" indent=\"2\" justifyLastLine=\"1\" "
         "shrinkToFit=\"1\" readingOrder=\"2\"/><protection locked=\"0\" hidden=\"1\"/></xf>"
         "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"3\" borderId=\"2\" xfId=\"0\" applyNumberFormat=\"1\" applyFill=\"1\" "
         "applyBorder=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"4\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"5\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"6\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"7\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
         "<cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/><cellStyle name=\"Mine\" xfId=\"1\"/>"
         "</cellStyles><dxfs count=\"2\"><dxf><font><b val=\"1\"/><i val=\"1\"/><strike val=\"1\"/><u/><color rgb=\"FF9C0006\"/></font>"
         "<numFmt numFmtId=\"165\" formatCode=\"0.0%\"/><fill><patternFill patternType=\"lightGray\"><fgColor rgb=\"FFFF0000\"/>"
         "<bgColor theme=\"5\"/></patternFill></fill><border><left style=\"thin\"><color rgb=\"FF000000\"/></left>"
         "<right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/></border></dxf>"
         "<dxf><fill><gradientFill degree=\"90\"><stop position=\"0\"><color theme=\"0\"/></stop><stop position=\"1\">"
         "<color rgb=\"FF4472C4\"/></stop></gradientFill></fill><border diagonalUp=\"1\"><start style=\"thin\"/><end style=\"thin\">"
         "<color indexed=\"8\"/></end><diagonal style=\"thin\"><color rgb=\"FF00FF00\"/></diagonal><vertical style=\"thin\"/>"
         "<horizontal style=\"thin\"><color theme=\"4\"/></horizontal></border></dxf></dxfs>"
         "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>" +
         indexed_colors() + "</styleSheet>";
}

// The base package with a styles part of its own, the cells of the first row in its formats 1 to
// `formats` (A1 in 1, B1 in 2, ...) and a rule of each of its first `dxfs` differential formats.
std::string with_styles(const std::string& styles, int formats = 6, int dxfs = 1) {
  Case c;
  c.rows = "<sheetData><row r=\"1\">";
  // With six formats this writes A1 with s="1" and the value 1 up to F1 with s="6" and the value
  // 6. The styles passed in need at least that many cell formats behind the default one.
  for (int i = 1; i <= formats; ++i)
    c.rows += "<c r=\"" + column_name(i - 1) + "1\" s=\"" + std::to_string(i) + "\"><v>" + std::to_string(i) + "</v></c>";
  c.rows += "</row></sheetData>";
  // The first rule is always written, so the styles have to hold at least one differential format.
  // The second is added when two are asked for; a test that compares the second format asks for
  // both so that a rule uses it.
  c.sheet_tail = conditional("cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\"><formula>1</formula>");
  if (dxfs > 1) c.sheet_tail += conditional("cellIs\" dxfId=\"1\" priority=\"2\" operator=\"lessThan\"><formula>0</formula>");
  // The part is replaced as a whole, together with the list of differential formats that with_case
  // has put into it.
  return engine_test::edit_part(with_case(c), "xl/styles.xml", [&](const std::string&) { return styles; });
}

// The format index of each cell of a sheet part, by its reference.
std::map<std::string, std::string> cell_formats(const std::string& sheet) {
  // For a sheet whose A1 has s="1" the map holds A1 = 1. A cell without an s attribute has no
  // entry, so a cell that lost its format in the save is missing here and is caught by the check
  // for its name in the test below.
  std::map<std::string, std::string> out;
  const XmlNode root = xml_of(sheet);
  if (const XmlNode* data = root.child("sheetData"))
    for (const XmlNode& row : data->children)
      for (const XmlNode& c : row.children)
        if (const std::string* s = c.attr("s")) out[c.get("r")] = *s;
  return out;
}

}  // namespace

TEST(EngineAttributeSurvey, EveryKeptStylesAttributeComesBackFromASave) {
  const std::string source = with_styles(kept_styles(), 6, 2);
  // The source goes through resaved, so besides coming back unchanged, these styles must not cause
  // a single warning when they are read.
  auto before_parts = engine_test::package_parts(source), after_parts = engine_test::package_parts(resaved(source));
  const XmlNode before = xml_of(before_parts["xl/styles.xml"]), after = xml_of(after_parts["xl/styles.xml"]);
  const auto formats_before = cell_formats(before_parts["xl/worksheets/sheet1.xml"]),
             formats_after = cell_formats(after_parts["xl/worksheets/sheet1.xml"]);
  std::set<std::string> covered;
  // First pass: from each cell to its format and on to what the format names, whatever the numbers
  // are after the save. The assertion comes before the calls of at(), which would throw for a cell
  // without a format.
  for (const char* cell : {"A1", "B1", "C1", "D1", "E1", "F1"}) {
    ASSERT_TRUE(formats_after.count(cell)) << cell;
    compare_cell_format(before, after, nth(before.child("cellXfs"), formats_before.at(cell)),
                        nth(after.child("cellXfs"), formats_after.at(cell)), cell, covered);
  }
  // Second pass: the lists themselves, entry by entry at the same place. It reaches what no cell
  // leads to, such as the differential formats, the named styles and the colours. A list that is
  // gone stops the test here, because the next line dereferences it.
  for (const char* list : {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors"}) {
    ASSERT_TRUE(after.child(list)) << list;
    compare_styles(*before.child(list), *after.child(list), false, list, covered);
  }
  // The first run of a note: its properties are the note's font.
  const std::string noted = engine_test::edit_part(base_package(), kComments, [](std::string part) {
    return engine_test::replace_element(part, "rPr",
                                        "<rPr><b/><i/><strike/><u val=\"double\"/><vertAlign val=\"subscript\"/><sz val=\"10\"/>"
                                        "<color indexed=\"81\"/><rFont val=\"Tahoma\"/><family val=\"2\"/><charset val=\"0\"/>"
                                        "<scheme val=\"minor\"/></rPr>") +
           " ";
  });
  const auto first_run = [](const std::string& part) {
    // Cuts the first rPr element out of the part, with 6 for the length of its closing tag. If the
    // save left none, an empty element is parsed in its place, and the comparison lists each
    // property as lost instead of failing inside the parser.
    const size_t at = part.find("<rPr>"), end = part.find("</rPr>", at);
    return xml_of(at == std::string::npos ? "<none/>" : part.substr(at, end + 6 - at));
  };
  compare_styles(first_run(engine_test::package_parts(noted)[kComments]),
                 first_run(engine_test::package_parts(resaved(noted))[kComments]), false, "rPr", covered);
  // Every attribute and child the survey keeps is in the packages above.
  for (const SurveyedElement& e : kStylesSurvey)
    engine::files::xlsx::survey_entries(e.kept, [&](std::string_view name, std::string_view) {
      EXPECT_TRUE(covered.count(std::string(e.element) + "/" + std::string(name)))
        << e.element << "/@" << name << " is set by no package of the walk";
    });
  for (const SurveyedElement& e : kStylesChildren)
    engine::files::xlsx::survey_entries(e.kept, [&](std::string_view name, std::string_view) {
      EXPECT_TRUE(covered.count(std::string(e.element) + ">" + std::string(name)))
        << e.element << ">" << name << " is set by no package of the walk";
    });
}

TEST(EngineAttributeSurvey, EveryWarnedStylesAttributeIsNamedOnLoad) {
  // Every attribute and element the styles tables name, away from its default; and the same in a
  // note's runs.
  const std::string styles =
    std::string(kStylesOpen) +
    "<fonts count=\"1\"><font><condense/><extend val=\"1\"/><outline/><shadow val=\"true\"/><sz val=\"11\"/>"
    "<name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"5\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><gradientFill degree=\"30\"><stop position=\"0.2\"><color rgb=\"FF000000\"/></stop><stop position=\"1\">"
    "<color rgb=\"FFFFFFFF\"/></stop><stop position=\"1\"><color rgb=\"FFFF0000\"/></stop></gradientFill></fill>"
    "<fill><gradientFill type=\"path\" left=\"1\" right=\"1\"><stop position=\"0\"><color theme=\"0\"/></stop>"
    "<stop position=\"1\"><color theme=\"4\"/></stop></gradientFill></fill></fills>"
    "<borders count=\"1\"><border outline=\"0\"><left/><right/><top/><bottom/><diagonal/><vertical style=\"thin\"/>"
    "<horizontal style=\"thin\"/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" pivotButton=\"1\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment "
    "relativeIndent=\"1\"/></xf><xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\" iLevel=\"1\" hidden=\"1\" "
    "customBuiltin=\"1\"/></cellStyles>"
    "<dxfs count=\"1\"><dxf><font><name val=\"Arial\"/><sz val=\"12\"/><vertAlign val=\"subscript\"/><family val=\"2\"/>"
    "<charset val=\"0\"/><scheme val=\"minor\"/><condense/><extend/><outline/><shadow/><u val=\"double\"/></font>"
    "<fill><gradientFill><stop position=\"0\"><color theme=\"1\"/></stop></gradientFill></fill>"
    "<alignment horizontal=\"center\"/><protection locked=\"0\"/><border><left style=\"medium\"/><right style=\"dashed\"/>"
    "<top style=\"double\"/><bottom style=\"thick\"/><diagonal style=\"hair\"/><vertical style=\"dotted\"/>"
    "<horizontal style=\"medium\"/><start style=\"dashDot\"/><end style=\"double\"/></border></dxf></dxfs>"
    "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" defaultPivotStyle=\"PivotStyleLight2\"/></styleSheet>";
  const auto run_of = [](const std::string& props) {
    // The inner function copies the properties. It is called after run_of has returned, when a
    // reference to the parameter could no longer be used.
    return [props](std::string part) {
      return engine_test::replace_element(part, "rPr", "<rPr>" + props + "</rPr>") + " ";
    };
  };
  const std::string source = engine_test::edit_part(
    engine_test::edit_part(with_styles(styles, 2), kComments, run_of("<condense/><extend/><outline/><shadow/><sz val=\"9\"/>")),
    kComments, [](std::string part) {  // a second run in a font of its own
      // The second run has a font that differs from the first run's. A note is read with one font,
      // so the test expects this to be named as "fonts of a note's runs after its first".
      return engine_test::replace(part, "</text>", "<r><rPr><b/><sz val=\"9\"/></rPr><t>more</t></r></text>") + " ";
    });
  const auto [count, said] = warnings_of(source);
  // A set, because several entries of the tables can lead to the same sentence, and a warning is
  // expected once per kind. Its size is part of the total checked further down.
  std::set<std::string> expected;
  const auto in = [](std::string_view element) {
    // An entry "dxf font" appears in a warning as "font in a differential format". The first four
    // characters are the prefix and its blank.
    return element.substr(0, 4) == "dxf " ? std::string(element.substr(4)) + " in a differential format" : std::string(element);
  };
  for (const SurveyedElement& e : kStylesSurvey)
    engine::files::xlsx::survey_warned(e, [&](std::string_view name, std::string_view) {
      expected.insert("attribute " + std::string(name) + " of " + in(e.element) + " (an attribute without a model)");
    });
  for (const SurveyedElement& e : kStylesChildren)
    engine::files::xlsx::survey_warned(e, [&](std::string_view name, std::string_view) {
      // The children of rPr belong to a note's runs, so their warnings name the comments part and
      // not the styles part. They are looked for one by one below.
      if (e.element != "rPr") expected.insert("element " + std::string(name) + " of " + in(e.element) + " (an element without a model)");
    });
  for (const std::string& item : expected)
    EXPECT_NE(said.find("the styles part: the " + item + " is not kept"), std::string::npos) << item << " is not named in:\n"
                                                                                             << said;
  for (const char* item : {"element condense of rPr", "element extend of rPr", "element outline of rPr",
                           "element shadow of rPr", "fonts of a note's runs after its first"})
    EXPECT_NE(said.find(std::string("\"") + kComments + "\": the " + item + " ("), std::string::npos) << item << " in:\n"
                                                                                                      << said;
  // The differential format's border gives its left and right beside its start and end.
  for (const char* item : {"start of a border that gives its left too is not kept: the left is read",
                           "end of a border that gives its right too is not kept: the right is read"})
    EXPECT_NE(said.find(std::string("the styles part: the ") + item), std::string::npos) << item << " in:\n"
                                                                                         << said;
  // The seven beyond the tables are the four properties of the note's run (condense, extend,
  // outline, shadow), the font of its second run, and the start and end that give way to left and
  // right in the differential format's border.
  EXPECT_EQ(count, expected.size() + 7) << said;

  // At their defaults (flags stated off, sides that state nothing, a dxf's thin lines and single
  // underline, gradients from the centre and from the corner), nothing is named.
  const std::string quiet_styles =
    std::string(kStylesOpen) +
    "<fonts count=\"1\"><font><condense val=\"0\"/><outline val=\"false\"/><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "</fonts><fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><gradientFill type=\"path\" left=\"0.5\" right=\"0.5\" top=\"0.5\" bottom=\"0.5\"><stop position=\"0\">"
    "<color theme=\"0\"/></stop><stop position=\"1\"><color theme=\"4\"/></stop></gradientFill></fill>"
    "<fill><gradientFill type=\"path\"><stop position=\"0\"><color theme=\"0\"/></stop><stop position=\"1\">"
    "<color theme=\"4\"/></stop></gradientFill></fill></fills>"
    "<borders count=\"1\"><border outline=\"1\"><left/><right/><top/><bottom/><diagonal/><vertical/><horizontal/></border>"
    "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" pivotButton=\"0\"/>"
    "</cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"1\"><dxf><font><u/><shadow val=\"0\"/></font><border><left style=\"thin\"/><vertical/></border></dxf>"
    "</dxfs><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
    "</styleSheet>";
  // Two cells take the formats 1 and 2, which use the fills 2 and 3: A1 has the gradient with its
  // four sides at 0.5, B1 the one that states no sides.
  const std::string quiet = with_styles(quiet_styles, 2);
  EXPECT_EQ(warnings_of(quiet).second, "");
  auto wb = open_workbook_from_memory(quiet);
  // The corner's gradient reads as one from the corner, the centre's as one from the centre.
  EXPECT_EQ(wb->sheet(0).style(0, 0).fill.gradient.style, GradientStyle::FromCenter);
  EXPECT_EQ(wb->sheet(0).style(0, 1).fill.gradient.style, GradientStyle::FromCorner);
}

TEST(EngineAttributeSurvey, AFormulasCalculateFlagLastsUntilItIsSetAgain) {
  Case c;
  // Two formulas with the flag, so that one can be changed and the other left alone. The cached
  // values 4 and 6 fit A1 = 2.
  c.rows =
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f ca=\"1\">A1*2</f><v>4</v></c><c r=\"C1\">"
    "<f ca=\"1\">A1*3</f><v>6</v></c></row></sheetData>";
  auto wb = open_workbook_from_memory(with_case(c));
  Worksheet& ws = wb->sheet(0);
  EXPECT_TRUE(ws.find_cell(0, 1)->calculated_always());
  // Setting a formula makes a new one without the flag, even where the old one had it. B1 is not
  // touched and has to keep its own through the calculation and the save.
  ws.set_formula(0, 2, "=A1*4");
  EXPECT_FALSE(ws.find_cell(0, 2)->calculated_always());
  ws.calculate();  // a calculation keeps the mark
  EXPECT_TRUE(ws.find_cell(0, 1)->calculated_always());
  MemorySink saved;
  save_workbook(*wb, saved);
  const std::string sheet = engine_test::package_parts(saved.bytes)["xl/worksheets/sheet1.xml"];
  // The whole cell is compared, which checks the flag and the value together: B1 still has ca and
  // 2 * 2 = 4, while C1 has lost it and shows the newly calculated 2 * 4 = 8.
  EXPECT_NE(sheet.find("<c r=\"B1\"><f ca=\"1\">A1*2</f><v>4</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"C1\"><f>A1*4</f><v>8</v></c>"), std::string::npos) << sheet;
}

TEST(EngineAttributeSurvey, RunPropertiesOfTextsWithoutAModelAreNamed) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::string("shared"));
  MemorySink sink;
  save_workbook(wb, sink);
  // One run sets outline, which counts as on without a val, and states shadow as off. Only the
  // first loses anything, so shadow must not be named, and bold has a model.
  std::string xlsx = engine_test::edit_part(sink.bytes, "xl/sharedStrings.xml", [](std::string part) {
    return engine_test::replace(part, "<si><t>shared</t></si>",
                                "<si><r><rPr><b/><outline/><shadow val=\"0\"/></rPr><t>sha</t></r><r><t>red</t></r></si>");
  });
  xlsx = engine_test::edit_part(xlsx, "xl/worksheets/sheet1.xml", [](std::string part) {
    // The second text stands in the cell itself and not in the shared strings. Its warning is
    // therefore expected under the name of the sheet.
    return engine_test::replace(part, "</row>",
                                "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr><i/><extend/></rPr><t>in</t></r><r><t>line</t></r></is>"
                                "</c></row>");
  });
  const auto [count, said] = warnings_of(xlsx);
  // One for outline in the shared strings and one for extend in the sheet. A third would mean that
  // the shadow that is off, or the bold or italic of a run, was named as well.
  EXPECT_EQ(count, 2u) << said;
  EXPECT_NE(said.find("the shared strings part: the element outline of rPr (an element without a model) is not kept"),
            std::string::npos)
    << said;
  EXPECT_NE(said.find("sheet \"Sheet1\": the element extend of rPr (an element without a model) is not kept"), std::string::npos)
    << said;
}

// What no declaration takes is named by its element and its name, whatever it is (an attribute of an
// extension namespace, a child no declaration lists), once per kind however often it comes.
TEST(EngineAttributeSurvey, WhatNoDeclarationTakesIsNamedOncePerKind) {
  // Starts with a blank so that it can be put right behind an element's name. A prefixed attribute
  // needs its namespace declared on its element or on one around it.
  const std::string x14ac = " xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"";
  struct Named {
    // A case is a package and what opening it has to say. The number of texts in said is also the
    // number of warnings allowed, so each expected warning needs a text of its own here even if it
    // resembles another.
    Case given;
    const char* styles_from;  // a text of the styles part replaced by `styles_to`, or null
    const char* styles_to;
    std::vector<std::string> said;
  };
  // Two cases with worked numbers: the selection "A1 B2" has area 0 = A1 and area 1 = B2, so with
  // B2 as the active cell activeCellId="0" is wrong and 1 is read. The base package groups its
  // rows at level 1 and its columns not at all, so outlineLevelRow="2" is read as 1 and
  // outlineLevelCol="1" as 0.
  const Named cases[] = {
    {{"<sheetFormatPr" + x14ac + " defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/>"}, nullptr, nullptr, {"sheet \"Sheet1\": the attribute dyDescent of sheetFormatPr (an attribute without a model)"}},
    {{"<sheetViews><sheetView workbookViewId=\"0\"><pivotSelection pane=\"topLeft\"/></sheetView></sheetViews>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the element pivotSelection of sheetView (an element without a model)"}},
    {{"<sheetPr><outlinePr summaryBelow=\"0\"/><unknownPr on=\"1\"/></sheetPr>"}, nullptr, nullptr, {"sheet \"Sheet1\": the element unknownPr of sheetPr (an element without a model)"}},
    {{"", "", "", "<workbookPr unknownFlag=\"1\"/>"}, nullptr, nullptr, {"the workbook part: the attribute unknownFlag of workbookPr (an attribute without a model)"}},
    {{"", "", "", "", "", "<calcPr calcId=\"191029\"/><unknownSettings on=\"1\"/>"}, nullptr, nullptr, {"the workbook part: the element unknownSettings of workbook (an element without a model)"}},
    {{}, "<fonts count=\"", "<fonts x14ac:knownFonts=\"1\" count=\"", {"the styles part: the attribute knownFonts of fonts"}},
    {{}, "<font>", "<font><glow val=\"1\"/>", {"the styles part: the element glow of font (an element without a model)"}},
    {{}, "<fills count=\"", "<fills unknown=\"1\" count=\"", {"the styles part: the attribute unknown of fills"}},
    // The children of the auto-filter, the rules, the print settings and the notes are declared too.
    {{"",
      "<autoFilter ref=\"A1:B3\"><filterColumn colId=\"0\"><filters><filter val=\"1\"/><unknownItem/></filters>"
      "</filterColumn></autoFilter>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the element unknownItem of filters (an element without a model)"}},
    {{"",
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"equal\">"
      "<formula>1</formula><unknownPart/></cfRule></conditionalFormatting>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the element unknownPart of cfRule (an element without a model)"}},
    {{"", "", "", "", "", "", "", "<headerFooter><oddHeader>x</oddHeader><unknownHeader>y</unknownHeader></headerFooter>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the element unknownHeader of headerFooter (an element without a model)"}},
    {{"", "", "", "", "", "", "", "", "", false, "", "unknownMark=\"1\""}, nullptr, nullptr, {"the attribute unknownMark of comment (an attribute without a model)"}},
    // A break a program placed is no manual one: named, and not saved as one.
    {{"", "", "", "", "", "", "", "<rowBreaks count=\"1\" manualBreakCount=\"0\"><brk id=\"3\" max=\"16383\" man=\"0\"/></rowBreaks>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the item brk (automatic page breaks) is not kept"}},
    // What rows, cells and formulas carry beyond what the reader takes, once per kind.
    {{"", "", "", "", "", "", "", "", "", false,
      "<sheetData><row r=\"1\" spans=\"1:2\"" + x14ac + " x14ac:dyDescent=\"0.25\"><c r=\"A1\" odd=\"1\"><f hint=\"1\">1+1</f>"
                                                        "<v>2</v></c></row><row r=\"2\"" +
        x14ac + " x14ac:dyDescent=\"0.25\"><c r=\"A2\" odd=\"2\"><v>3</v></c></row></sheetData>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the attribute dyDescent of row (an attribute without a model)",
      "sheet \"Sheet1\": the attribute odd of c (an attribute without a model)",
      "sheet \"Sheet1\": the attribute hint of f (an attribute without a model)"}},
    // What a save writes from the sheet's state, where the file says otherwise (the rows of the
    // package are grouped at level 1, its columns not).
    {{"<sheetPr filterMode=\"1\"/>"}, nullptr, nullptr, {"sheet \"Sheet1\": the attribute filterMode of sheetPr (a filter mode without an auto-filter that filters) is not kept"}},
    {{"<sheetViews><sheetView workbookViewId=\"7\"><selection activeCell=\"B2\" activeCellId=\"0\" sqref=\"A1 B2\"/>"
      "</sheetView></sheetViews>"},
     nullptr,
     nullptr,
     {"sheet \"Sheet1\": the sheetView workbookViewId=\"7\" is not the index of the workbook's window that is kept (0): 0 is read",
      "sheet \"Sheet1\": the selection activeCellId=\"0\" is not the index of a selected area holding the active cell, "
      "from 0 to 1: 1 is read"}},
    {{"<sheetFormatPr defaultRowHeight=\"15\" outlineLevelRow=\"2\" outlineLevelCol=\"1\"/>"}, nullptr, nullptr, {"sheet \"Sheet1\": the sheetFormatPr outlineLevelRow=\"2\" is not the highest outline level of the sheet's rows (1): 1 is read", "sheet \"Sheet1\": the sheetFormatPr outlineLevelCol=\"1\" is not the highest outline level of the sheet's columns (0): 0 is read"}},
    {{"<sheetFormatPr defaultRowHeight=\"15\" outlineLevelRow=\"\" outlineLevelCol=\"\"/>"}, nullptr, nullptr, {"sheet \"Sheet1\": the sheetFormatPr outlineLevelRow=\"\" is not the highest outline level of the sheet's rows (1): 1 is read", "sheet \"Sheet1\": the sheetFormatPr outlineLevelCol=\"\" is not the highest outline level of the sheet's columns (0): 0 is read"}},
    // The base width is a whole number of digits.
    {{"<sheetFormatPr baseColWidth=\"1.5\" defaultRowHeight=\"15\"/>"}, nullptr, nullptr, {"sheet \"Sheet1\": the sheetFormatPr baseColWidth=\"1.5\" is not a whole number from 0 to 255: 1 is read"}},
  };
  for (const Named& c : cases) {
    std::string source = with_case(c.given);
    // Cases that change the styles part replace a piece of the text the engine wrote, so
    // styles_from has to occur in it exactly as given. Null leaves the part as with_case made it.
    if (c.styles_from)
      source = engine_test::edit_part(source, "xl/styles.xml", [&](std::string part) {
        // Declares the prefix on the root for the replacement that uses it; the blank behind
        // "<styleSheet" keeps the attributes already there apart from the new one.
        part = engine_test::replace(part, "<styleSheet ", "<styleSheet" + x14ac + " ");
        return engine_test::replace(part, c.styles_from, c.styles_to) + " ";
      });
    const auto [count, said] = warnings_of(source);
    // This is the "once per kind" of the test's name: in the case with two rows, dyDescent and the
    // attribute odd occur twice each and hint once, and three warnings are expected, not five.
    EXPECT_EQ(count, c.said.size()) << said;
    // Checked for each case although just one has a break. There man="0" must not come back as a
    // manual break; the other packages have none to begin with. The quiet save is needed because
    // these packages are meant to warn.
    EXPECT_EQ(engine_test::package_parts(resaved_quietly(source))["xl/worksheets/sheet1.xml"].find("<brk "), std::string::npos);
    for (const std::string& item : c.said) EXPECT_NE(said.find(item), std::string::npos) << item << " in:\n"
                                                                                         << said;
  }
  // A note's own properties and its text's phonetic guide have no model.
  const std::string note = engine_test::edit_part(with_case({}), kComments, [](std::string part) {
    // Puts the phonetic run and its settings behind the last run of the note's text, and a
    // commentPr behind the text. The three lie in two different parents, text and comment, and the
    // warnings have to name the right one.
    return engine_test::replace(part, "</r></text>",
                                "</r><rPh sb=\"0\" eb=\"1\"><t>a</t></rPh><phoneticPr fontId=\"0\"/></text>"
                                "<commentPr locked=\"0\"/>") +
           " ";
  });
  const auto [note_count, note_said] = warnings_of(note);
  EXPECT_EQ(note_count, 3u) << note_said;
  for (const char* item : {"the element rPh of text", "the element phoneticPr of text", "the element commentPr of comment"})
    EXPECT_NE(note_said.find(item), std::string::npos) << item << " in:\n"
                                                       << note_said;
  // An attribute on each of a thousand columns is named once; two hundred names an element does not
  // declare are named up to a bound.
  std::string columns = "<cols>", names;
  for (int i = 1; i <= 1000; ++i) {
    columns += "<col min=\"" + std::to_string(i) + "\" max=\"" + std::to_string(i) + "\" width=\"9\" customWidth=\"1\" x14ac:w=\"1\"/>";
    // The same loop collects 200 names n1 to n200 for the second package. There they differ from
    // each other, so "once per kind" does not limit them and a bound is needed.
    if (i <= 200) names += " n" + std::to_string(i) + "=\"1\"";
  }
  const auto [once, said_once] = warnings_of(with_case({"<sheetFormatPr" + x14ac + " defaultRowHeight=\"15\"/>" + columns + "</cols>"}));
  EXPECT_EQ(once, 1u) << said_once;
  EXPECT_NE(said_once.find("the attribute w of col"), std::string::npos) << said_once;
  const auto [bounded, said_bounded] = warnings_of(with_case({"<sheetFormatPr defaultRowHeight=\"15\"" + names + "/>"}));
  // The upper limit keeps a file from filling the list of warnings with names. The lower one makes
  // sure that the bound does not silence them: a good number of the 200 must still be named.
  EXPECT_LE(bounded, engine::files::xlsx::kMaxUndeclaredNames) << said_bounded;
  EXPECT_GE(bounded, 10u) << said_bounded;
}

// A sheet's default width: the file's, or without one the base's, read and written back.
TEST(EngineAttributeSurvey, TheBaseWidthMakesTheDefaultWidthWithoutOne) {
  // The widths without defaultColWidth follow from pixels: 10 digits of 7 and a padding of 5 are
  // 75, rounded up to a multiple of 8 gives 80, and (80 - 5) / 7 is 10.71. For 8 digits it is 61,
  // then 64, then 8.43. For 0 it is 5, then 8, and 8 / 12 is 0.67. A stated width includes the
  // padding, hence 12.5 less 5/7.
  struct Width {
    const char* format;
    double standard;
    int32_t base;
  } cases[] = {
    {"baseColWidth=\"10\"", 10.71, 10},
    {"baseColWidth=\"8\"", 8.43, 8},
    {"baseColWidth=\"0\"", 0.67, 0},  // 8 pixels, less than a digit and its padding
    {"baseColWidth=\"10\" defaultColWidth=\"12.5\"", 12.5 - 5.0 / 7, 10},
    {"", 8.43, 8},
  };
  for (const Width& c : cases) {
    const std::string source = with_case({"<sheetFormatPr " + std::string(c.format) + " defaultRowHeight=\"15\"/>"});
    // The same expectations hold for the package as given and after a save, which checks the
    // reader first and then what the writer makes of it.
    for (const std::string& xlsx : {source, resaved_quietly(source)}) {
      LoadOptions options;
      auto wb = open_workbook_from_memory(xlsx, options);
      const Worksheet& ws = wb->sheet(0);
      // The tolerance is far smaller than a hundredth, so 10.71 means the rounded number and not
      // 75 / 7. Column 20 has no width of its own and must show the sheet's.
      EXPECT_NEAR(ws.standard_column_width(), c.standard, 1e-9) << c.format;
      EXPECT_NEAR(ws.column_width(20), c.standard, 1e-9) << c.format;
      EXPECT_EQ(ws.base_column_width(), c.base) << c.format;
    }
  }
}

// A text's phonetic guide (its runs and their settings), and any child its declaration does not
// take, is named, in the shared strings and in a cell's own text alike; the text reads without it.
TEST(EngineAttributeSurvey, PhoneticGuidesOfTextsAreNamed) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::string("kanji"));
  MemorySink sink;
  save_workbook(wb, sink);
  // The same guide goes into both texts. The shared text also gets an element that no declaration
  // knows, to show that it is treated the same way as the guide.
  const std::string guide = "<rPh sb=\"0\" eb=\"2\"><t>kana</t></rPh><phoneticPr fontId=\"0\" type=\"Hiragana\"/>";
  std::string xlsx = engine_test::edit_part(sink.bytes, "xl/sharedStrings.xml", [&](std::string part) {
    return engine_test::replace(part, "<si><t>kanji</t></si>", "<si><t>kanji</t>" + guide + "<unknownBit/></si>");
  });
  xlsx = engine_test::edit_part(xlsx, "xl/worksheets/sheet1.xml", [&](std::string part) {
    return engine_test::replace(part, "</row>", "<c r=\"B1\" t=\"inlineStr\"><is><t>inline</t>" + guide + "</is></c></row>");
  });
  const auto [count, said] = warnings_of(xlsx);
  // Three from the shared string (rPh, phoneticPr and unknownBit) and two from the cell's own
  // text.
  EXPECT_EQ(count, 5u) << said;
  for (const char* item : {"the shared strings part: the element rPh of si (an element without a model)",
                           "the shared strings part: the element unknownBit of si (an element without a model)",
                           "the shared strings part: the element phoneticPr of si (an element without a model)",
                           "sheet \"Sheet1\": the element rPh of is (an element without a model)",
                           "sheet \"Sheet1\": the element phoneticPr of is (an element without a model)"})
    EXPECT_NE(said.find(item), std::string::npos) << item << " in:\n"
                                                  << said;
  LoadOptions options;
  auto back = open_workbook_from_memory(xlsx, options);
  // The guide has a text element of its own, "kana". It must not end up in the value of the cell.
  EXPECT_EQ(back->sheet(0).string_value(0, 0), "kanji");
  EXPECT_EQ(back->sheet(0).string_value(0, 1), "inline");
}

// The document properties parts: the identifier and the presentation format are kept, an element
// neither part's reader takes is named.
TEST(EngineAttributeSurvey, DocumentPropertiesKeepOrNameEachElement) {
  Workbook wb;
  wb.properties().title = "Book";
  MemorySink sink;
  save_workbook(wb, sink);
  std::string xlsx = engine_test::edit_part(sink.bytes, "docProps/core.xml", [](std::string part) {
    // Goes in before the closing tag of the part the engine wrote, and relies on the dc prefix
    // being declared at its root.
    return engine_test::replace(part, "</cp:coreProperties>", "<dc:identifier>urn:book:1</dc:identifier></cp:coreProperties>");
  });
  xlsx = engine_test::edit_part(xlsx, "docProps/app.xml", [](std::string part) {
    return engine_test::replace(part, "</Properties>", "<PresentationFormat>On-screen</PresentationFormat><Slides>3</Slides></Properties>");
  });
  const auto [count, said] = warnings_of(xlsx);
  // Of the three elements added to the two parts, only Slides may be named. The saved package is
  // then made quietly, because that warning is expected and resaved would report it as a failure.
  EXPECT_EQ(count, 1u) << said;
  EXPECT_NE(said.find("the part \"docProps/app.xml\": the element Slides (an element without a model)"), std::string::npos) << said;
  const auto parts = engine_test::package_parts(resaved_quietly(xlsx));
  EXPECT_NE(parts.at("docProps/core.xml").find("<dc:identifier>urn:book:1</dc:identifier>"), std::string::npos);
  EXPECT_NE(parts.at("docProps/app.xml").find("<PresentationFormat>On-screen</PresentationFormat>"), std::string::npos);
}

// Each view keeps its own zoom: in page-break preview, the normal view's is written as read, not
// replaced by the preview's; the current view's own is the zoom where that is not the default.
TEST(EngineAttributeSurvey, EachViewKeepsItsOwnZoom) {
  // The map holds the zoom attributes that must be written. One of the four that is not in it must
  // be absent, so the cases also check that nothing is made up. In the second case no
  // zoomScalePageLayoutView is given: the view is the page layout, so its 75 is written under that
  // name too. In the third, a zoom of 0 is not written back.
  struct Zooms {
    const char* view;
    std::map<std::string, std::string> back;
  } cases[] = {
    {"view=\"pageBreakPreview\" zoomScale=\"60\" zoomScaleNormal=\"85\" zoomScaleSheetLayoutView=\"60\"",
     {{"zoomScale", "60"}, {"zoomScaleNormal", "85"}, {"zoomScaleSheetLayoutView", "60"}}},
    {"view=\"pageLayout\" zoomScale=\"75\" zoomScaleNormal=\"85\"",
     {{"zoomScale", "75"}, {"zoomScaleNormal", "85"}, {"zoomScalePageLayoutView", "75"}}},
    {"zoomScaleNormal=\"120\" zoomScalePageLayoutView=\"0\"", {{"zoomScaleNormal", "120"}}},
  };
  for (const Zooms& c : cases) {
    const std::string source =
      with_case({"<sheetViews><sheetView " + std::string(c.view) + " workbookViewId=\"0\"/></sheetViews>"});
    auto back = attributes_of(engine_test::package_parts(resaved(source))["xl/worksheets/sheet1.xml"], "sheetView");
    for (const char* name : {"zoomScale", "zoomScaleNormal", "zoomScaleSheetLayoutView", "zoomScalePageLayoutView"}) {
      const auto want = c.back.find(name);
      // An empty text stands for "not written" on both sides of the comparison.
      EXPECT_EQ(back.count(name) ? back[name] : "", want == c.back.end() ? "" : want->second) << c.view << ": " << name;
    }
  }
}

// A print setting given without the flag that makes it count (fitToPage, useFirstPageNumber), or
// one resolution of the two, is kept as given.
TEST(EngineAttributeSurvey, PrintSettingsGivenAloneAreKept) {
  // Each text is a pageSetup by itself. The settings are given without their partners on purpose,
  // such as a fitToHeight without fitToPage, since a writer that looked at the flag first would
  // drop them.
  const char* const cases[] = {
    "verticalDpi=\"300\"",
    "horizontalDpi=\"600\" verticalDpi=\"300\"",
    "fitToHeight=\"3\"",
    "fitToWidth=\"2\"",
    "firstPageNumber=\"3\"",
    "scale=\"80\"",
    "paperSize=\"256\" paperWidth=\"100mm\" paperHeight=\"150mm\"",  // a size of its own
    "paperSize=\"256\"",
  };
  for (const char* given : cases) {
    const std::string source = with_case({"", "", "", "", "", "", "", "<pageSetup " + std::string(given) + "/>"});
    const auto want = attributes_of("<pageSetup " + std::string(given) + "/>", "pageSetup");
    auto back = attributes_of(engine_test::package_parts(resaved(source))["xl/worksheets/sheet1.xml"], "pageSetup");
    // Only the attributes given are compared; the writer may add others. Asking the map for one
    // that was lost gives an empty text, which then differs from the value wanted.
    for (const auto& [name, value] : want) EXPECT_EQ(back[name], value) << given << ": " << name;
  }
}

namespace {

// A styles part of one font after the default (`font`: its children), the cell A1 in it and in the
// named style "Mine" (`mine`: the attributes after its name and format), and one differential
// format (`dxf`: its children), which a rule of the sheet uses.
std::string small_styles(const std::string& font, const std::string& mine, const std::string& dxf) {
  // Font 1 is used by the cell format and by the format of the named style, so a change to it
  // reaches A1 both ways. There is a single cell format behind the default, which is why the
  // callers ask with_styles for one cell: a second would point behind the end of the list. The
  // text for the named style goes before its xfId and must not state one itself.
  return std::string(kStylesOpen) +
         "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><sz val=\"11\"/><name val=\"Calibri\"/>" +
         font +
         "</font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
         "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
         "</border></borders><cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" "
         "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
         "xfId=\"1\" applyFont=\"1\"/></cellXfs><cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
         "<cellStyle " +
         mine + " xfId=\"1\"/></cellStyles><dxfs count=\"1\"><dxf>" + dxf + "</dxf></dxfs></styleSheet>";
}

// A named style with no built-in id, for the tests that are about something else.
const std::string kMine = "name=\"Mine\"";

// The attributes of each colour child of the first differential format's fill ("fgColor rgb=..."),
// a line each.
std::string dxf_fill_colors(const std::string& styles) {
  std::string out;
  const XmlNode root = xml_of(styles);
  // Each step passes a null on when an element is missing, and the result is then an empty text. A
  // fill that was lost thus shows up as a difference in the comparison.
  const XmlNode* dxfs = root.child("dxfs");
  const XmlNode* fill = dxfs && !dxfs->children.empty() ? dxfs->children[0].child("fill") : nullptr;
  const XmlNode* pattern = fill ? fill->child("patternFill") : nullptr;
  for (const XmlNode& c : pattern ? pattern->children : std::vector<XmlNode>()) {
    out += c.name;
    // The attributes are listed in the order they are written, so the expected texts depend on it:
    // a theme colour reads "fgColor theme=4 tint=0.5".
    for (const auto& [name, value] : c.attrs) out += " " + name + "=" + value;
    out += "\n";
  }
  return out;
}

}  // namespace

// A solid differential fill keeps both its colours: the background it shows and the foreground
// the file gives beside it (written as given, or as the colour shown when it is the only one).
TEST(EngineAttributeSurvey, ADifferentialFillKeepsItsForegroundColour) {
  // In the third case the only colour is the foreground of a solid fill. It is the colour shown,
  // so it is expected in both places. The last case gives just a background, and no foreground may
  // be added to it.
  struct Fill {
    const char* given;
    const char* back;
  } cases[] = {
    {"<patternFill patternType=\"solid\"><fgColor rgb=\"FF00B050\"/><bgColor rgb=\"FFFFC7CE\"/></patternFill>",
     "fgColor rgb=FF00B050\nbgColor rgb=FFFFC7CE\n"},
    {"<patternFill><fgColor theme=\"4\" tint=\"0.5\"/><bgColor indexed=\"10\"/></patternFill>",
     "fgColor theme=4 tint=0.5\nbgColor indexed=10\n"},
    {"<patternFill patternType=\"solid\"><fgColor rgb=\"FF00B050\"/></patternFill>",
     "fgColor rgb=FF00B050\nbgColor rgb=FF00B050\n"},
    {"<patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill>", "bgColor rgb=FFFFC7CE\n"},
  };
  for (const Fill& c : cases) {
    const std::string source = with_styles(small_styles("", kMine, "<fill>" + std::string(c.given) + "</fill>"), 1);
    EXPECT_EQ(dxf_fill_colors(engine_test::package_parts(resaved(source))["xl/styles.xml"]), c.back) << c.given;
  }
}

// A font's character set is kept as the file states it, the default one too, in the styles part
// and in a note's run; one that is no byte is named and read as the default.
TEST(EngineAttributeSurvey, AFontsCharacterSetIsKeptAsStated) {
  for (const char* charset : {"1", "0", "128"}) {
    const std::string stated = "<charset val=\"" + std::string(charset) + "\"/>";
    std::string source = with_styles(small_styles(stated, kMine, "<font><b/></font>"), 1);
    // The run of the note gets the same character set as the font of the cell. The two are read
    // from different parts, and each has to keep it.
    source = engine_test::edit_part(source, kComments, [&](std::string part) {
      return engine_test::replace_element(part, "rPr", "<rPr><sz val=\"9\"/><rFont val=\"Tahoma\"/>" + stated + "</rPr>") + " ";
    });
    auto parts = engine_test::package_parts(resaved(source));
    // The source states no family for this font. The expected text has the one the writer adds
    // between the name and the character set, so this line also depends on the order of a font's
    // children.
    EXPECT_NE(parts["xl/styles.xml"].find("<name val=\"Calibri\"/><family val=\"2\"/>" + stated), std::string::npos)
      << charset << ": " << parts["xl/styles.xml"];
    EXPECT_NE(parts[kComments].find(stated), std::string::npos) << charset << ": " << parts[kComments];
  }
  // A byte ends at 255, so 300 cannot be kept. One warning has to quote the value and say what is
  // read in its place, and the saved styles must not contain a charset element at all.
  const std::string wide = with_styles(small_styles("<charset val=\"300\"/>", kMine, "<font><b/></font>"), 1);
  const auto [count, said] = warnings_of(wide);
  EXPECT_EQ(count, 1u) << said;
  EXPECT_NE(said.find("\"300\""), std::string::npos) << said;
  EXPECT_NE(said.find("the default character set"), std::string::npos) << said;
  EXPECT_EQ(engine_test::package_parts(resaved_quietly(wide))["xl/styles.xml"].find("<charset"), std::string::npos);
}

// A named style's built-in id is written back as the file gave it, whatever its name; a style the
// file gave none keeps the id of a built-in style's name.
TEST(EngineAttributeSurvey, ANamedStyleKeepsItsBuiltInId) {
  // The expected texts are the start of the element as it is written. The last one includes its
  // end, "/>", which shows that no builtinId was added for a name that is not built in. "Heading
  // 1" gets 16 when the file gives no id, but keeps a 20 that the file does give.
  struct Named {
    const char* given;
    const char* back;
  } cases[] = {
    {"name=\"Mine\" builtinId=\"3\"", "name=\"Mine\" xfId=\"1\" builtinId=\"3\""},
    {"name=\"Heading 1\" builtinId=\"20\"", "name=\"Heading 1\" xfId=\"1\" builtinId=\"20\""},
    {"name=\"Heading 1\"", "name=\"Heading 1\" xfId=\"1\" builtinId=\"16\""},
    {"name=\"Mine\"", "name=\"Mine\" xfId=\"1\"/>"},
  };
  for (const Named& c : cases) {
    const std::string source = with_styles(small_styles("", c.given, "<font><b/></font>"), 1);
    const std::string styles = engine_test::package_parts(resaved(source))["xl/styles.xml"];
    EXPECT_NE(styles.find("<cellStyle " + std::string(c.back)), std::string::npos) << c.given << ": " << styles;
  }
}

// A model's field left at its default is its attribute's declared default, which the writer leaves
// out: a new sheet or workbook writes none of the bound attributes that have a default.
template <class S, class C, size_t N>
void expect_declared_defaults(const char* element, const engine::files::xlsx::BoundAttribute<S, C> (&table)[N]) {
  using engine::files::xlsx::Bound;
  // A freshly made model stands for a new sheet or workbook. If a field started at another value
  // than the declared default, the writer, which leaves defaults out, would omit the attribute in
  // one case too many or write it for a document nobody changed.
  const S model{};
  for (const auto& b : table) {
    // Computed attributes, texts and those without a declared default have nothing to be compared
    // with and are passed over.
    if (b.kind == Bound::Computed || b.kind == Bound::Text || b.fallback.empty()) continue;
    const double value = b.get(model);
    double expected = 0;
    if (b.kind == Bound::Flag)
      expected = b.fallback == "true" || b.fallback == "1";
    else if (b.kind == Bound::Word)
      expected = double(std::find(b.words, b.words + b.word_count, b.fallback) - b.words);
    else
      expected = std::stod(std::string(b.fallback));
    EXPECT_EQ(value, expected) << element << " " << b.name << "=" << b.fallback;
  }
}

TEST(EngineAttributeSurvey, TheModelsDefaultsAreTheDeclaredOnes) {
  namespace x = engine::files::xlsx;
  // The tables are listed by hand: a new binding is checked here only once it has a line of its
  // own. The type of the model follows from the table, and the name is used just for the message
  // of a failure.
  expect_declared_defaults("sheetPr", x::kSheetPrBinding);
  expect_declared_defaults("outlinePr", x::kOutlinePrBinding);
  expect_declared_defaults("sheetFormatPr", x::kSheetFormatPrBinding);
  expect_declared_defaults("sortState", x::kSortStateBinding);
  expect_declared_defaults("sortCondition", x::kSortConditionBinding);
  expect_declared_defaults("sheetView", x::kSheetViewBinding);
  expect_declared_defaults("printOptions", x::kPrintOptionsBinding);
  expect_declared_defaults("pageMargins", x::kPageMarginsBinding);
  expect_declared_defaults("pageSetup", x::kPageSetupBinding);
  expect_declared_defaults("headerFooter", x::kHeaderFooterBinding);
  expect_declared_defaults("pageSetUpPr", x::kPageSetUpPrBinding);
  expect_declared_defaults("workbookPr", x::kWorkbookPrBinding);
  expect_declared_defaults("workbookView", x::kWorkbookViewBinding);
  expect_declared_defaults("fileRecoveryPr", x::kFileRecoveryBinding);
  expect_declared_defaults("calcPr", x::kCalcPrBinding);
  expect_declared_defaults("definedName", x::kDefinedNameBinding);
  expect_declared_defaults("alignment", x::kAlignmentBinding);
  expect_declared_defaults("protection", x::kProtectionBinding);
  expect_declared_defaults("cfRule", x::kCfRuleBinding);
  expect_declared_defaults("cfvo", x::kCfvoBinding);
  expect_declared_defaults("iconSet", x::kIconSetBinding);
}
