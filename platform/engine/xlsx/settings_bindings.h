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
#include "engine/sort.h"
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
// A window's visibility (one hidden or very hidden is hidden) and a sheet's state, by SheetVisibility.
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
constexpr std::string_view kSortState = schema_attributes("worksheet", "sortState");
constexpr std::string_view kSheetFormatPr = schema_attributes("worksheet", "sheetFormatPr");
constexpr std::string_view kSortCondition = schema_attributes("worksheet", "sortCondition");

// useFirstPageNumber says the page numbers are not automatic.
inline double first_page_numbered(const PageSetup& p) { return p.auto_first_page_number ? 0 : 1; }
inline void set_first_page_numbered(PageSetup& p, double v) { p.auto_first_page_number = v == 0; }
inline double format_base(const SheetFormat& f) { return f.base_width; }
inline void set_format_base(SheetFormat& f, double v) { f.base_width = int32_t(v), f.base_given = true; }
inline double view_visibility(const BookWindow& v) { return v.hidden ? 1 : 0; }
inline void set_view_visibility(BookWindow& v, double word) { v.hidden = word > 0; }

// What the writers of computed attributes know beside the model: the sheet's name (a paper's size
// that is no size fails the save naming it), the count of sheets.
struct OfSheet {
  std::string_view sheet;
};
struct BookViewWritten {
  size_t sheet_count = 0;
};

// The computed attributes' conversions, each defined beside its element's reader (read_*) or writer
// (write_*): the sheet view's in sheet_view_read.cpp and sheet_view_write.cpp, the page setup's in
// sheet_page_setup_read.cpp and sheet_page_setup_write.cpp, the workbook's in settings_parts.cpp.
void read_tab_selected(SheetView& v, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_tab_selected(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&);
void read_top_left(SheetView& v, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_top_left(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&);
void read_own_zoom(int& zoom, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_own_zoom(XmlWriter& out, const BoundSpec& b, const SheetView& v, ViewType kind);
template <ViewType K>
void read_zoom_of(SheetView& v, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  read_own_zoom(v.view_zooms[int(K)], b, text, notes);
}
template <ViewType K>
void write_zoom_of(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&) {
  write_own_zoom(out, b, v, K);
}
void read_window_id(SheetView& v, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_window_id(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&);

void read_paper_size(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_paper_size(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&);
void read_paper_height(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_paper_height(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet);
void read_paper_width(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_paper_width(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet);
void write_first_page_number(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&);
void read_orientation(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_orientation(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&);
void read_horizontal_dpi(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_horizontal_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&);
void read_vertical_dpi(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_vertical_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&);

void read_theme_version(BookProperties& o, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_theme_version(XmlWriter& out, const BoundSpec& b, const BookProperties& o, const NoContext&);
void write_first_sheet(XmlWriter& out, const BoundSpec& b, const BookWindow& v, const BookViewWritten& book);
void read_active_tab(BookWindow& v, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_active_tab(XmlWriter& out, const BoundSpec& b, const BookWindow& v, const BookViewWritten&);
void read_calc_id(CalcSettings& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_calc_id(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&);
void read_iterate_delta(CalcSettings& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_iterate_delta(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&);
void read_manual_count(CalcSettings& c, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_manual_count(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&);
// sheetFormatPr's default width where the sheet has one of its own, its outline's levels
// (sheet_properties_read.cpp, sheet_properties_write.cpp).
void write_default_width(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&);
void read_row_levels(SheetFormat& f, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_row_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&);
void read_column_levels(SheetFormat& f, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_column_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&);
// The areas of sort states, read with the element (one of no area leaves it out) and written in
// their places (sheet_sort_breaks_read.cpp, sheet_sort_breaks_write.cpp).
void write_sort_area(XmlWriter& out, const BoundSpec& b, const SortState& s, const NoContext&);
void write_condition_area(XmlWriter& out, const BoundSpec& b, const SortCondition& c, const NoContext&);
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
// are written from what they mean (the active sheet's tab is selected; the one window kept is 0;
// a view's own zoom at its default, 0, is none).
inline constexpr BoundAttribute<SheetView> kSheetViewBinding[] = {
  bind_flag<&SheetView::formulas>(bound::kSheetView, "showFormulas"),
  bind_flag<&SheetView::gridlines>(bound::kSheetView, "showGridLines"),
  bind_flag<&SheetView::headers>(bound::kSheetView, "showRowColHeaders"),
  bind_flag<&SheetView::zeros>(bound::kSheetView, "showZeros"),
  bind_flag<&SheetView::right_to_left>(bound::kSheetView, "rightToLeft"),
  bind_flag<&SheetView::ruler>(bound::kSheetView, "showRuler"),
  bind_flag<&SheetView::outline_symbols>(bound::kSheetView, "showOutlineSymbols"),
  checked_by_type(bind_computed<SheetView>(bound::kSheetView, "tabSelected", bound::read_tab_selected, bound::write_tab_selected)),
  bind_word<&SheetView::view>(bound::kSheetView, "view", kViewTypeWords),
  read_after(bind_computed<SheetView>(bound::kSheetView, "topLeftCell", bound::read_top_left, bound::write_top_left), 1),
  bind<&SheetView::zoom>(bound::kSheetView, "zoomScale", Bound::Whole, kMinZoom, kMaxZoom),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[0], bound::read_zoom_of<ViewType::Normal>,
                           bound::write_zoom_of<ViewType::Normal>),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[1], bound::read_zoom_of<ViewType::PageBreakPreview>,
                           bound::write_zoom_of<ViewType::PageBreakPreview>),
  bind_computed<SheetView>(bound::kSheetView, kOwnZoomNames[2], bound::read_zoom_of<ViewType::PageLayout>,
                           bound::write_zoom_of<ViewType::PageLayout>),
  read_after(bind_computed<SheetView>(bound::kSheetView, "workbookViewId", bound::read_window_id, bound::write_window_id), 1),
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
inline constexpr BoundAttribute<PageSetup, bound::OfSheet> kPageSetupBinding[] = {
  bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "paperSize", bound::read_paper_size, bound::write_paper_size),
  read_after(
    bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "paperHeight", bound::read_paper_height, bound::write_paper_height), 3),
  read_after(
    bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "paperWidth", bound::read_paper_width, bound::write_paper_width), 2),
  bind<&PageSetup::zoom>(bound::kPageSetup, "scale", Bound::Whole, kMinPrintZoom, kMaxPrintZoom),
  written_by<bound::OfSheet>(bind<&PageSetup::first_page_number>(bound::kPageSetup, "firstPageNumber", Bound::Whole, 0, 32767),
                             bound::write_first_page_number),
  bind<&PageSetup::fit_wide>(bound::kPageSetup, "fitToWidth", Bound::Whole, 0, 32767),
  bind<&PageSetup::fit_tall>(bound::kPageSetup, "fitToHeight", Bound::Whole, 0, 32767),
  bind_word<&PageSetup::over_then_down>(bound::kPageSetup, "pageOrder", kPageOrderWords),
  checked_by_type(
    bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "orientation", bound::read_orientation, bound::write_orientation)),
  bind_flag<&PageSetup::black_and_white>(bound::kPageSetup, "blackAndWhite"),
  bind_flag<&PageSetup::print_draft>(bound::kPageSetup, "draft"),
  bind_word<&PageSetup::print_comments>(bound::kPageSetup, "cellComments", kPrintCommentsWords),
  bind_through(bind_flag<&PageSetup::auto_first_page_number>(bound::kPageSetup, "useFirstPageNumber"),
               bound::first_page_numbered, bound::set_first_page_numbered),
  bind_word<&PageSetup::print_errors>(bound::kPageSetup, "errors", kPrintErrorsWords),
  read_after(bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "horizontalDpi", bound::read_horizontal_dpi,
                                                      bound::write_horizontal_dpi),
             1),
  read_after(
    bind_computed<PageSetup, bound::OfSheet>(bound::kPageSetup, "verticalDpi", bound::read_vertical_dpi, bound::write_vertical_dpi), 1),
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

// workbookPr: the theme's version is the writer's where the workbook has none.
inline constexpr BoundAttribute<BookProperties> kWorkbookPrBinding[] = {
  bind_flag<&BookProperties::date1904>(bound::kWorkbookPr, "date1904"),
  bind_flag<&BookProperties::refresh_all_connections>(bound::kWorkbookPr, "refreshAllConnections"),
  bind_word<&BookOptions::show_objects, BookProperties>(bound::kWorkbookPr, "showObjects", kShowObjectsWords),
  bind_word<&BookOptions::update_links, BookProperties>(bound::kWorkbookPr, "updateLinks", kUpdateLinksWords),
  bind_flag<&BookOptions::filter_privacy, BookProperties>(bound::kWorkbookPr, "filterPrivacy"),
  bind_flag<&BookOptions::hide_pivot_field_list, BookProperties>(bound::kWorkbookPr, "hidePivotFieldList"),
  bind_flag<&BookOptions::auto_compress_pictures, BookProperties>(bound::kWorkbookPr, "autoCompressPictures"),
  bind_flag<&BookOptions::check_compatibility, BookProperties>(bound::kWorkbookPr, "checkCompatibility"),
  checked_by_type(
    bind_computed<BookProperties>(bound::kWorkbookPr, "defaultThemeVersion", bound::read_theme_version, bound::write_theme_version)),
};

// workbookView: the window's position and size in twips (the position as xsd:int, the size as
// xsd:unsignedInt); the first tab shown is written within the sheets; the active tab is read as a
// whole number, its range checked as the sheets are made (put_sheets).
inline constexpr BoundAttribute<BookWindow, bound::BookViewWritten> kWorkbookViewBinding[] = {
  bind_through(bind_word<&BookView::hidden, BookWindow>(bound::kWorkbookView, "visibility", kVisibilityWords), bound::view_visibility,
               bound::set_view_visibility),
  bind_flag<&BookView::minimized, BookWindow>(bound::kWorkbookView, "minimized"),
  bind_flag<&BookView::show_horizontal_scroll, BookWindow>(bound::kWorkbookView, "showHorizontalScroll"),
  bind_flag<&BookView::show_vertical_scroll, BookWindow>(bound::kWorkbookView, "showVerticalScroll"),
  bind_flag<&BookView::show_tabs, BookWindow>(bound::kWorkbookView, "showSheetTabs"),
  bind<&BookView::left, BookWindow>(bound::kWorkbookView, "xWindow", Bound::Clamped, INT32_MIN, INT32_MAX),
  bind<&BookView::top, BookWindow>(bound::kWorkbookView, "yWindow", Bound::Clamped, INT32_MIN, INT32_MAX),
  bind<&BookView::width, BookWindow>(bound::kWorkbookView, "windowWidth", Bound::Clamped, 0, UINT32_MAX),
  bind<&BookView::height, BookWindow>(bound::kWorkbookView, "windowHeight", Bound::Clamped, 0, UINT32_MAX),
  checked_by_type(bind<&BookView::tab_ratio, BookWindow>(bound::kWorkbookView, "tabRatio", Bound::Clamped, 0, 1000)),
  checked_by_type(written_by<bound::BookViewWritten>(
    bind<&BookView::first_sheet, BookWindow>(bound::kWorkbookView, "firstSheet", Bound::Clamped, 0, INT32_MAX),
    bound::write_first_sheet)),
  checked_by_type(bind_computed<BookWindow, bound::BookViewWritten>(bound::kWorkbookView, "activeTab", bound::read_active_tab,
                                                                    bound::write_active_tab)),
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
  checked_by_type(bind_computed<CalcSettings>(bound::kCalcPr, "calcId", bound::read_calc_id, bound::write_calc_id)),
  bind_word<&CalcSettings::mode>(bound::kCalcPr, "calcMode", kCalcModeWords),
  bind_flag<&CalcSettings::full_calc_on_load>(bound::kCalcPr, "fullCalcOnLoad"),
  bind_flag<&CalcSettings::calc_on_save>(bound::kCalcPr, "calcOnSave"),
  bind_flag<&CalcSettings::force_full_calc>(bound::kCalcPr, "forceFullCalc"),
  bind_flag<&CalcSettings::full_precision>(bound::kCalcPr, "fullPrecision"),
  bind_flag<&CalcSettings::iterate>(bound::kCalcPr, "iterate"),
  bind<&CalcSettings::iterate_count>(bound::kCalcPr, "iterateCount", Bound::Whole, 1, 32767),
  bind_computed<CalcSettings>(bound::kCalcPr, "iterateDelta", bound::read_iterate_delta, bound::write_iterate_delta),
  bind_flag<&CalcSettings::concurrent_calc>(bound::kCalcPr, "concurrentCalc"),
  bind_computed<CalcSettings>(bound::kCalcPr, "concurrentManualCount", bound::read_manual_count, bound::write_manual_count),
};

// sheetFormatPr: the default height is always written (the schema requires it).
inline constexpr BoundAttribute<SheetFormat> kSheetFormatPrBinding[] = {
  read_after(bind_through(bind<&SheetFormat::base_width>(bound::kSheetFormatPr, "baseColWidth", Bound::Whole, 0, kMaxColumnWidth),
                          bound::format_base, bound::set_format_base),
             2),
  read_after(written_by<NoContext>(bind<&SheetFormat::default_width>(bound::kSheetFormatPr, "defaultColWidth", Bound::Number, 0, kMaxColumnWidth + 1),
                                   bound::write_default_width),
             1),
  bind<&SheetFormat::default_height>(bound::kSheetFormatPr, "defaultRowHeight", Bound::Number, 0, kMaxRowHeight),
  bind_flag<&SheetFormat::custom_height>(bound::kSheetFormatPr, "customHeight"),
  bind_flag<&SheetFormat::zero_height>(bound::kSheetFormatPr, "zeroHeight"),
  bind_computed<SheetFormat>(bound::kSheetFormatPr, "outlineLevelRow", bound::read_row_levels, bound::write_row_levels),
  bind_computed<SheetFormat>(bound::kSheetFormatPr, "outlineLevelCol", bound::read_column_levels, bound::write_column_levels),
};

// A sort state (the part's or its auto-filter's) and its conditions by value; a condition by colour
// or icon is named whole.
inline constexpr BoundAttribute<SortState> kSortStateBinding[] = {
  bind_computed<SortState>(bound::kSortState, "ref", nullptr, bound::write_sort_area),
  bind_flag<&SortState::by_columns>(bound::kSortState, "columnSort"),
  bind_flag<&SortState::case_sensitive>(bound::kSortState, "caseSensitive"),
};

inline constexpr BoundAttribute<SortCondition> kSortConditionBinding[] = {
  bind_flag<&SortCondition::descending>(bound::kSortCondition, "descending"),
  bind_computed<SortCondition>(bound::kSortCondition, "ref", nullptr, bound::write_condition_area),
  bind<&SortCondition::custom_list>(bound::kSortCondition, "customList", Bound::Text),
};

}  // namespace engine::files::xlsx
