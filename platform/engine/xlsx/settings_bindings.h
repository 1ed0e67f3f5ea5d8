#pragma once
// The typed settings elements of the sheet and workbook parts, each attribute tied to the model's
// field (attribute_binding.h), in the order a save writes them. The tables are also the attributes
// the load's survey keeps of each element (attribute_survey.h, `kKept`); one `checked_by_type` has
// its value checked by its declared type on load before its reader reads it.

#include <string>
#include <string_view>
#include <utility>

#include "engine/document.h"
#include "engine/page_setup.h"
#include "engine/worksheet.h"
#include "engine/xlsx/attribute_binding.h"
#include "engine/xlsx/settings_parts.h"

namespace engine::files::xlsx {

// The words of the enumerated attributes, in the order of the bound field's values.
inline constexpr std::string_view kViewTypeWords[] = {"normal", "pageBreakPreview", "pageLayout"};
inline constexpr std::string_view kPageOrderWords[] = {"downThenOver", "overThenDown"};
// PrintCommentsType and PrintErrorsType.
inline constexpr std::string_view kPrintCommentsWords[] = {"asDisplayed", "none", "atEnd"};
inline constexpr std::string_view kPrintErrorsWords[] = {"blank", "dash", "displayed", "NA"};
// DisplayDrawingObjects, UpdateLinksType, CalcMode.
inline constexpr std::string_view kShowObjectsWords[] = {"all", "placeholders", "none"};
inline constexpr std::string_view kUpdateLinksWords[] = {"userSet", "never", "always"};
inline constexpr std::string_view kCalcModeWords[] = {"auto", "autoNoTable", "manual"};
// A window hidden or very hidden is hidden.
inline constexpr std::string_view kVisibilityWords[] = {"visible", "hidden", "veryHidden"};

// The view's own zooms by ViewType (0: none), written by the sheet's writer.
inline constexpr std::string_view kOwnZoomNames[] = {"zoomScaleNormal", "zoomScaleSheetLayoutView", "zoomScalePageLayoutView"};

namespace bound {
constexpr std::string_view kSheetPr = schema_attributes("worksheet", "sheetPr");
constexpr std::string_view kOutlinePr = schema_attributes("worksheet", "outlinePr");
constexpr std::string_view kSheetView = schema_attributes("worksheet", "sheetView");
constexpr std::string_view kPrintOptions = schema_attributes("worksheet", "printOptions");
constexpr std::string_view kPageMargins = schema_attributes("worksheet", "pageMargins");
constexpr std::string_view kPageSetup = schema_attributes("worksheet", "pageSetup");
constexpr std::string_view kHeaderFooter = schema_attributes("worksheet", "headerFooter");
constexpr std::string_view kPageSetUpPr = schema_attributes("worksheet", "pageSetUpPr");
constexpr std::string_view kWorkbookPr = schema_attributes("workbook", "workbookPr");
constexpr std::string_view kWorkbookView = schema_attributes("workbook", "workbookView");
constexpr std::string_view kFileRecovery = schema_attributes("workbook", "fileRecoveryPr");
constexpr std::string_view kFileVersion = schema_attributes("workbook", "fileVersion");
constexpr std::string_view kCalcPr = schema_attributes("workbook", "calcPr");

// useFirstPageNumber says the page numbers are not automatic.
inline double first_page_numbered(const PageSetup& p) { return p.auto_first_page_number ? 0 : 1; }
inline void set_first_page_numbered(PageSetup& p, double v) { p.auto_first_page_number = v == 0; }
inline double view_visibility(const BookView& v) { return v.hidden ? 1 : 0; }
inline void set_view_visibility(BookView& v, double word) { v.hidden = word > 0; }
}  // namespace bound

inline constexpr BoundAttribute<SheetProperties> kSheetPrBinding[] = {
  bind_flag<&SheetProperties::transition_evaluation>(bound::kSheetPr, "transitionEvaluation"),
  bind_flag<&SheetProperties::transition_entry>(bound::kSheetPr, "transitionEntry"),
  bind_flag<&SheetProperties::filter_mode>(bound::kSheetPr, "filterMode"),
  bind<&SheetProperties::code_name>(bound::kSheetPr, "codeName", Bound::Text),
};

inline constexpr BoundAttribute<SheetProperties> kOutlinePrBinding[] = {
  bind_flag<&SheetProperties::summary_below>(bound::kOutlinePr, "summaryBelow"),
  bind_flag<&SheetProperties::summary_right>(bound::kOutlinePr, "summaryRight"),
};

// sheetView: the tab's selection, the first visible cell, the views' own zooms and the window's id
// are written from what they mean (the active sheet's tab is selected; the one window kept is 0).
inline constexpr BoundAttribute<SheetView> kSheetViewBinding[] = {
  bind_flag<&SheetView::formulas>(bound::kSheetView, "showFormulas"),
  bind_flag<&SheetView::gridlines>(bound::kSheetView, "showGridLines"),
  bind_flag<&SheetView::headers>(bound::kSheetView, "showRowColHeaders"),
  bind_flag<&SheetView::zeros>(bound::kSheetView, "showZeros"),
  bind_flag<&SheetView::right_to_left>(bound::kSheetView, "rightToLeft"),
  bind_flag<&SheetView::ruler>(bound::kSheetView, "showRuler"),
  bind_flag<&SheetView::outline_symbols>(bound::kSheetView, "showOutlineSymbols"),
  checked_by_type(bind_computed<SheetView>(bound::kSheetView, "tabSelected")),
  bind_word<&SheetView::view>(bound::kSheetView, "view", kViewTypeWords),
  bind_computed<SheetView>(bound::kSheetView, "topLeftCell"),
  bind<&SheetView::zoom>(bound::kSheetView, "zoomScale", Bound::Whole, kMinZoom, kMaxZoom),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[0]),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[1]),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[2]),
  bind_computed<SheetView>(bound::kSheetView, "workbookViewId"),
};

inline constexpr BoundAttribute<PageSetup> kPrintOptionsBinding[] = {
  bind_flag<&PageSetup::center_horizontally>(bound::kPrintOptions, "horizontalCentered"),
  bind_flag<&PageSetup::center_vertically>(bound::kPrintOptions, "verticalCentered"),
  bind_flag<&PageSetup::print_headings>(bound::kPrintOptions, "headings"),
  bind_flag<&PageSetup::print_gridlines>(bound::kPrintOptions, "gridLines"),
};

inline constexpr BoundAttribute<PageMargins> kPageMarginsBinding[] = {
  bind<&PageMargins::left>(bound::kPageMargins, "left", Bound::Number, 0, kMaxMarginInches),
  bind<&PageMargins::right>(bound::kPageMargins, "right", Bound::Number, 0, kMaxMarginInches),
  bind<&PageMargins::top>(bound::kPageMargins, "top", Bound::Number, 0, kMaxMarginInches),
  bind<&PageMargins::bottom>(bound::kPageMargins, "bottom", Bound::Number, 0, kMaxMarginInches),
  bind<&PageMargins::header>(bound::kPageMargins, "header", Bound::Number, 0, kMaxMarginInches),
  bind<&PageMargins::footer>(bound::kPageMargins, "footer", Bound::Number, 0, kMaxMarginInches),
};

// pageSetup: the paper's code and size, the orientation (the printer's own, or none stated), the
// first page's number (written while the numbers are not automatic) and the resolutions (the
// vertical one written as the horizontal one where it is the same) are the writer's own.
inline constexpr BoundAttribute<PageSetup> kPageSetupBinding[] = {
  bind_computed<PageSetup>(bound::kPageSetup, "paperSize"),
  bind_computed<PageSetup>(bound::kPageSetup, "paperHeight"),
  bind_computed<PageSetup>(bound::kPageSetup, "paperWidth"),
  bind<&PageSetup::zoom>(bound::kPageSetup, "scale", Bound::Whole, kMinPrintZoom, kMaxPrintZoom),
  written_by_hand(bind<&PageSetup::first_page_number>(bound::kPageSetup, "firstPageNumber", Bound::Whole, 0, 32767)),
  bind<&PageSetup::fit_wide>(bound::kPageSetup, "fitToWidth", Bound::Whole, 0, 32767),
  bind<&PageSetup::fit_tall>(bound::kPageSetup, "fitToHeight", Bound::Whole, 0, 32767),
  bind_word<&PageSetup::over_then_down>(bound::kPageSetup, "pageOrder", kPageOrderWords),
  checked_by_type(bind_computed<PageSetup>(bound::kPageSetup, "orientation")),
  bind_flag<&PageSetup::black_and_white>(bound::kPageSetup, "blackAndWhite"),
  bind_flag<&PageSetup::print_draft>(bound::kPageSetup, "draft"),
  bind_word<&PageSetup::print_comments>(bound::kPageSetup, "cellComments", kPrintCommentsWords),
  bind_through(bind_flag<&PageSetup::auto_first_page_number>(bound::kPageSetup, "useFirstPageNumber"),
               bound::first_page_numbered, bound::set_first_page_numbered),
  bind_word<&PageSetup::print_errors>(bound::kPageSetup, "errors", kPrintErrorsWords),
  bind_computed<PageSetup>(bound::kPageSetup, "horizontalDpi"),
  bind_computed<PageSetup>(bound::kPageSetup, "verticalDpi"),
  bind<&PageSetup::copies>(bound::kPageSetup, "copies", Bound::Whole, 1, 32767),
};

inline constexpr BoundAttribute<PageSetup> kHeaderFooterBinding[] = {
  bind_flag<&PageSetup::different_odd_even>(bound::kHeaderFooter, "differentOddEven"),
  bind_flag<&PageSetup::different_first>(bound::kHeaderFooter, "differentFirst"),
  bind_flag<&PageSetup::scale_with_document>(bound::kHeaderFooter, "scaleWithDoc"),
  bind_flag<&PageSetup::align_with_margins>(bound::kHeaderFooter, "alignWithMargins"),
};

// headerFooter's scripts, by their elements in the schema's order.
inline constexpr std::pair<std::string_view, std::string PageSetup::*> kHeaderFooterScripts[] = {
  {"oddHeader", &PageSetup::header},
  {"oddFooter", &PageSetup::footer},
  {"evenHeader", &PageSetup::even_header},
  {"evenFooter", &PageSetup::even_footer},
  {"firstHeader", &PageSetup::first_header},
  {"firstFooter", &PageSetup::first_footer},
};

inline constexpr BoundAttribute<PageSetup> kPageSetUpPrBinding[] = {
  bind_flag<&PageSetup::fit_to_pages>(bound::kPageSetUpPr, "fitToPage"),
};

// workbookPr: the date system, the refreshing of the connections and the theme's version are the
// writer's own (they are not the options').
inline constexpr BoundAttribute<BookOptions> kWorkbookPrBinding[] = {
  checked_by_type(bind_computed<BookOptions>(bound::kWorkbookPr, "date1904")),
  checked_by_type(bind_computed<BookOptions>(bound::kWorkbookPr, "refreshAllConnections")),
  bind_word<&BookOptions::show_objects>(bound::kWorkbookPr, "showObjects", kShowObjectsWords),
  bind_word<&BookOptions::update_links>(bound::kWorkbookPr, "updateLinks", kUpdateLinksWords),
  bind_flag<&BookOptions::filter_privacy>(bound::kWorkbookPr, "filterPrivacy"),
  bind_flag<&BookOptions::hide_pivot_field_list>(bound::kWorkbookPr, "hidePivotFieldList"),
  bind_flag<&BookOptions::auto_compress_pictures>(bound::kWorkbookPr, "autoCompressPictures"),
  bind_flag<&BookOptions::check_compatibility>(bound::kWorkbookPr, "checkCompatibility"),
  checked_by_type(bind_computed<BookOptions>(bound::kWorkbookPr, "defaultThemeVersion")),
};

// workbookView: the window's position and size in twips (the position as xsd:int, the size as
// xsd:unsignedInt); the first tab shown is written within the sheets, the active one as the
// workbook's.
inline constexpr BoundAttribute<BookView> kWorkbookViewBinding[] = {
  bind_through(bind_word<&BookView::hidden>(bound::kWorkbookView, "visibility", kVisibilityWords), bound::view_visibility,
               bound::set_view_visibility),
  bind_flag<&BookView::minimized>(bound::kWorkbookView, "minimized"),
  bind_flag<&BookView::show_horizontal_scroll>(bound::kWorkbookView, "showHorizontalScroll"),
  bind_flag<&BookView::show_vertical_scroll>(bound::kWorkbookView, "showVerticalScroll"),
  bind_flag<&BookView::show_tabs>(bound::kWorkbookView, "showSheetTabs"),
  bind<&BookView::left>(bound::kWorkbookView, "xWindow", Bound::Clamped, INT32_MIN, INT32_MAX),
  bind<&BookView::top>(bound::kWorkbookView, "yWindow", Bound::Clamped, INT32_MIN, INT32_MAX),
  bind<&BookView::width>(bound::kWorkbookView, "windowWidth", Bound::Clamped, 0, UINT32_MAX),
  bind<&BookView::height>(bound::kWorkbookView, "windowHeight", Bound::Clamped, 0, UINT32_MAX),
  checked_by_type(bind<&BookView::tab_ratio>(bound::kWorkbookView, "tabRatio", Bound::Clamped, 0, 1000)),
  checked_by_type(written_by_hand(bind<&BookView::first_sheet>(bound::kWorkbookView, "firstSheet", Bound::Clamped, 0, INT32_MAX))),
  checked_by_type(bind_computed<BookView>(bound::kWorkbookView, "activeTab")),
};

inline constexpr BoundAttribute<BookOptions> kFileRecoveryBinding[] = {
  bind_flag<&BookOptions::auto_recover>(bound::kFileRecovery, "autoRecover"),
  bind_flag<&BookOptions::crash_save>(bound::kFileRecovery, "crashSave"),
  bind_flag<&BookOptions::data_extract_load>(bound::kFileRecovery, "dataExtractLoad"),
  bind_flag<&BookOptions::repair_load>(bound::kFileRecovery, "repairLoad"),
};

inline constexpr BoundAttribute<BookOptions> kFileVersionBinding[] = {
  bind<&BookOptions::app_name>(bound::kFileVersion, "appName", Bound::Text),
  bind<&BookOptions::last_edited>(bound::kFileVersion, "lastEdited", Bound::Text),
  bind<&BookOptions::lowest_edited>(bound::kFileVersion, "lowestEdited", Bound::Text),
  bind<&BookOptions::build_version>(bound::kFileVersion, "rupBuild", Bound::Text),
  bind<&BookOptions::version_code_name>(bound::kFileVersion, "codeName", Bound::Text),
};

// calcPr: the calculation's id (the writer's where the workbook has none), the iteration's delta
// (written at its default too) and the count of processors (none: as many as there are) are the
// calculation settings' own.
inline constexpr BoundAttribute<CalcSettings> kCalcPrBinding[] = {
  checked_by_type(bind_computed<CalcSettings>(bound::kCalcPr, "calcId")),
  bind_word<&CalcSettings::mode>(bound::kCalcPr, "calcMode", kCalcModeWords),
  bind_flag<&CalcSettings::full_calc_on_load>(bound::kCalcPr, "fullCalcOnLoad"),
  bind_flag<&CalcSettings::calc_on_save>(bound::kCalcPr, "calcOnSave"),
  bind_flag<&CalcSettings::force_full_calc>(bound::kCalcPr, "forceFullCalc"),
  bind_flag<&CalcSettings::full_precision>(bound::kCalcPr, "fullPrecision"),
  bind_flag<&CalcSettings::iterate>(bound::kCalcPr, "iterate"),
  bind<&CalcSettings::iterate_count>(bound::kCalcPr, "iterateCount", Bound::Whole, 1, 32767),
  bind_computed<CalcSettings>(bound::kCalcPr, "iterateDelta"),
  bind_flag<&CalcSettings::concurrent_calc>(bound::kCalcPr, "concurrentCalc"),
  bind_computed<CalcSettings>(bound::kCalcPr, "concurrentManualCount"),
};

}  // namespace engine::files::xlsx
