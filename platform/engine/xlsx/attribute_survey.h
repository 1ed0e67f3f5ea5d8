#pragma once
// The declaration of the elements the reader reads as settings, part by part, over the schema's
// declaration of every element (schema_declaration.h, generated from the schema's files): each
// element once, with the attributes it takes (read into the model and written back, or written
// anew from what it means: a view's workbook id, the default theme version) and the attributes it
// does not, each with its default. Whatever an element carries
// that its declaration does not take is named by a load warning (`survey_attributes`), once per
// kind: an attribute the declaration warns of when it is not at its default, and any attribute the
// declaration does not hold at all (those of extension namespaces too, by their local name). The
// children of the elements are declared the same way (`kBookChildren`, `kSheetChildren` with those
// of the auto-filter, the rules and the print settings, `kStylesChildren`, `kCommentsChildren`): a
// child not taken is named. Elements outside these tables are read whole by readers of their own
// (cells, rules, filters, page setup) or named as items that are not kept.
//
// An attribute kept only while what it says holds is written from the model's state, not as read:
// the filter mode only while the auto-filter has columns that filter, a frozen split only while
// the panes are frozen, a selection as the sheet's shifts move it, the outline's levels as the
// rows' and columns' highest, the view's window as the workbook's first (the one kept). A file
// that says otherwise is told so on load.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/xlsx/attribute_binding.h"
#include "engine/xlsx/book_bindings.h"
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/rule_bindings.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/style_bindings.h"
#include "schema_declaration.h"

namespace engine::files::xlsx {

// Each entry of the lists is "name", "name=default", "name:type" or "name:type=default". A type is
// one of bool (0, 1, true or false), int, uint (whole numbers of 32 bits), double, ref (a cell or
// an area), sqref (areas separated by spaces), hex (hexadecimal digits), base64, or an enumeration
// of words "(one|two|three)"; an entry without a type is a text. A value of the workbook or sheet
// part not of its type is named and read as the default (`survey_types`); an attribute whose
// reader checks its range and names a value out of it has no type. An element bound to the model
// (settings_bindings.h) keeps the attributes its binding names (`kKept`), each with the type and
// default its declaration gives.
struct SurveyedElement {
  std::string_view element;
  std::string_view kept;  // the attributes modelled, separated by spaces
  // What the format defines for the element (the schema's declaration, `schema_attributes`), each
  // with its default after '=' where it has one: an attribute not kept at its default loses
  // nothing and is not named.
  std::string_view warned;
};

// One entry of a list: its name, its type ("" for a text) and its default ("" for none).
using SurveyEntry = DeclaredAttribute;

// The declared default of a bound attribute as the survey's lists and warnings say it: a flag's
// as 1 or 0, the schema's true and false.
constexpr std::string_view kept_default(const BoundSpec& b) {
  if (b.type != "bool") return b.fallback;
  return b.fallback == "true" || b.fallback == "1" ? "1" : "0";
}

// A bound element's attributes (its binding, settings_bindings.h) as a list of those kept: each
// entry as its declaration gives it where the survey checks its type (its default `kept_default`),
// the name alone where its reader checks its value. Writes the list at `out` unless null; returns
// its length.
template <class S, class C, size_t N>
constexpr size_t write_kept_list(const BoundAttribute<S, C> (&binding)[N], char* out) {
  size_t at = 0;
  const auto put = [&](std::string_view text) {
    for (char c : text) {
      if (out) out[at] = c;
      ++at;
    }
  };
  for (const BoundSpec& b : binding) {
    if (at) put(" ");
    put(b.name);
    if (b.own_check || b.type.empty()) continue;
    put(":");
    put(b.type);
    if (b.fallback.empty()) continue;
    put("=");
    put(kept_default(b));
  }
  return at;
}

// The same for an element whose reader and writer take their names from its table (cell_bindings.h),
// each read by its reader, which checks its value.
template <size_t N>
constexpr size_t write_kept_list(const std::string_view (&names)[N], char* out) {
  size_t at = 0;
  for (std::string_view name : names) {
    if (at) {
      if (out) out[at] = ' ';
      ++at;
    }
    for (char c : name) {
      if (out) out[at] = c;
      ++at;
    }
  }
  return at;
}

template <const auto& Binding>
struct KeptList {
  static constexpr size_t size = write_kept_list(Binding, nullptr);
  static constexpr std::array<char, size> text = [] {
    std::array<char, size> list{};
    write_kept_list(Binding, list.data());
    return list;
  }();
};

// The kept attributes of the element `Binding` binds.
template <const auto& Binding>
inline constexpr std::string_view kKept{KeptList<Binding>::text.data(), KeptList<Binding>::size};

// The worksheet part: sheetPr and its tabColor, outlinePr and pageSetUpPr, the first window's
// sheetView with its pane and selections, sheetFormatPr, col, sheetProtection, the auto-filter and
// sort states, the merged cells, the conditional formats and validations, hyperlink and the print settings (verticalDpi is written as the horizontal one, which files give
// alike).
inline constexpr SurveyedElement kSheetSurvey[] = {
  {"sheetPr", kKept<kSheetPrBinding>, bound::kSheetPr},
  // The tab's colour: an automatic one is no colour and is written as none.
  {"tabColor", "rgb:hex indexed:uint theme:uint tint:double", schema_attributes("worksheet", "tabColor")},
  {"outlinePr", kKept<kOutlinePrBinding>, bound::kOutlinePr},
  {"pageSetUpPr", kKept<kPageSetUpPrBinding>, bound::kPageSetUpPr},
  {"sheetView", kKept<kSheetViewBinding>, bound::kSheetView},
  {"pane", kKept<kPaneBinding>, bound::kPane},
  {"selection", kKept<kSelectionBinding>, bound::kSelection},
  {"sheetFormatPr", kKept<kSheetFormatPrBinding>, bound::kSheetFormatPr},
  {"col", kKept<kColBinding>, bound::kCol},
  // The cell data's rows (read by the cells' reader, which names what a row, a cell or a formula
  // carries beyond these, those of other namespaces by their local names); their spans, a hint to
  // readers, are taken and written from the columns of each row's cells.
  {"row", kKept<kRowKept>, bound::kRow},
  // Their cells: the metadata of dynamic arrays and rich values (cm, vm) has no model.
  {"c", kKept<kCellKept>, bound::kCell},
  // Their formulas: a shared formula is written as each cell's own formula (its t, ref and si are
  // kept as what they mean: si is no attribute a save writes); a data table's formula, whose
  // attributes (dt2D dtr del1 del2 r1 r2) go with it, is named whole.
  {"f", kKept<kFormulaKept>, bound::kFormula},
  {"sheetProtection",
   "password:hex algorithmName hashValue:base64 saltValue:base64 spinCount:uint sheet:bool=0 objects:bool=0 "
   "scenarios:bool=0 formatCells:bool=1 formatColumns:bool=1 formatRows:bool=1 insertColumns:bool=1 insertRows:bool=1 "
   "insertHyperlinks:bool=1 deleteColumns:bool=1 deleteRows:bool=1 selectLockedCells:bool=0 sort:bool=1 "
   "autoFilter:bool=1 pivotTables:bool=1 selectUnlockedCells:bool=0",
   schema_attributes("worksheet", "sheetProtection")},
  // The auto-filter and the sort states (the part's and the filter's). The values a filter caches
  // (a top ten's cut-off, a dynamic filter's bounds) are recomputed by the programs that filter; a
  // sort condition by colour or icon (sortBy, which those of dxfId, iconSet and iconId serve) is
  // named whole, and its sortBy with it.
  {"autoFilter", kKept<kAutoFilterBinding>, bound::kAutoFilter},
  {"filterColumn", kKept<kFilterColumnBinding>, bound::kFilterColumn},
  {"filters", kKept<kFiltersBinding>, bound::kFilters},
  {"filter", kKept<kFilterBinding>, bound::kFilter},
  {"dateGroupItem", kKept<kDateGroupItemBinding>, bound::kDateGroupItem},
  {"top10", kKept<kTop10Binding>, bound::kTop10},
  {"dynamicFilter", kKept<kDynamicFilterBinding>, bound::kDynamicFilter},
  {"customFilters", kKept<kCustomFiltersBinding>, bound::kCustomFilters},
  {"customFilter", kKept<kCustomFilterBinding>, bound::kCustomFilter},
  {"sortState", kKept<kSortStateBinding>, bound::kSortState},
  {"sortCondition", kKept<kSortConditionBinding>, bound::kSortCondition},
  {"mergeCells", kKept<kMergeCellsKept>, bound::kMergeCells},
  {"mergeCell", kKept<kMergeCellKept>, bound::kMergeCell},
  // The rules (read whole and then into the sheet's rules): the input method a validation asks for,
  // the place of its prompt's window, the prompts' switch and a pivot table's formats have no model.
  {"conditionalFormatting", kKept<kConditionalFormattingBinding>, bound::kConditionalFormatting},
  {"cfRule", kKept<kCfRuleBinding>, bound::kCfRule},
  {"dataValidations", "count", schema_attributes("worksheet", "dataValidations")},
  {"dataValidation", kKept<kDataValidationBinding>, bound::kDataValidation},
  {"hyperlink", kKept<kHyperlinkKept>, bound::kHyperlink},
  {"printOptions", kKept<kPrintOptionsBinding>, bound::kPrintOptions},
  {"pageMargins", kKept<kPageMarginsBinding>, bound::kPageMargins},
  {"pageSetup", kKept<kPageSetupBinding>, bound::kPageSetup},
  {"headerFooter", kKept<kHeaderFooterBinding>, bound::kHeaderFooter},
  // The manual page breaks (a break not marked manual is named as an automatic one); the counts are
  // written from the breaks, and a break a pivot table placed has no model.
  {"rowBreaks", "count manualBreakCount", schema_attributes("worksheet", "rowBreaks")},
  {"colBreaks", "count manualBreakCount", schema_attributes("worksheet", "colBreaks")},
  {"brk", kKept<kBrkBinding>, bound::kBrk},
};

// The workbook part: workbookPr, the first workbookView, sheet, definedName, calcPr, fileSharing
// and fileRecoveryPr. The window's place and size, the iteration's count and delta, the count of
// processors, a sheet's state and a name's sheet are read by readers that name a value out of
// their ranges.
inline constexpr SurveyedElement kWorkbookSurvey[] = {
  {"workbookPr", kKept<kWorkbookPrBinding>, bound::kWorkbookPr},
  {"workbookView", kKept<kWorkbookViewBinding>, bound::kWorkbookView},
  {"calcPr", kKept<kCalcPrBinding>, bound::kCalcPr},
  {"fileSharing",
   "readOnlyRecommended:bool=0 userName reservationPassword:hex algorithmName hashValue:base64 saltValue:base64 "
   "spinCount:uint",
   schema_attributes("workbook", "fileSharing")},
  {"fileRecoveryPr", kKept<kFileRecoveryBinding>, bound::kFileRecovery},
  {"fileVersion", kKept<kFileVersionBinding>, bound::kFileVersion},
  // Kept as read, each attribute it declares (`declared_attributes`).
  {"smartTagPr", "embed:bool=0 show:(all|none|noIndicator)=all", schema_attributes("workbook", "smartTagPr")},
  {"webPublishing",
   "css:bool=1 thicket:bool=1 longFileNames:bool=1 vml:bool=0 allowPng:bool=0 "
   "targetScreenSize:(544x376|640x480|720x512|800x600|1024x768|1152x882|1152x900|1280x1024|1600x1200|1800x1440|"
   "1920x1200)=800x600 dpi:uint=96 codePage:uint characterSet",
   schema_attributes("workbook", "webPublishing")},
  // The protection of revisions (a shared workbook's) has no model.
  {"workbookProtection",
   "workbookPassword:hex workbookAlgorithmName workbookHashValue:base64 workbookSaltValue:base64 "
   "workbookSpinCount:uint lockStructure:bool=0 lockWindows:bool=0",
   schema_attributes("workbook", "workbookProtection")},
  {"oleSize", kKept<kOleSizeBinding>, bound::kOleSize},
  {"sheet", kKept<kSheetBinding>, bound::kSheet},
  {"definedName", kKept<kDefinedNameBinding>, bound::kDefinedName},
};

// Whether each entry of an element's kept list that gives a type (and a default) gives the type
// (and the default, a flag's as 1 or 0) its declaration gives: the hand-written lists held to the
// schema by the compiler.
// (The kept lists built from a binding are walked a character at a time: string_view's find does
// not run at compile time over them in a sanitized build.)
constexpr bool kept_as_declared(const SurveyedElement& e) {
  const std::string_view list = e.kept;
  for (size_t at = 0; at < list.size();) {
    size_t end = at, colon = std::string_view::npos, equals = std::string_view::npos;
    for (; end < list.size() && list[end] != ' '; ++end) {
      if (list[end] == '=' && equals == std::string_view::npos) equals = end;
      if (list[end] == ':' && colon == std::string_view::npos && equals == std::string_view::npos) colon = end;
    }
    const size_t name_end = colon < end ? colon : equals < end ? equals
                                                               : end,
                 type_end = equals < end ? equals : end;
    const DeclaredAttribute kept{list.substr(at, name_end - at),
                                 colon < end ? list.substr(colon + 1, type_end - colon - 1) : std::string_view(),
                                 equals < end ? list.substr(equals + 1, end - equals - 1) : std::string_view()};
    at = end + 1;
    if (kept.type.empty() && kept.fallback.empty()) continue;
    const DeclaredAttribute declared = declared_attribute(e.warned, kept.name);
    if (kept.type != declared.type) return false;
    const std::string_view fallback =
      declared.type != "bool" ? declared.fallback : declared.fallback == "true" || declared.fallback == "1" ? "1"
                                                                                                            : "0";
    if (!kept.fallback.empty() && kept.fallback != fallback) return false;
  }
  return true;
}
template <size_t N>
constexpr bool all_kept_as_declared(const SurveyedElement (&survey)[N]) {
  for (const SurveyedElement& e : survey)
    if (!kept_as_declared(e)) return false;
  return true;
}
static_assert(all_kept_as_declared(kSheetSurvey), "a kept attribute's type or default is not the schema's");
static_assert(all_kept_as_declared(kWorkbookSurvey), "a kept attribute's type or default is not the schema's");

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
  // The auto-filter and the sort states: a column holding a criterion its declaration does not take
  // (by colour or by icon) is left out whole, as well as named.
  {"autoFilter", "filterColumn sortState", ""},
  {"filterColumn", "filters top10 customFilters dynamicFilter", ""},
  {"filters", "filter dateGroupItem", ""},
  {"customFilters", "customFilter", ""},
  {"sortState", "sortCondition", ""},
  // The rules: a colour scale, data bar or icon set is read to be named as a rule without a model.
  {"conditionalFormatting", "cfRule", ""},
  {"cfRule", "formula colorScale dataBar iconSet", ""},
  {"dataValidations", "dataValidation", ""},
  {"dataValidation", "formula1 formula2", ""},
  // The print settings.
  {"printOptions", "", ""},
  {"pageMargins", "", ""},
  {"pageSetup", "", ""},
  {"headerFooter", "oddHeader oddFooter evenHeader evenFooter firstHeader firstFooter", ""},
  {"rowBreaks", "brk", ""},
  {"colBreaks", "brk", ""},
};

// The comments part: a note's cell and author (its font is its first run's). A note's own id and the
// id of its shape, which the legacy drawing's shapes no longer carry, are written anew or not at all
// (a shape id of 0, which the schema gives no default, names no shape and says nothing).
inline constexpr SurveyedElement kCommentsSurvey[] = {
  {"comment", kKept<kCommentKept>, "guid shapeId:uint=0"},
};

// The children of a note: its own properties (commentPr) have no model.
inline constexpr SurveyedElement kCommentsChildren[] = {
  {"comment", "text", ""},
};

// The children of a rich text (a shared string's si, a cell's own is, a note's text) and of its runs
// (a run's properties are declared with the styles part's, rPr): the phonetic guide of a text (its
// runs rPh and their settings phoneticPr) has no model.
inline constexpr SurveyedElement kTextChildren[] = {
  {"si", "t r", ""},
  {"is", "t r", ""},
  {"text", "t r", ""},
  {"r", "rPr t", ""},
};

// The styles part, read whole into the styles of the cells, the named styles and the differential
// formats, and written anew from them: ids, counts and the xfs' apply flags are written from what
// the styles hold, a number format's id is the writer's own, and a colour that nothing gives is
// written as none, which means automatic (one given as auto is written so). A gradient is kept as
// read, every stop. Within a differential format the entries "dxf <element>" come first: its
// borders are thin lines and its underline single.
inline constexpr SurveyedElement kStylesSurvey[] = {
  {"numFmts", "count", schema_attributes("styles", "numFmts")},
  {"numFmt", kKept<kNumFmtBinding>, bound::kNumFmt},
  {"fonts", "count", schema_attributes("styles", "fonts")},
  {"fills", "count", schema_attributes("styles", "fills")},
  {"borders", "count", schema_attributes("styles", "borders")},
  {"cellStyleXfs", "count", schema_attributes("styles", "cellStyleXfs")},
  {"cellXfs", "count", schema_attributes("styles", "cellXfs")},
  {"cellStyles", "count", schema_attributes("styles", "cellStyles")},
  {"dxfs", "count", schema_attributes("styles", "dxfs")},
  {"b", kKept<kFlagPropertyBinding>, schema_attributes("styles", "b")},
  {"i", kKept<kFlagPropertyBinding>, schema_attributes("styles", "i")},
  {"strike", kKept<kFlagPropertyBinding>, schema_attributes("styles", "strike")},
  {"condense", kKept<kFlagPropertyBinding>, schema_attributes("styles", "condense")},
  {"extend", kKept<kFlagPropertyBinding>, schema_attributes("styles", "extend")},
  {"outline", kKept<kFlagPropertyBinding>, schema_attributes("styles", "outline")},
  {"shadow", kKept<kFlagPropertyBinding>, schema_attributes("styles", "shadow")},
  {"u", kKept<kUnderlineBinding>, schema_attributes("styles", "u")},
  {"vertAlign", kKept<kVertAlignBinding>, schema_attributes("styles", "vertAlign")},
  {"sz", kKept<kSizeBinding>, schema_attributes("styles", "sz")},
  {"name", kKept<kFontNameBinding>, schema_attributes("styles", "name")},
  {"rFont", kKept<kFontNameBinding>, schema_attributes("strings", "rFont")},
  {"family", kKept<kFamilyBinding>, schema_attributes("styles", "family")},
  {"charset", kKept<kCharsetBinding>, schema_attributes("styles", "charset")},
  {"scheme", kKept<kSchemeBinding>, schema_attributes("styles", "scheme")},
  {"color", kKept<kColorBinding>, bound::kColor},
  {"fgColor", kKept<kColorBinding>, bound::kColor},
  {"bgColor", kKept<kColorBinding>, bound::kColor},
  {"patternFill", kKept<kPatternFillBinding>, bound::kPatternFill},
  {"gradientFill", kKept<kGradientFillBinding>, bound::kGradientFill},
  {"stop", kKept<kStopBinding>, bound::kStop},
  {"border", kKept<kBorderBinding>, bound::kBorder},
  {"left", kKept<kBorderLineBinding>, schema_attributes("styles", "left")},
  {"right", kKept<kBorderLineBinding>, schema_attributes("styles", "right")},
  {"top", kKept<kBorderLineBinding>, schema_attributes("styles", "top")},
  {"bottom", kKept<kBorderLineBinding>, schema_attributes("styles", "bottom")},
  {"diagonal", kKept<kBorderLineBinding>, schema_attributes("styles", "diagonal")},
  {"start", kKept<kBorderLineBinding>, schema_attributes("styles", "start")},
  {"end", kKept<kBorderLineBinding>, schema_attributes("styles", "end")},
  {"vertical", kKept<kBorderLineBinding>, schema_attributes("styles", "vertical")},
  {"horizontal", kKept<kBorderLineBinding>, schema_attributes("styles", "horizontal")},
  {"xf", kKept<kXfBinding>, bound::kXf},
  {"alignment", kKept<kAlignmentBinding>, bound::kAlignment},
  {"protection", kKept<kProtectionBinding>, bound::kProtection},
  {"cellStyle", kKept<kCellStyleBinding>, bound::kCellStyle},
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
  {"rgbColor", kKept<kRgbColorBinding>, bound::kRgbColor},
  {"tableStyles", "count", "defaultTableStyle=TableStyleMedium9 defaultPivotStyle=PivotStyleLight16"},
};
static_assert(all_kept_as_declared(kStylesSurvey), "a kept attribute's type or default is not the schema's");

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
// declaration's order, each as its type is written (one not of its type is left out): an element
// read and written whole from its declaration.
template <class Attributes>
std::vector<std::pair<std::string, std::string>> declared_attributes(const SurveyedElement& element, const Attributes& attrs);

// Calls `each(entry)` for each entry of a survey's list.
template <class Each>
void survey_each(std::string_view list, Each&& each) {
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    each(declared_entry(list.substr(at, end - at)));
    at = end + 1;
  }
}

// Calls `each(name, default)` for each entry of a survey's list (the default "" when there is none).
template <class Each>
void survey_entries(std::string_view list, Each&& each) {
  survey_each(list, [&](const SurveyEntry& e) { each(e.name, e.fallback); });
}

// The entry `name` of a survey's list, when it has one: the first entry of that name, the list
// read up to it.
inline bool survey_entry(std::string_view list, std::string_view name, SurveyEntry& out) {
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(at, end - at);
    if (entry.compare(0, name.size(), name) == 0) {  // only an entry that starts with the name is read
      const SurveyEntry e = declared_entry(entry);
      if (e.name == name) {
        out = e;
        return true;
      }
    }
    at = end + 1;
  }
  return false;
}

// Whether `name` is an entry of a survey's list; its default in `fallback` when asked.
inline bool survey_lists(std::string_view list, std::string_view name, std::string_view* fallback = nullptr) {
  SurveyEntry e;
  if (!survey_entry(list, name, e)) return false;
  if (fallback) *fallback = e.fallback;
  return true;
}

// Calls `each(name, default)` for each attribute the declaration of `element` holds and does not
// keep.
template <class Each>
void survey_warned(const SurveyedElement& element, Each&& each) {
  survey_entries(element.warned, [&](std::string_view name, std::string_view fallback) {
    if (!survey_lists(element.kept, name)) each(name, fallback);
  });
}

// A boolean's value (1 or 0), -1 for a text that is none.
inline int survey_flag(std::string_view v) { return v == "1" || v == "true" ? 1 : v == "0" || v == "false" ? 0
                                                                                                           : -1; }

// A decimal number as the format writes one (a sign, digits, a fraction and an exponent), finite.
inline bool survey_number(std::string_view v, double& out) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.size() > 64 || v.front() == '+') return false;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
}

// A whole number in [lo, hi] written as digits after an optional sign.
inline bool survey_whole(std::string_view v, int64_t lo, int64_t hi, int64_t& out) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.size() > 20 || v.front() == '+') return false;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && end == v.data() + v.size() && out >= lo && out <= hi;
}

// Whether `v` is a cell ("B3", "$B$3") or an area of two ("A1:B3").
inline bool survey_area(std::string_view v) {
  const auto cell = [](std::string_view c) {
    size_t at = c.substr(0, 1) == "$", letters = 0, digits = 0;
    for (; at < c.size() && ((c[at] >= 'A' && c[at] <= 'Z') || (c[at] >= 'a' && c[at] <= 'z')); ++at) ++letters;
    at += c.substr(at, 1) == "$";
    for (; at < c.size() && c[at] >= '0' && c[at] <= '9'; ++at) ++digits;
    return at == c.size() && letters >= 1 && letters <= 3 && digits >= 1 && digits <= 7;
  };
  const size_t colon = v.find(':');
  return colon == std::string_view::npos ? cell(v) : cell(v.substr(0, colon)) && cell(v.substr(colon + 1));
}

// A value of a type without the blanks around it, which the format's types collapse.
inline std::string_view survey_collapsed(std::string_view v) {
  const size_t first = v.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : v.substr(first, v.find_last_not_of(" \t\r\n") + 1 - first);
}

// Whether `value` is of the declared `type` (any text is of no type).
inline bool survey_typed(std::string_view type, std::string_view value) {
  int64_t whole = 0;
  double number = 0;
  if (type.empty()) return true;
  value = survey_collapsed(value);
  if (type == "bool") return survey_flag(value) >= 0;
  if (type == "int") return survey_whole(value, INT32_MIN, INT32_MAX, whole);
  if (type == "uint") return survey_whole(value, 0, UINT32_MAX, whole);
  if (type == "double") return survey_number(value, number);
  if (type == "ref") return survey_area(value);
  if (type == "hex" || type == "base64") {
    const std::string_view digits = type == "hex" ? "0123456789ABCDEFabcdef" : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    return !value.empty() && value.find_first_not_of(digits) == std::string_view::npos;
  }
  if (type == "sqref") {
    bool any = false;
    for (size_t at = 0; at <= value.size();) {
      const size_t end = std::min(value.find(' ', at), value.size());
      if (end > at && !survey_area(value.substr(at, end - at))) return false;
      any |= end > at;
      at = end + 1;
    }
    return any;
  }
  if (type.size() >= 2 && type.front() == '(' && type.back() == ')')
    for (size_t at = 1; at < type.size();) {
      const size_t end = std::min(type.find('|', at), type.size() - 1);
      if (type.substr(at, end - at) == value) return true;
      at = end + 1;
    }
  return false;
}

// What a value of `type` is, as a warning says it.
inline std::string survey_expected(std::string_view type) {
  if (type == "bool") return "a boolean (0, 1, true or false)";
  if (type == "int") return "a whole number of 32 bits";
  if (type == "uint") return "a whole number from 0 to 4294967295";
  if (type == "double") return "a number";
  if (type == "ref") return "a cell or an area";
  if (type == "sqref") return "a list of areas";
  if (type == "hex") return "a hexadecimal number";
  if (type == "base64") return "base64 data";
  std::string words = "one of ";
  for (char c : type.substr(1, type.size() - 2)) words += c == '|' ? std::string_view(", ") : std::string_view(&c, 1);
  return words;
}

// The value of `type` as a writer writes it: a boolean as 1 or 0, a whole number without sign or
// leading zeros; others as read.
inline std::string survey_typed_value(std::string_view type, std::string_view value) {
  int64_t whole = 0;
  if (!type.empty()) value = survey_collapsed(value);
  if (type == "bool" && survey_flag(value) >= 0) return survey_flag(value) ? "1" : "0";
  if ((type == "int" || type == "uint") && survey_whole(value, INT32_MIN, UINT32_MAX, whole)) return std::to_string(whole);
  return std::string(value);
}

// Whether an attribute's value is its default: a boolean and a number in either of their forms.
inline bool survey_default(std::string_view value, std::string_view fallback) {
  double a = 0, b = 0;
  return !fallback.empty() && (value == fallback || (survey_flag(value) >= 0 && survey_flag(value) == survey_flag(fallback)) ||
                               (survey_number(value, a) && survey_number(fallback, b) && a == b));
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

// Reads the attributes of `element` (by `name_of(i)`, its name and value, for i below `count`) by
// the types its declaration gives those it takes: a value not of its type is named by
// `note(name, value, expected, default)` and read as its default by `reset(i, default)` (a default
// of "" reads it as absent); one of its type with blanks around it is read without them, by
// `reset(i, value)`.
template <class NameOf, class Reset, class Note>
void survey_types(const SurveyedElement& element, size_t count, NameOf name_of, Reset reset, Note note) {
  if (element.kept.find(':') == std::string_view::npos) return;  // no typed entry (a cell's, a row's)
  for (size_t i = 0; i < count; ++i) {
    const auto [name, value] = name_of(i);
    SurveyEntry e;
    if (!survey_entry(element.kept, name, e) || e.type.empty()) continue;
    if (survey_typed(e.type, value)) {
      if (const std::string_view collapsed = survey_collapsed(value); collapsed.size() != std::string_view(value).size())
        reset(i, std::string(collapsed));
      continue;
    }
    note(std::string_view(name), std::string_view(value), survey_expected(e.type), e.fallback);
    reset(i, e.fallback);
  }
}

// The same over a list of attributes (pairs of name and value), a value read as absent taken out.
template <class Note>
void survey_types(const SurveyedElement& element, std::vector<std::pair<std::string, std::string>>& attrs, Note note) {
  std::vector<bool> absent(attrs.size());
  survey_types(
    element, attrs.size(), [&](size_t i) { return std::pair<std::string_view, std::string_view>(attrs[i].first, attrs[i].second); },
    [&](size_t i, std::string_view fallback) {
      attrs[i].second = std::string(fallback);
      absent[i] = fallback.empty();
    },
    note);
  size_t kept = 0;
  for (size_t i = 0; i < attrs.size(); ++i)
    if (!absent[i] && kept++ != i) attrs[kept - 1] = std::move(attrs[i]);
  attrs.resize(kept);
}

template <class Attributes>
std::vector<std::pair<std::string, std::string>> declared_attributes(const SurveyedElement& element, const Attributes& attrs) {
  std::vector<std::pair<std::string, std::string>> out;
  survey_each(element.kept, [&](const SurveyEntry& e) {
    for (const auto& [n, v] : attrs)
      if (n == e.name) {
        if (survey_typed(e.type, v)) out.emplace_back(std::string(e.name), survey_typed_value(e.type, v));
        break;
      }
  });
  return out;
}

}  // namespace engine::files::xlsx
