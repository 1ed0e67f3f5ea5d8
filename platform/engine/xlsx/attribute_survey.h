#pragma once
// The declaration of the elements the reader reads as settings, part by part, from the format's
// definitions of those elements: each element once, with the attributes it takes (read into the
// model and written back, or written anew from what it means: a view's workbook id, the default
// theme version) and the attributes it does not, each with its default. Whatever an element carries
// that its declaration does not take is named by a load warning (`survey_attributes`), once per
// kind: an attribute the declaration warns of when it is not at its default, and any attribute the
// declaration does not hold at all (those of extension namespaces too, by their local name). The
// children of the elements are declared the same way (`kBookChildren`, `kSheetChildren`,
// `kStylesChildren`): a child not taken is named. Elements outside these tables are read whole by
// readers of their own (cells, rules, filters, page setup) or named as items that are not kept.
//
// An attribute kept only while what it says holds is written from the model's state, not as read:
// the filter mode only while the auto-filter has columns that filter, a frozen split only while
// the panes are frozen, a selection as the sheet's shifts move it.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::files::xlsx {

struct SurveyedElement {
  std::string_view element;
  std::string_view kept;  // the attributes modelled, separated by spaces
  // The others the format defines for the element, each with its default after '=' where it has
  // one: an attribute at its default loses nothing and is not named.
  std::string_view warned;
};

// The worksheet part: sheetPr and its tabColor, outlinePr and pageSetUpPr, the first window's
// sheetView with its pane and selections, sheetFormatPr, col, sheetProtection, the auto-filter and
// sort states, the merged cells, the conditional formats and validations, hyperlink and the print settings (verticalDpi is written as the horizontal one, which files give
// alike).
inline constexpr SurveyedElement kSheetSurvey[] = {
  {"sheetPr", "codeName transitionEvaluation transitionEntry filterMode",
   "syncHorizontal=0 syncVertical=0 syncRef published=1 enableFormatConditionsCalculation=1"},
  // The tab's colour: an automatic one is no colour and is written as none.
  {"tabColor", "rgb indexed theme tint", "auto=0"},
  {"outlinePr", "summaryBelow summaryRight", "applyStyles=0 showOutlineSymbols=1"},
  {"pageSetUpPr", "fitToPage", "autoPageBreaks=1"},
  {"sheetView",
   "tabSelected showGridLines showRowColHeaders showZeros rightToLeft showFormulas showRuler showOutlineSymbols "
   "zoomScale zoomScaleNormal zoomScalePageLayoutView zoomScaleSheetLayoutView view topLeftCell workbookViewId",
   "windowProtection=0 defaultGridColor=1 showWhiteSpace=1 colorId=64"},
  {"pane", "xSplit ySplit topLeftCell activePane state", ""},
  {"selection", "pane activeCell sqref", "activeCellId=0"},
  {"sheetFormatPr", "baseColWidth defaultRowHeight customHeight zeroHeight defaultColWidth outlineLevelRow outlineLevelCol",
   "thickTop=0 thickBottom=0"},
  {"col", "min max width style hidden customWidth outlineLevel collapsed", "bestFit=0 phonetic=0"},
  // The cell data's rows (read by the cells' reader); their spans, a hint to readers, are left out.
  {"row", "r s customFormat ht customHeight hidden outlineLevel collapsed", "thickTop=0 thickBot=0 ph=0"},
  // Their cells: the metadata of dynamic arrays and rich values (cm, vm) has no model.
  {"c", "r s t", "cm vm ph=0"},
  // Their formulas: a shared formula is written as each cell's own formula (its t, ref and si are
  // kept as what they mean: si is no attribute a save writes); a data table's formula, whose
  // attributes (dt2D dtr del1 del2 r1 r2) go with it, is named whole.
  {"f", "t ref ca", "aca=0 bx=0"},
  {"sheetProtection",
   "password algorithmName hashValue saltValue spinCount sheet objects scenarios formatCells formatColumns formatRows "
   "insertColumns insertRows insertHyperlinks deleteColumns deleteRows selectLockedCells sort autoFilter pivotTables "
   "selectUnlockedCells",
   ""},
  // The auto-filter and the sort states (the part's and the filter's). The values a filter caches
  // (a top ten's cut-off, a dynamic filter's bounds) are recomputed by the programs that filter; a
  // sort condition by colour or icon (sortBy, which those of dxfId, iconSet and iconId serve) is
  // named whole, and its sortBy with it.
  {"autoFilter", "ref", ""},
  {"filterColumn", "colId hiddenButton", "showButton=1"},
  {"filters", "blank", "calendarType=none"},
  {"filter", "val", ""},
  {"dateGroupItem", "year month day hour minute second dateTimeGrouping", ""},
  {"top10", "top percent val", "filterVal"},
  {"dynamicFilter", "type", "val maxVal valIso maxValIso"},
  {"customFilters", "and", ""},
  {"customFilter", "operator val", ""},
  {"sortState", "columnSort caseSensitive ref", "sortMethod=none"},
  {"sortCondition", "descending ref customList", "sortBy=value dxfId iconSet=3Arrows iconId"},
  {"mergeCells", "count", ""},
  {"mergeCell", "ref", ""},
  // The rules (read whole and then into the sheet's rules): the input method a validation asks for,
  // the place of its prompt's window, the prompts' switch and a pivot table's formats have no model.
  {"conditionalFormatting", "sqref", "pivot=0"},
  {"cfRule",
   "type dxfId priority stopIfTrue aboveAverage percent bottom operator text timePeriod rank stdDev equalAverage", ""},
  {"dataValidations", "count", "disablePrompts=0 xWindow yWindow"},
  {"dataValidation",
   "type errorStyle operator allowBlank showDropDown showInputMessage showErrorMessage errorTitle error promptTitle "
   "prompt sqref",
   "imeMode=noControl"},
  {"hyperlink", "ref id location display tooltip", ""},
  {"printOptions", "horizontalCentered verticalCentered headings gridLines", "gridLinesSet=1"},
  {"pageMargins", "left right top bottom header footer", ""},
  {"pageSetup",
   "paperSize paperHeight paperWidth scale firstPageNumber fitToWidth fitToHeight pageOrder orientation blackAndWhite "
   "draft cellComments useFirstPageNumber errors horizontalDpi verticalDpi copies",
   "usePrinterDefaults=1"},
  {"headerFooter", "differentOddEven differentFirst scaleWithDoc alignWithMargins", ""},
  // The manual page breaks (a break not marked manual is named as an automatic one); the counts are
  // written from the breaks, and a break a pivot table placed has no model.
  {"rowBreaks", "count manualBreakCount", ""},
  {"colBreaks", "count manualBreakCount", ""},
  {"brk", "id min max man", "pt=0"},
};

// The workbook part: workbookPr, the first workbookView, sheet, definedName, calcPr, fileSharing
// and fileRecoveryPr.
inline constexpr SurveyedElement kWorkbookSurvey[] = {
  {"workbookPr",
   "date1904 refreshAllConnections showObjects updateLinks filterPrivacy hidePivotFieldList autoCompressPictures "
   "checkCompatibility defaultThemeVersion",
   "showBorderUnselectedTables=1 promptedSolutions=0 showInkAnnotation=1 backupFile=0 saveExternalLinkValues=1 codeName "
   "publishItems=0 showPivotChartFilter=0 allowRefreshQuery=0"},
  {"workbookView",
   "visibility minimized showHorizontalScroll showVerticalScroll showSheetTabs xWindow yWindow windowWidth "
   "windowHeight tabRatio firstSheet activeTab",
   "autoFilterDateGrouping=1"},
  {"calcPr",
   "calcId calcMode fullCalcOnLoad iterate iterateCount iterateDelta fullPrecision calcOnSave concurrentCalc "
   "concurrentManualCount forceFullCalc",
   "refMode=A1 calcCompleted=1"},
  {"fileSharing", "readOnlyRecommended userName reservationPassword algorithmName hashValue saltValue spinCount", ""},
  {"fileRecoveryPr", "autoRecover crashSave dataExtractLoad repairLoad", ""},
  {"fileVersion", "appName lastEdited lowestEdited rupBuild codeName", ""},
  // Kept as read, each attribute it declares (`declared_attributes`).
  {"smartTagPr", "embed show", ""},
  {"webPublishing", "css thicket longFileNames vml allowPng targetScreenSize dpi codePage characterSet", ""},
  // The protection of revisions (a shared workbook's) has no model.
  {"workbookProtection",
   "workbookPassword workbookAlgorithmName workbookHashValue workbookSaltValue workbookSpinCount lockStructure "
   "lockWindows",
   "workbookPasswordCharacterSet revisionsPassword revisionsPasswordCharacterSet lockRevision=0 "
   "revisionsAlgorithmName revisionsHashValue revisionsSaltValue revisionsSpinCount"},
  {"oleSize", "ref", ""},
  {"sheet", "name sheetId state id", ""},
  {"definedName", "name localSheetId hidden comment",
   "customMenu description help statusBar shortcutKey function=0 vbProcedure=0 xlm=0 functionGroupId publishToServer=0 "
   "workbookParameter=0"},
};

// The children of the workbook part's workbook and of the worksheet part's worksheet that are read
// (the mark-up compatibility wrapper of the absolute path among them; the items without a model
// and the parts their children name are named by kind elsewhere: `kWorkbookItems`, the sheet's
// `kItemsPassedOver`, the dropped parts).
inline constexpr SurveyedElement kBookChildren[] = {
  {"workbook",
   "fileVersion fileSharing workbookPr workbookProtection bookViews sheets externalReferences definedNames calcPr "
   "oleSize fileRecoveryPr pivotCaches AlternateContent customWorkbookViews smartTagTypes webPublishObjects "
   "functionGroups smartTagPr webPublishing",
   ""},
};

inline constexpr SurveyedElement kSheetChildren[] = {
  {"worksheet",
   "sheetPr dimension sheetViews sheetFormatPr cols sheetData sheetProtection protectedRanges autoFilter sortState "
   "mergeCells conditionalFormatting dataValidations hyperlinks printOptions pageMargins pageSetup headerFooter "
   "rowBreaks colBreaks cellWatches drawing legacyDrawing legacyDrawingHF picture oleObjects controls tableParts "
   "AlternateContent sheetCalcPr scenarios dataConsolidate customSheetViews phoneticPr customProperties ignoredErrors "
   "smartTags webPublishItems",
   ""},
  {"sheetPr", "tabColor outlinePr pageSetUpPr", ""},
  {"sheetView", "pane selection", "pivotSelection"},
};

// The comments part: a note's cell and author (its font is its first run's). A note's own id and the
// id of its shape, which the legacy drawing's shapes no longer carry, are written anew or not at all.
inline constexpr SurveyedElement kCommentsSurvey[] = {
  {"comment", "ref authorId", "guid shapeId=0"},
};

// The styles part, read whole into the styles of the cells, the named styles and the differential
// formats, and written anew from them: ids, counts and the xfs' apply flags are written from what
// the styles hold, a number format's id is the writer's own, and a colour that nothing gives is
// written as none, which means automatic (one given as auto is written so). A gradient is kept as
// read, every stop. Within a differential format the entries "dxf <element>" come first: its
// borders are thin lines and its underline single.
inline constexpr SurveyedElement kStylesSurvey[] = {
  {"numFmts", "count", ""},
  {"numFmt", "numFmtId formatCode", ""},
  {"fonts", "count", ""},
  {"fills", "count", ""},
  {"borders", "count", ""},
  {"cellStyleXfs", "count", ""},
  {"cellXfs", "count", ""},
  {"cellStyles", "count", ""},
  {"dxfs", "count", ""},
  {"b", "val", ""},
  {"i", "val", ""},
  {"strike", "val", ""},
  {"condense", "val", ""},
  {"extend", "val", ""},
  {"outline", "val", ""},
  {"shadow", "val", ""},
  {"u", "val", ""},
  {"vertAlign", "val", ""},
  {"sz", "val", ""},
  {"name", "val", ""},
  {"rFont", "val", ""},
  {"family", "val", ""},
  {"charset", "val", ""},
  {"scheme", "val", ""},
  {"color", "auto indexed rgb theme tint", ""},
  {"fgColor", "auto indexed rgb theme tint", ""},
  {"bgColor", "auto indexed rgb theme tint", ""},
  {"patternFill", "patternType", ""},
  {"gradientFill", "type degree left right top bottom", ""},
  {"stop", "position", ""},
  {"border", "diagonalUp diagonalDown", "outline=1"},
  {"left", "style", ""},
  {"right", "style", ""},
  {"top", "style", ""},
  {"bottom", "style", ""},
  {"diagonal", "style", ""},
  {"start", "style", ""},
  {"end", "style", ""},
  {"vertical", "style", ""},
  {"horizontal", "style", ""},
  {"xf",
   "numFmtId fontId fillId borderId xfId quotePrefix applyNumberFormat applyFont applyFill applyBorder applyAlignment "
   "applyProtection",
   "pivotButton=0"},
  {"alignment", "horizontal vertical textRotation wrapText indent justifyLastLine shrinkToFit readingOrder",
   "relativeIndent=0"},
  {"protection", "locked hidden", ""},
  {"cellStyle", "name xfId builtinId", "iLevel=0 hidden=0 customBuiltin=0"},
  {"dxf left", "", "style=thin"},
  {"dxf right", "", "style=thin"},
  {"dxf top", "", "style=thin"},
  {"dxf bottom", "", "style=thin"},
  {"dxf diagonal", "", "style=thin"},
  {"dxf start", "", "style=thin"},
  {"dxf end", "", "style=thin"},
  {"dxf vertical", "", "style=thin"},
  {"dxf horizontal", "", "style=thin"},
  {"dxf u", "", "val=single"},
  {"rgbColor", "rgb", ""},
  {"tableStyles", "count", "defaultTableStyle=TableStyleMedium9 defaultPivotStyle=PivotStyleLight16"},
};

// The children of the styles part's elements (and of the run properties of texts, rPr), as the
// attributes above: those modelled and those named, each named one with the value of its `val` at
// which it loses nothing after '=' (a flag's `val` is "1" when it has none). The lists that hold
// recently used colours and table styles are named as items of the part.
inline constexpr SurveyedElement kStylesChildren[] = {
  {"font", "b i strike condense extend outline shadow u vertAlign sz color name family charset scheme", ""},
  {"rPr", "b i strike u vertAlign sz color rFont family charset scheme", "condense=0 extend=0 outline=0 shadow=0"},
  {"fill", "patternFill gradientFill", ""},
  {"patternFill", "fgColor bgColor", ""},
  {"gradientFill", "stop", ""},
  {"stop", "color", ""},
  {"border", "left right top bottom diagonal start end vertical horizontal", ""},
  {"left", "color", ""},
  {"right", "color", ""},
  {"top", "color", ""},
  {"bottom", "color", ""},
  {"diagonal", "color", ""},
  {"start", "color", ""},
  {"end", "color", ""},
  {"vertical", "color", ""},
  {"horizontal", "color", ""},
  {"xf", "alignment protection", ""},
  {"dxf", "font numFmt fill border", "alignment protection"},
  {"dxf font", "b i strike u color", "name sz vertAlign family charset scheme condense=0 extend=0 outline=0 shadow=0"},
  {"dxf fill", "patternFill gradientFill", ""},
  {"dxf border", "left right top bottom diagonal vertical horizontal start end", ""},
};

// The lists of the styles part and what each holds (the walk of the children above reaches them
// through the items they hold).
inline constexpr SurveyedElement kStylesLists[] = {
  {"styleSheet", "numFmts fonts fills borders cellStyleXfs cellXfs cellStyles dxfs", ""},
  {"numFmts", "numFmt", ""},
  {"fonts", "font", ""},
  {"fills", "fill", ""},
  {"borders", "border", ""},
  {"cellStyleXfs", "xf", ""},
  {"cellXfs", "xf", ""},
  {"cellStyles", "cellStyle", ""},
  {"dxfs", "dxf", ""},
};

// The attributes of `attrs` (pairs of name and value) that the declaration `element` takes, in the
// declaration's order: an element read and written whole from its declaration.
template <class Attributes>
std::vector<std::pair<std::string, std::string>> declared_attributes(const SurveyedElement& element, const Attributes& attrs);

// Calls `each(name, default)` for each entry of a survey's list ("name" or "name=default"; the
// default "" when there is none).
template <class Each>
void survey_entries(std::string_view list, Each&& each) {
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(at, end - at);
    const size_t equals = entry.find('=');
    each(entry.substr(0, equals), equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1));
    at = end + 1;
  }
}

// Whether `name` is an entry of a survey's list; its default in `fallback` when asked.
inline bool survey_lists(std::string_view list, std::string_view name, std::string_view* fallback = nullptr) {
  bool found = false;
  survey_entries(list, [&](std::string_view entry, std::string_view value) {
    if (entry != name || found) return;
    found = true;
    if (fallback) *fallback = value;
  });
  return found;
}

// Whether an attribute's value is its default (a boolean in either of its forms).
inline bool survey_default(std::string_view value, std::string_view fallback) {
  const auto flag = [](std::string_view v) { return v == "1" || v == "true" ? 1 : v == "0" || v == "false" ? 0
                                                                                                           : -1; };
  return !fallback.empty() && (value == fallback || (flag(value) >= 0 && flag(value) == flag(fallback)));
}

// The entry of `element` in a survey, null for an element it does not hold.
template <size_t N>
const SurveyedElement* surveyed(const SurveyedElement (&survey)[N], std::string_view element) {
  for (const SurveyedElement& e : survey)
    if (e.element == element) return &e;
  return nullptr;
}

// Whether an attribute of `element` (by its local name) is one its declaration does not take and
// that says something: one it warns of, not at its default, or one it does not declare at all.
inline bool survey_not_taken(const SurveyedElement& element, std::string_view name, std::string_view value) {
  if (survey_lists(element.kept, name)) return false;
  std::string_view fallback;
  return !survey_lists(element.warned, name, &fallback) || !survey_default(value, fallback);
}

// The bound of the names one element's undeclared attributes add, whatever a hostile part gives.
inline constexpr size_t kMaxUndeclaredNames = 100;

// Notes in `out` (item -> kind, as the items without a model are named, the item after `prefix`)
// each attribute of `element`, by `name_of(i)` (its name and value) for i below `count`, that its
// declaration does not take.
template <class NameOf>
void survey_attributes(const SurveyedElement& element, size_t count, NameOf name_of, std::string_view prefix,
                       std::map<std::string, std::string>& out) {
  for (size_t i = 0; i < count; ++i) {
    const auto [name, value] = name_of(i);
    if (!survey_not_taken(element, name, value)) continue;
    std::string item = std::string(prefix) + "attribute " + std::string(name) + " of " + std::string(element.element);
    if (out.size() < kMaxUndeclaredNames || out.count(item)) out.emplace(std::move(item), "an attribute without a model");
  }
}

// The same for the children of an element whose children are declared (`children`): each child by
// `name_of(i)` that the declaration does not take and that says something (`says(i)`) is named.
template <class NameOf, class Says>
void survey_children(const SurveyedElement& children, size_t count, NameOf name_of, Says says, std::string_view prefix,
                     std::map<std::string, std::string>& out) {
  for (size_t i = 0; i < count; ++i) {
    const std::string_view name = name_of(i);
    if (name == "extLst" || survey_lists(children.kept, name) || !says(i)) continue;
    std::string item = std::string(prefix) + "element " + std::string(name) + " of " + std::string(children.element);
    if (out.size() < kMaxUndeclaredNames || out.count(item)) out.emplace(std::move(item), "an element without a model");
  }
}

// The same for an element whose attributes are looked up by name (`value_of(name)`: null when the
// element has none of that name): only the warned ones are looked up.
template <class ValueOf>
void survey_named(const SurveyedElement& element, ValueOf value_of, std::map<std::string, std::string>& out) {
  survey_entries(element.warned, [&](std::string_view name, std::string_view fallback) {
    if (const std::string* value = value_of(name); value && !survey_default(*value, fallback))
      out.emplace("attribute " + std::string(name) + " of " + std::string(element.element), "an attribute without a model");
  });
}

template <class Attributes>
std::vector<std::pair<std::string, std::string>> declared_attributes(const SurveyedElement& element, const Attributes& attrs) {
  std::vector<std::pair<std::string, std::string>> out;
  survey_entries(element.kept, [&](std::string_view name, std::string_view) {
    for (const auto& [n, v] : attrs)
      if (n == name) {
        out.emplace_back(std::string(name), v);
        break;
      }
  });
  return out;
}

}  // namespace engine::files::xlsx
