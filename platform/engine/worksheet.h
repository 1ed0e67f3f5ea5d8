// A worksheet of the model: its sparse cells with values and formulas (Cell, in the store of
// cell_store.h), row and column settings, merged areas, hyperlinks, comments with their threads,
// the view, and what it keeps for files. Its workbook is workbook.h; worksheet.cpp, the
// worksheet_*.cpp files (one a subject: cells, lines, structure, view, ...) and the files beside
// them (copy.cpp, move.cpp, ...) hold its members.
//
// Rows and columns are zero-based. Every call checks its arguments first and throws EngineError
// before it changes anything.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/block_shelf.h"
#include "engine/address.h"
#include "engine/cell_store.h"
#include "engine/cell_watches.h"
#include "engine/comment_box.h"
#include "engine/datetime.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/formula/ast.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/keyed_hash.h"
#include "engine/line_runs.h"
#include "engine/node_pool.h"
#include "engine/page_breaks.h"
#include "engine/page_setup.h"
#include "engine/paste.h"
#include "engine/protection.h"
#include "engine/rules.h"
#include "engine/sheet_shift.h"
#include "engine/sort.h"
#include "engine/style.h"
#include "engine/value.h"

namespace engine {

namespace formula {
class LookupCache;
}

class Workbook;
using formula::Syntax;

enum class SheetVisibility : uint8_t { Visible,
                                       Hidden,
                                       VeryHidden };

enum class LinkType : uint8_t { External,
                                FilePath,
                                Email,
                                CellReference };

struct Hyperlink {
  Area area;
  std::string address;
  // The text as a file's link or the last edit gave it; what the link shows is its first cell's value.
  std::string text_to_display;
  std::string screen_tip;
  // Of a file's link whose text is not the one its first cell showed: that cell's text then. While
  // the cell shows it, the link's text is written as read.
  std::optional<std::string> shown_when_read;
  // Told from the address: "mailto:" is an e-mail, "scheme://" external, a drive or path a file,
  // "[Sheet!]A1" and "#" followed by a place (a defined name too) a place in the workbook.
  LinkType link_type() const;
};

// A link's address as a link keeps it: "#Sheet1!A1" as "Sheet1!A1", the location a file holds of
// it (a defined name keeps its '#').
std::string link_address(std::string address);

// One entry of a comment's thread: its text, its author and when it was written.
struct ThreadedNote {
  std::string text;
  std::string author_name;
  std::string author_user_id;
  std::string author_provider_id;
  double created = 0;  // a serial of the workbook's date system
};

// The properties of a font a rich text run may state of its own, as bits.
enum FontPart : uint16_t {
  kFontName = 1 << 0,
  kFontSize = 1 << 1,
  kFontBold = 1 << 2,
  kFontItalic = 1 << 3,
  kFontColor = 1 << 4,
  kFontUnderline = 1 << 5,
  kFontStrike = 1 << 6,
  kFontScript = 1 << 7,
  kFontScheme = 1 << 8,
  kFontFamily = 1 << 9,
  kFontCharset = 1 << 10,
  kFontWhole = 1 << 15,  // the whole font: each property that is not the default
};

// A run of a cell's rich text: its text, the font it shows in, and which of that font's properties
// the run states (FontPart bits: a file gets those only, so the others stay the cell's). Runs are
// equal when they show the same.
struct TextRun {
  std::string text;
  Font font;
  uint16_t stated = kFontWhole;
  bool operator==(const TextRun& o) const { return text == o.text && font == o.font; }
};

// The font a new comment's note is in: Tahoma of 8 points.
inline Font comment_font() {
  Font f;
  f.name = "Tahoma";
  f.size = 8;
  return f;
}

struct Comment {
  CellPos cell;
  std::string author;
  std::string note;
  bool visible = false;
  // The box that shows it: its size in points, whether it grows to fit the text, and where the
  // text sits (values of TextAlignmentType and TextOrientationType), as the legacy drawing holds them.
  double width_pt = kCommentWidthPt, height_pt = kCommentHeightPt;
  bool auto_size = false;
  uint32_t fill_argb = kCommentFillArgb;  // the box's colour (RGB; its alpha is opaque)
  std::string fill_as_read;               // the colour as a file named it, where it is no "#rrggbb" of fill_argb
  int8_t text_horizontal = kCommentAlignLeft, text_vertical = kCommentAlignTop, text_orientation = kCommentNoRotation;
  Font font = comment_font();        // the note's text is in one font
  std::vector<ThreadedNote> thread;  // the threaded comments of the cell, oldest first

  // The thread as a note shows it to programs that read only notes: each entry on a line of its
  // own, "author: text" (the text alone for an entry without an author).
  std::string thread_text() const;
};

enum class FormulaKind : uint8_t { None,
                                   Normal,
                                   Shared,
                                   ArrayAnchor,
                                   ArrayMember };

// A parsed formula as cells hold it. The cells of an array formula share one, and so do cells whose
// formulas are the same but for where they stand (a column of "=A1*B1", "=A2*B2", ...): the tree
// is the formula of the cell at `origin`, and elsewhere it means the tree moved by the cell's
// distance from there (formula::moved_area). A sheet's cells share only their own.
struct CellFormula {
  formula::Formula formula;
  CellPos origin;        // the cell the tree was parsed for; an array formula's first cell
  Area array_area;       // the cells of an array formula
  uint32_t holders = 0;  // the cells holding it

  // A new one, held by nobody yet.
  static CellFormula* make(formula::Formula f, CellPos origin);
};

// 24 bytes: the value with the formula kind and the style beside its type, and the formula.
class Cell {
 public:
  CellValue value;  // the value put, or the result of the formula

  // The cell store permutes cells as bytes: a cell points nowhere into itself, and what it holds
  // (its text, its formula) counts its holders, not their places.
  static constexpr bool kMovesAsBytes = true;

  Cell() = default;
  // A cell holding a value, with a style and no formula.
  Cell(CellValue&& v, uint32_t style) : value(std::move(v)) { set_style(style); }
  Cell(const Cell& o) : value(o.value), formula_(o.formula_) {
    copy_owned(o);
    if (formula_) ++formula_->holders;
  }
  Cell(Cell&& o) noexcept : value(std::move(o.value)), formula_(o.formula_) {
    copy_owned(o);
    o.formula_ = nullptr;
  }
  Cell& operator=(const Cell& o) {
    if (this != &o) *this = Cell(o);
    return *this;
  }
  Cell& operator=(Cell&& o) noexcept {
    if (this != &o) {
      release();
      value = std::move(o.value);
      copy_owned(o);
      formula_ = o.formula_;
      o.formula_ = nullptr;
    }
    return *this;
  }
  ~Cell() { release(); }

  uint32_t style() const { return value.owner_word_; }  // in the workbook's style pool; 0 is the default
  void set_style(uint32_t id) { value.owner_word_ = id; }
  FormulaKind kind() const { return FormulaKind(value.owner_byte_); }
  bool has_formula() const { return formula_ != nullptr; }
  bool in_array() const { return kind() == FormulaKind::ArrayAnchor || kind() == FormulaKind::ArrayMember; }
  // The cells of the array formula holding the cell (an empty area outside one).
  Area array_area() const { return in_array() ? formula_->array_area : Area(); }
  // Whether the value is the result a file held for the formula, which the engine has not
  // calculated since (a formula calling a function the engine does not have keeps it).
  bool holds_file_result() const { return (value.owner_mark_ & kFileResult) != 0; }
  // Whether the file marked the formula as one calculated at every calculation (ca), which the
  // cell keeps until its formula is set again (a formula calling a volatile function is written
  // with the mark whatever this says).
  bool calculated_always() const { return (value.owner_mark_ & kCalculatedAlways) != 0; }
  // The tree of the cell's formula as parsed at its origin (null without one): what does not depend
  // on where the cell stands (the functions it calls) reads the same from it.
  const formula::Formula* tree() const { return formula_ ? &formula_->formula : nullptr; }
  // Where the formula of the cell at `p` reads from: `p`, or an array formula's first cell.
  CellPos formula_host(CellPos p) const { return in_array() ? formula_->origin : p; }
  // The formula of the cell at `p` as parsed there: the tree held, or a copy of it moved to `p` in
  // `scratch`. Only for a cell with a formula.
  const formula::Formula& formula_at(CellPos p, formula::Formula& scratch) const;

 private:
  friend class Worksheet;
  friend class Workbook;

  // How far the cell at `p` stands from the cell the tree was parsed for.
  CellPos formula_offset(CellPos p) const {
    CellPos h = formula_host(p);
    return {h.row - formula_->origin.row, h.column - formula_->origin.column};
  }
  // Holds a formula (null: none) of a kind.
  void hold(CellFormula* f, FormulaKind kind);
  void clear_formula() {
    hold(nullptr, FormulaKind::None);
    value.owner_mark_ = 0;
  }
  void set_kind(FormulaKind kind) { value.owner_byte_ = uint8_t(kind); }
  void set_mark(uint8_t mark, bool on) { value.owner_mark_ = uint8_t(on ? value.owner_mark_ | mark : value.owner_mark_ & ~mark); }
  void set_file_result(bool on) { set_mark(kFileResult, on); }
  void set_calculated_always(bool on) { set_mark(kCalculatedAlways, on); }
  void copy_owned(const Cell& o) {
    value.owner_byte_ = o.value.owner_byte_;
    value.owner_mark_ = o.value.owner_mark_;
    value.owner_word_ = o.value.owner_word_;
  }
  // Most cells hold no formula: only the cells that do leave the inline check.
  void release() {
    if (formula_) drop_formula();
  }
  void drop_formula();

  static constexpr uint8_t kFileResult = 1, kCalculatedAlways = 2;  // the bits of the value's owner mark

  CellFormula* formula_ = nullptr;  // shared with other cells, which count as its holders
};

struct RowInfo {
  double height = -1;  // points; < 0: the standard height
  bool hidden = false;
  uint8_t outline_level = 0;
  bool collapsed = false;
  uint32_t style = 0;  // the row's style (0: none); cells made in the row start with it
  // The row states the default style as its own (a file's customFormat without another style):
  // written so while it has no other.
  bool default_style_stated = false;
};

struct ColumnInfo {
  double width = -1;  // characters; -1: the standard width
  bool hidden = false;
  uint8_t outline_level = 0;
  bool collapsed = false;
  uint32_t style = 0;  // the column's style (0: none)
  bool operator==(const ColumnInfo& o) const {
    return width == o.width && hidden == o.hidden && outline_level == o.outline_level && collapsed == o.collapsed &&
           style == o.style;
  }
};

// How a sheet is shown in its window. Kept with the sheet, copied with it and saved in its file.
enum class ViewType : uint8_t { Normal,
                                PageBreakPreview,
                                PageLayout };
// The panes of a window split in four, as files name them.
enum class Pane : uint8_t { BottomRight,
                            TopRight,
                            BottomLeft,
                            TopLeft };

// The selection of a pane other than the active one, of a window in panes, as a file gives it: its
// active cell where it gives one, its areas (none: the format's default, A1) and the index of the
// area the active cell is in (activeCellId).
struct PaneSelection {
  Pane pane = Pane::TopLeft;
  std::optional<CellPos> active_cell;
  std::vector<Area> areas;
  int32_t active_area = 0;
  bool operator==(const PaneSelection& o) const {
    return pane == o.pane && active_cell == o.active_cell && areas == o.areas && active_area == o.active_area;
  }
};

struct SheetView {
  Color tab_color;  // automatic: the tab has no colour of its own
  int zoom = 100;   // percent, kMinZoom .. kMaxZoom
  bool gridlines = true;
  bool headers = true;  // row and column headers
  bool zeros = true;
  bool right_to_left = false;
  bool formulas = false;  // formulas shown instead of their values
  bool ruler = true;      // in the page layout view
  bool outline_symbols = true;
  bool selected = false;  // the tab is selected (the active sheet's always is)
  ViewType view = ViewType::Normal;
  // Each view's own zoom, by ViewType, as a file gives it (zoomScaleNormal, zoomScaleSheetLayoutView,
  // zoomScalePageLayoutView): 0 for none, else kMinZoom .. kMaxZoom. The current view's is `zoom`.
  int view_zooms[3] = {0, 0, 0};
  CellPos top_left{0, 0};  // the first visible row and column
  CellPos active_cell{0, 0};
  // The selected areas in order; empty: the active cell alone.
  std::vector<Area> selection;
  // The area of `selection` the active cell is in, as a file gives it (activeCellId); where that one
  // does not hold the active cell, the first that does (`active_area_index`).
  int32_t active_area = 0;
  size_t active_area_index() const;
  // Frozen panes: the rows above and the columns left of the split stay in view; `pane_cell` is the
  // first cell shown in the bottom-right pane. All 0 when the panes are not frozen.
  bool frozen = false;
  bool frozen_split = false;  // frozen after a split (as files say it); kept only while frozen
  CellPos pane_cell{0, 0};
  int32_t frozen_rows = 0, frozen_columns = 0;
  // A window split, not frozen: the width of the left panes and the height of the top ones, in
  // twentieths of a point (0: not split that way); `pane_cell` is the first cell of the bottom-right
  // pane. Freezing the panes ends the split.
  double split_x = 0, split_y = 0;
  // The pane the cursor is in, of a window in panes; where the window has no such pane, the one
  // beside the split that it has (pane()).
  Pane active_pane = Pane::BottomRight;
  // The selections of the window's other panes, in the order of the file (at most one a pane), and
  // how many of them come before the active pane's; kept while the window has panes.
  std::vector<PaneSelection> pane_selections;
  uint8_t active_selection_at = 0;

  bool has_panes() const { return frozen || split_x > 0 || split_y > 0; }
  // Whether the window has the pane: the top-left one always, the others beside its split.
  bool has_pane(Pane p) const;
  Pane pane() const;
  bool operator==(const SheetView& o) const;
  bool operator!=(const SheetView& o) const { return !(*this == o); }
};

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
// The widest split of a window, in twentieths of a point.
constexpr double kMaxSplit = 2e9;
// The most areas a sheet's selection holds.
constexpr size_t kMaxSelectedAreas = 2048;

constexpr int kMaxOutlineLevel = 7;
// The most sheets an XLSX file holds: its writer counts them in 16 bits, and the reader takes no more.
constexpr size_t kMaxXlsxSheets = 65535;
constexpr double kMaxRowHeight = 409;    // points
constexpr double kMaxColumnWidth = 255;  // characters

// Unit conversions at 96 dots per inch, with a default font whose digits are kDigitPixels wide; a
// column's width is the characters it shows, its pixels add the cell's padding.
constexpr int kDigitPixels = 7;
constexpr int kCellPaddingPixels = 5;
int row_points_to_pixels(double points);
double row_pixels_to_points(int pixels);
int column_width_to_pixels(double width);
double column_pixels_to_width(int pixels);
// A column's width as files keep it, the padding with it, and a file's width as the engine's; a
// file's width that is no whole number of pixels is not rounded to one, so that it is written back
// as it was read.
double file_column_width(double width);
double column_width_of_file(double file_width);
// The default width of a sheet whose file gives only the base (baseColWidth): its digits and the
// cell's padding, rounded up to whole steps of 8 pixels (8 characters are 8.43, 10 are 10.71).
double default_width_of_base(int32_t base_characters);

// A number as a cell reads it by its number format: a date when the format shows dates and the
// number is a serial of the date system, else a number (whole ones as integers, as files hold them).
CellValue number_read_as(double v, bool date_format, DateSystem system);
// A value as a cell whose format is a date format or not (`date_format`) reads it: `v` itself
// where it reads as held, else the number read by the format, made in `scratch`.
const CellValue& read_by_format(const CellValue& v, bool date_format, DateSystem system, CellValue& scratch);

// Rows or columns inserted into or deleted from the sheet of id `sheet`, which the formulas that
// name its cells follow.
struct FormulaShift {
  int sheet;
  SheetShift shift;
};

class Worksheet {
 public:
  // Made by its workbook only: the key opens the constructor to make_shared there.
  class MadeByWorkbook {
    friend class Workbook;
    MadeByWorkbook() {}
  };
  Worksheet(MadeByWorkbook, Workbook* wb, int id, std::string name);

  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  int id() const { return id_; }
  // false once the sheet was removed from its workbook; every other call then throws.
  bool is_attached() const { return workbook_ != nullptr; }
  Workbook& workbook() const;
  int index() const;
  const std::string& name() const { return name_; }
  void set_name(std::string_view name);
  SheetVisibility visibility() const { return visibility_; }
  // Hiding the active sheet makes the next visible one (after it, wrapping round) active; the
  // last visible sheet cannot be hidden (EngineError, nothing changes).
  void set_visibility(SheetVisibility v);
  // The sheet's name for macros, "" when it has none; a copy of the sheet has none.
  // The sheet's code name ("" for none); as a file gave it (an empty one too) or as set.
  const std::string& code_name() const {
    static const std::string none;
    return code_name_ ? *code_name_ : none;
  }
  const std::optional<std::string>& code_name_given() const { return code_name_; }
  // A name set: "" for none.
  void set_code_name(std::string name);
  void set_code_name_given(std::optional<std::string> name);
  // The sheet's number in the workbook's part (sheetId): 1 or more, unique in the workbook. A new
  // sheet takes one above every number the workbook has given.
  int32_t tab_id() const { return tab_id_; }
  void set_tab_id(int32_t id);
  // The sheet's GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals, "" when it has none.
  // Setting takes one with or without braces, in any case ("" for none); a copy has none.
  const std::string& unique_id() const { return unique_id_; }
  void set_unique_id(std::string_view id);
  // Lotus-style formula evaluation and entry (files: transitionEvaluation, transitionEntry).
  bool transition_evaluation() const { return transition_evaluation_; }
  void set_transition_evaluation(bool on) { transition_evaluation_ = on; }
  bool transition_entry() const { return transition_entry_; }
  void set_transition_entry(bool on) { transition_entry_ = on; }
  // Whether the auto-filter filters the sheet's rows (files: filterMode); it holds only while the
  // auto-filter has columns that filter, and is false otherwise whatever was set.
  bool filter_mode() const;
  void set_filter_mode(bool on) { filter_mode_ = on; }

  // --- view ---
  const SheetView& view() const { return view_; }
  // Throws EngineError (nothing changes) for a zoom outside kMinZoom..kMaxZoom, a cell outside the
  // sheet, frozen counts outside 0..kMaxRow / 0..kMaxColumn or a view type that is none.
  void set_view(const SheetView& v);
  // Freezes the panes at a split (both counts 0: unfreezes them).
  void freeze_panes(int32_t row, int32_t column, int32_t rows, int32_t columns);
  void unfreeze_panes();

  // --- protection ---
  SheetProtection& protection() { return protection_; }
  const SheetProtection& protection() const { return protection_; }
  // The ranges a protected sheet lets be edited; shared, as the objects standing for them hold them.
  std::vector<std::shared_ptr<ProtectedRange>>& protected_ranges() { return protected_ranges_; }
  const std::vector<std::shared_ptr<ProtectedRange>>& protected_ranges() const { return protected_ranges_; }
  // --- background picture ---
  // The picture shown behind the cells (files: the sheet's picture), its bytes as given; empty
  // when none. Bytes of no PNG, JPEG, GIF or BMP image are refused (nothing changes).
  const std::string& background() const { return background_; }
  void set_background(std::string picture);
  // The file extension of a picture by its first bytes ("png", "jpeg", "gif", "bmp"); null for
  // bytes of no such image.
  static const char* picture_extension(std::string_view bytes);
  // --- printing ---
  const PageSetup& page_setup() const { return page_setup_; }
  // Throws EngineError (nothing changes) for a value check_page_setup refuses.
  void set_page_setup(const PageSetup& p);
  // The range of the sheet's auto-filter; none when it has none. A new range (or none) drops the
  // filters of its columns.
  const std::optional<Area>& auto_filter() const { return auto_filter_; }
  void set_auto_filter(const std::optional<Area>& area);
  // The filters of the auto-filter's columns, by field; throws EngineError (nothing changes) without
  // a range, for a field beyond it, or for more than two comparisons of one column.
  const std::vector<FilterColumn>& filter_columns() const { return filter_columns_; }
  void set_filter_columns(std::vector<FilterColumn> columns);
  // Whether the auto-filter's columns show their drop-down buttons (all of them, or none).
  bool auto_filter_buttons() const { return auto_filter_buttons_; }
  void set_auto_filter_buttons(bool shown) { auto_filter_buttons_ = shown; }

  // --- sorting (sort.h) ---
  // The state of the last sort of the sheet outside its auto-filter, and of its auto-filter's range
  // (which a new range drops), as files keep them.
  std::optional<SortState>& sort_state() { return sort_state_; }
  const std::optional<SortState>& sort_state() const { return sort_state_; }
  std::optional<SortState>& filter_sort_state() { return filter_sort_state_; }
  const std::optional<SortState>& filter_sort_state() const { return filter_sort_state_; }
  // Puts the lines of an area (its rows, or its columns when `rows` is false) in a new order, the
  // sort's last step: line i of the area goes to place `place[i]` (a permutation) with its stored
  // cells (values, formulas with their relative references moved as a copy moves them, styles,
  // rich text), its comments and the hyperlinks of that one line. Cells not stored stay so, and
  // show their row's or column's style where they land. Throws EngineError, changing nothing, when
  // a formula moved would be longer than a file holds.
  void reorder_lines(const Area& area, bool rows, const std::vector<int32_t>& place);

  // --- page breaks (page_breaks.h) and the outline's summaries ---
  PageBreaks& page_breaks() { return page_breaks_; }
  const PageBreaks& page_breaks() const { return page_breaks_; }
  // --- the cells the sheet watches (cell_watches.h) ---
  CellWatches& cell_watches() { return cell_watches_; }
  const CellWatches& cell_watches() const { return cell_watches_; }
  // Whether a group's summary row lies below its rows, and its summary column right of its columns
  // (files: outlinePr).
  bool summary_row_below() const { return summary_row_below_; }
  void set_summary_row_below(bool below) { summary_row_below_ = below; }
  bool summary_column_right() const { return summary_column_right_; }
  void set_summary_column_right(bool right) { summary_column_right_ = right; }

  // --- memory ---
  // The MemorySetting of the sheet's cells, kept as it was set. Saved as XLSX, a workbook any of
  // whose sheets prefers memory writes each string in its cell, holding no table of the distinct
  // strings (every save streams its rows).
  int32_t memory_setting() const { return memory_setting_; }
  void set_memory_setting(int32_t setting) { memory_setting_ = setting; }
  bool prefers_memory() const { return memory_setting_ == kMemoryPreference; }
  static constexpr int32_t kMemoryPreference = 1;

  // --- cells ---
  // The value of a cell; formulas are calculated first if something changed.
  CellValue value(int32_t row, int32_t column);
  // The same without a copy: the value stored, null for a cell never set; valid until the sheet changes.
  const CellValue* value_at(int32_t row, int32_t column);
  // The value as a user reads it: a number is a date exactly when the cell's number format is a
  // date format (number_read_as), as a save and a reopen read it; other values as value() has them.
  CellValue typed_value(int32_t row, int32_t column);
  // The same of a value held in a cell of style `style`.
  CellValue typed(const CellValue& v, uint32_t style) const;
  void set_value(int32_t row, int32_t column, CellValue&& v);
  void set_value(int32_t row, int32_t column, const CellValue& v) { set_value(row, column, CellValue(v)); }
  // A duration as a number of days; a cell of the General format takes the elapsed-time format
  // [h]:mm:ss, as spreadsheet programs store one.
  void set_duration(int32_t row, int32_t column, double days);
  // The values of an area, row after row (moved from; one for each cell), put as set_value on each
  // cell in that order puts them, column by column: a cell of a larger array formula refuses its
  // value before any cell changes.
  void set_values(const Area& area, std::vector<CellValue>& values);
  // Sets a formula; the value follows at the next read. Throws for a malformed formula.
  void set_formula(int32_t row, int32_t column, std::string_view text, Syntax syntax = Syntax::A1);
  // Throws what set_formula would throw for the formula at the cell (a malformed or too long
  // formula, a cell of a larger array formula), changing nothing: an edit that puts many checks
  // them all before the first.
  void check_formula(int32_t row, int32_t column, std::string_view text, Syntax syntax = Syntax::A1) const;
  // The same for set_value (a cell of a larger array formula refuses a value).
  void check_value(int32_t row, int32_t column) const;
  // The formula of a cell (one that holds a formula) as it reads moved to another cell of this
  // sheet, its relative references moved by the distance.
  std::string moved_formula(int32_t row, int32_t column, int32_t to_row, int32_t to_column) const;
  // The formula with its '=', "" when the cell holds none.
  std::string formula(int32_t row, int32_t column, Syntax syntax = Syntax::A1) const;
  FormulaKind formula_kind(int32_t row, int32_t column) const;
  // One formula for an area, calculated as an array; its values fill the area.
  void set_array_formula(const Area& area, std::string_view text, Syntax syntax = Syntax::A1);
  // For loaders: an array formula of a file that the parser refuses, kept as written
  // (formula::unread_formula) as set_array_formula puts a formula.
  void load_unread_array_formula(const Area& area, std::string_view text);
  // The area of the array formula holding a cell; false if none.
  bool array_area(int32_t row, int32_t column, Area& out) const;
  // Removes the array formula holding a cell, keeping its values (or only the formula text in the
  // first cell when keep_formula).
  void remove_array_formula(int32_t row, int32_t column, bool keep_formula);
  // The formula written for the first cell of the area, copied to every cell with its relative
  // references moved.
  void set_shared_formula(const Area& area, std::string_view text, Syntax syntax = Syntax::A1);
  // Removes values and formulas (styles stay); refuses to cut an array formula.
  void clear_contents(const Area& area);
  // Removes everything of the cells: values, formulas and styles.
  void clear(const Area& area);
  // Gives the cells the default style.
  void clear_formats(const Area& area);
  // The format code of the cell's style ("" for General).
  const std::string& number_format(int32_t row, int32_t column) const;
  // Sets the custom format code of the cell's style ("General" or "" clears it).
  void set_number_format(int32_t row, int32_t column, std::string format);
  // The value as text through the cell's number format (a date without one shows as m/d/yyyy).
  std::string string_value(int32_t row, int32_t column);
  // The value as text without the number format (numbers in the General form, number_to_text).
  std::string unformatted_string_value(int32_t row, int32_t column);
  // string_value with the workbook's number separators in a number (not a date or a time) shown.
  std::string display_string_value(int32_t row, int32_t column);
  // The same for a value calculated already, shown in a style of the workbook's pool.
  std::string shown_text(const CellValue& v, uint32_t style) const;
  // The stored cell, null if the cell was never set.
  const Cell* find_cell(int32_t row, int32_t column) const;
  // A hint: the cell at (row, column) is about to be written or read (BasicCellStore::prefetch).
  void prefetch_cell(int32_t row, int32_t column) const { cells_.prefetch({row, column}); }
  size_t cell_count() const { return cells_.size(); }
  // How many inserts and deletes have moved the sheet's lines or cells: an enumeration of its rows
  // or cells tells by it that they moved.
  uint64_t shift_count() const { return shift_count_; }
  // The smallest area holding every cell that has a value or a formula; false if none.
  bool used_area(Area& out) const;
  // Each stored cell of the area, row by row.
  void for_each_cell(const Area& area, const std::function<void(int32_t, int32_t, const Cell&)>& fn) const;
  // The rows that hold settings of their own or a stored cell, in order.
  std::vector<int32_t> present_rows() const;
  // The positions of the stored cells of the area, row by row, and their number.
  std::vector<CellPos> stored_cells(const Area& area) const;
  size_t stored_cell_count(const Area& area) const;
  // The columns of the stored cells of a row; with_data_only: of those that hold a value or a formula.
  std::vector<int32_t> row_cell_columns(int32_t row, bool with_data_only) const;
  // The same, column by column and down each column, fn(pos, cell) called in place: the cheaper
  // walk for bulk readers (the store must keep its cells while it runs).
  template <typename Fn>
  void for_each_cell_by_column(const Area& area, Fn&& fn) const {
    cells_.each_by_column(area, fn);
  }
  // Formula cells' results are up to date after this.
  void calculate();
  // For loaders: the result a formula cell had when it was saved, kept until the next calculation.
  void set_cached_value(int32_t row, int32_t column, const CellValue& v);
  // For loaders, which put cells mostly in order: set_value(v) (v not empty) then
  // set_style_id(style), in one step.
  void load_value(int32_t row, int32_t column, CellValue v, uint32_t style);
  // For loaders: set_formula(text) then, when `cached` is given, set_cached_value(*cached).
  void load_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached);
  // For loaders: a file's formula the parser refuses, kept as written (formula::unread_formula) with
  // its cached result, as load_formula keeps a formula that calls a function the engine does not have.
  void load_unread_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached);
  // For loaders: marks the formula of a cell as one calculated at every calculation
  // (Cell::calculated_always); a cell without a formula is left as it is.
  void mark_calculated_always(int32_t row, int32_t column);
  // For loaders: marks the formula of a cell as one of a shared formula (FormulaKind::Shared); a cell
  // without a formula, or of an array, is left as it is.
  void mark_shared(int32_t row, int32_t column);

  // --- styles ---
  // The id (in the workbook's pool) of the style a cell shows: its own if the cell is stored, else
  // its row's, else its column's, else the default (0).
  uint32_t style_id(int32_t row, int32_t column) const;
  // The style a cell shows (a reference into the pool that stays valid).
  const Style& style(int32_t row, int32_t column) const;
  void set_style(int32_t row, int32_t column, const Style& s);
  void set_style_id(int32_t row, int32_t column, uint32_t id);
  // Applies the parts of a style that the flags name to every cell of the area; each cell keeps
  // the rest of its own style. An area of whole rows or columns styles the lines; any other is
  // refused past 1048576 cells (check_style_area: what apply_style would refuse, changing nothing).
  void apply_style(const Area& area, const Style& s, const StyleFlags& flags);
  void check_style_area(const Area& area) const;
  // Row and column styles: cells made later in the row (or column) start with it; applying one
  // also changes the cells the row (or column) already has.
  uint32_t row_style_id(int32_t row) const;
  uint32_t column_style_id(int32_t column) const;
  void set_row_style(int32_t row, const Style& s);
  void set_column_style(int32_t column, const Style& s);
  void apply_row_style(int32_t row, const Style& s, const StyleFlags& flags);
  void apply_column_style(int32_t column, const Style& s, const StyleFlags& flags);
  void set_row_style_id(int32_t row, uint32_t id);
  // Marks a row of no style of its own as stating the default one (RowInfo::default_style_stated).
  void state_row_default_style(int32_t row);
  void set_column_style_id(int32_t column, uint32_t id);
  // A line on an edge of an area (Top, Bottom, Left, Right: the outline), between its cells
  // (Horizontal, Vertical) or across each cell (the diagonals).
  void set_area_border(const Area& area, BorderSide edge, const BorderLine& line);

  // --- rows and columns ---
  double standard_row_height() const { return standard_height_; }
  // Sets the standard height; it is then the default font's (matched) only when it is 15 points.
  void set_standard_row_height(double points);
  // Whether the standard height is the one of the default font (files: no customHeight).
  bool standard_height_matched() const { return standard_height_matched_; }
  void set_standard_height_matched(bool matched) { standard_height_matched_ = matched; }
  // Whether the rows a file does not list are hidden (files: zeroHeight); the engine's rows keep
  // their own state.
  bool rows_hidden_by_default() const { return rows_hidden_by_default_; }
  void set_rows_hidden_by_default(bool hidden) { rows_hidden_by_default_ = hidden; }
  double standard_column_width() const { return standard_width_; }
  void set_standard_column_width(double width);
  // The width in characters of the widest digit that files give as the base of the default width
  // (baseColWidth, 8 unless a file says otherwise); the default width itself is the one above.
  int32_t base_column_width() const { return base_width_; }
  void set_base_column_width(int32_t characters);
  double row_height(int32_t row) const;       // the height set, hidden or not
  double view_row_height(int32_t row) const;  // 0 when hidden
  void set_row_height(int32_t row, double points);
  // Whether the row holds a height of its own (files: customHeight); without one it has the
  // standard height. clear_row_height lets it go.
  bool has_row_height(int32_t row) const;
  void clear_row_height(int32_t row);
  double column_width(int32_t column) const;
  double view_column_width(int32_t column) const;
  // The shown extent, in points, of rows first..last (columns when !rows; 0 when last < first):
  // the standard size for every line without settings, its own (0 when hidden) for the others.
  double lines_extent(bool rows, int32_t first, int32_t last) const;
  void set_column_width(int32_t column, double width);
  bool is_row_hidden(int32_t row) const;
  bool is_column_hidden(int32_t column) const;
  void set_rows_hidden(int32_t row, int32_t count, bool hidden);
  void set_columns_hidden(int32_t column, int32_t count, bool hidden);
  const RowInfo* row_info(int32_t row) const;
  const ColumnInfo* column_info(int32_t column) const;
  // For loaders: the settings of the columns first..last, all at once (checked as the calls that
  // set each part check it).
  void set_column_settings(int32_t first, int32_t last, const ColumnInfo& info);
  // The rows that have settings, by index; the columns, as runs of equal settings.
  const std::map<int32_t, RowInfo>& row_infos() const { return rows_; }
  const LineRuns<ColumnInfo>& column_infos() const { return columns_; }
  // Outline grouping: each call adds (or removes) one level on the rows first..last.
  void group_rows(int32_t first, int32_t last, bool hidden = false);
  void ungroup_rows(int32_t first, int32_t last, bool all_levels = false);
  void group_columns(int32_t first, int32_t last, bool hidden = false);
  void ungroup_columns(int32_t first, int32_t last, bool all_levels = false);
  int row_outline_level(int32_t row) const;
  int column_outline_level(int32_t column) const;
  int max_row_outline_level() const;
  int max_column_outline_level() const;
  // Hides or shows the rows (or columns) of the group that holds `index` at its level.
  void set_group_detail(bool rows, int32_t index, bool show);
  // Whether the row (or column) is in a group whose detail is hidden: the group that holds it at
  // its level is marked collapsed on its summary (the row or column after it), or, ending at the
  // sheet's edge, is hidden.
  bool is_in_collapsed_group(bool rows, int32_t index) const;
  // Marks a row's or column's outline as collapsed (the summary beside a hidden group), as a file
  // says it.
  void set_collapsed(bool rows, int32_t index, bool collapsed);

  // --- structure ---
  // Cells move with their rows and columns, and so does what names them (sheet_shift.h): formulas
  // and names anywhere, row and column settings, merged areas, hyperlinks, comments, rich text,
  // the areas and formulas of validations and conditional formats, hyperlinks' places in the
  // workbook, the areas of protected ranges, the print area and titles,
  // the auto-filter's range and its columns, the sort states, the page breaks, and what followers
  // keep. The cost is in the cells after the place.
  // `other_sheets` false leaves the formulas of the other sheets as they are.
  void insert_rows(int32_t at, int32_t count, bool other_sheets = true);
  void delete_rows(int32_t at, int32_t count, bool other_sheets = true);
  void insert_columns(int32_t at, int32_t count, bool other_sheets = true);
  void delete_columns(int32_t at, int32_t count, bool other_sheets = true);
  // Cells of part of the sheet: `count` inserted before the area's first row in its columns, the
  // cells below shifting down (Axis::Rows), or before its first column in its rows, those right of
  // it shifting right (Axis::Columns); delete_cells removes the area's cells, those below (right of)
  // it shifting up (left). Over the whole width (height) they are insert_rows (insert_columns) and
  // the rest. What lies wholly in the band moves as it moves with whole lines, validations and
  // hyperlinks by their cells (what of them lies beside the band stays); a merged area or an array
  // formula the shift would cut is refused. `other_sheets` false leaves the formulas of the other
  // sheets as they are.
  void insert_cells(const Area& area, formula::Axis axis, int32_t count, bool other_sheets = true);
  void delete_cells(const Area& area, formula::Axis axis, bool other_sheets = true);
  // Deletes runs of whole rows (Axis::Rows) or columns, (first, count) each, given from the last to
  // the first and apart: all of them, or none where any one is refused.
  void delete_lines(formula::Axis axis, const std::vector<std::pair<int32_t, int32_t>>& runs);
  // Cut cells inserted at (row, column): room is made there by insert_cells of as many rows
  // (Axis::Rows, shifting down) or columns (shifting right) as `source` has, then its cells move
  // into it with their values, formulas, styles, comments, hyperlinks, merged areas and the areas
  // of validations and conditional formats over them (as move_cells moves them), every reference
  // to them following; their old place is left empty. Refused before anything changes
  // where the cells would land on themselves, the shift would split them, or an array formula or a
  // merged area lies partly in them or in their new place, or a formula would become longer than a
  // file holds.
  void insert_cut_cells(const Area& source, int32_t row, int32_t column, formula::Axis axis);
  // The cells of `from` moved to the area of its size from (row, column) (move.cpp): values,
  // formulas, array formulas whole, styles (those their rows' or columns' styles give them too),
  // rich text, comments, hyperlinks, merged areas, and the areas of validations and conditional
  // formats over them, whose formulas stay those of the cells they cover (written for their new
  // first cell). What the new place held of those goes; the old place is left empty. Every formula
  // of the workbook (cells, names, rules, hyperlinks' places) that refers to cells wholly among the
  // moved ones follows them. Refused before anything changes where the new place leaves the sheet,
  // an array formula or a merged area lies partly in either place, or a formula would become
  // longer than a file holds.
  void move_cells(const Area& from, int32_t row, int32_t column);
  // What is kept outside the sheet and names its cells follows them through a follower, called
  // after each insert or delete while it lives.
  using ShiftFollower = std::function<void(const SheetShift&)>;
  void add_shift_follower(std::weak_ptr<const ShiftFollower> follower);

  // --- merged areas ---
  const std::vector<Area>& merged_areas() const { return merges_; }
  // Merges an area; an overlap with another merged area is refused unless replace is set, which
  // unmerges the areas it overlaps first. A single cell is left as it is.
  void merge(const Area& area, bool replace = false);
  // The merged areas of a sheet that has none yet (a file's, as read), in their order: of areas that
  // overlap, the one starting in the higher row (then the column further left, then the earlier) is
  // merged, each other left out and returned with the area it overlaps. Single cells are skipped.
  // Costs n log n for n areas.
  std::vector<std::pair<Area, Area>> load_merges(const std::vector<Area>& areas);
  // Unmerges the merged areas that overlap the area.
  void unmerge(const Area& area);
  void clear_merges();
  bool merged_area_at(int32_t row, int32_t column, Area& out) const;

  // --- hyperlinks ---
  const std::vector<Hyperlink>& hyperlinks() const { return links_; }
  // A link over an area (one over the same area is replaced). Its first cell shows its text: a text
  // given becomes the cell's value, and a cell holding nothing shows the address.
  size_t add_hyperlink(const Area& area, std::string address, std::string text_to_display = "",
                       std::string screen_tip = "");
  // For loaders: the link as a file holds it; its cells stay as they are.
  size_t load_hyperlink(const Area& area, std::string address, std::string text_to_display = "",
                        std::string screen_tip = "");
  // The text the link shows, as its first cell's value ("" empties the cell).
  void set_hyperlink_text(size_t index, std::string text);
  Hyperlink& hyperlink(size_t index);
  void remove_hyperlink(size_t index);
  void clear_hyperlinks();

  // --- comments ---
  const std::vector<Comment>& comments() const { return comments_; }

  // --- rich text ---
  // The runs of a cell's text as a file gave them. They stand for the cell's text only while it is
  // the runs' text joined (a new value of the cell makes them void): null otherwise.
  const std::vector<TextRun>* text_runs(int32_t row, int32_t column) const;
  void set_text_runs(int32_t row, int32_t column, std::vector<TextRun> runs);
  // A comment on a cell; a cell holds one comment at most.
  size_t add_comment(int32_t row, int32_t column, std::string note = "", std::string author = "");
  // The comment at an index (its cell is not changed through it: the sheet finds comments by cell).
  Comment& comment(size_t index);
  // The index of the comment on a cell, -1 if none.
  long comment_index(int32_t row, int32_t column) const;
  void remove_comment(size_t index);

  // --- data validations and conditional formats (kept, not applied) ---
  SheetRules& rules() { return rules_; }
  const SheetRules& rules() const { return rules_; }

  // --- copies (copy.cpp) ---
  // Copies the cells of an area of a sheet (this one or another, of any workbook) to the area of the
  // same size from `to` (transposed, or closed up over the hidden lines, as the options say), with
  // what the paste type names: values, formulas moved as a copy moves them (or their results),
  // styles, rich text, comments with their threads, hyperlinks, merges, and the data validations and
  // conditional formats over the cells (the source's extended to the copies on the same sheet, new
  // ones on another), or the columns' widths or the rows' heights. What the destination held of
  // those goes. Everything is checked before the first change: a copy that would cut an array
  // formula or a merged area of the destination, or part of an array formula of the source, is
  // refused, as is a formula that does not read in the destination's workbook.
  void paste(const Worksheet& source, const Area& from, CellPos to, const PasteOptions& options = {});
  // Areas of one source, each to its place: every copy is checked before the first is made (each
  // as the destination stands before any of them).
  void paste_each(const Worksheet& source, const std::vector<std::pair<Area, CellPos>>& copies,
                  const PasteOptions& options = {});
  // Whole rows (columns) of a sheet to the rows (columns) from `to`, their height (width), hidden
  // state and style with them.
  void copy_rows(const Worksheet& source, int32_t from, int32_t to, int32_t count, const PasteOptions& options = {});
  void copy_columns(const Worksheet& source, int32_t from, int32_t to, int32_t count, const PasteOptions& options = {});
  // The columns [from, from + count) of a sheet repeated over the columns [to, to + total) of this
  // one, the last copy cut short where `total` is no multiple of `count`: every copy is checked
  // before the first is made. Refused where the source is this sheet and a copy would fill part of
  // its columns (a copy onto the source itself is left out).
  void copy_columns_repeated(const Worksheet& source, int32_t from, int32_t count, int32_t to, int32_t total,
                             const PasteOptions& options = {});

  // Replaces this sheet's content (cells, rows, columns, merges, links, comments, rules, sheet-scoped
  // names), its view (but for the selection of its tab), protection, background, page setup and auto-filter with a copy of
  // another sheet's, of this workbook or another one. References to the sheets of another workbook
  // go to the sheets of the same names here, or to those `sheet_ids` maps their ids to.
  void copy_from(const Worksheet& source, const std::map<int, int>* sheet_ids = nullptr);

 private:
  friend class Workbook;

  // Throws EngineError once the sheet was removed from its workbook.
  void check_attached() const {
    if (!workbook_) throw_detached();
  }
  [[noreturn]] void throw_detached() const;
  // The workbook, after check_attached().
  Workbook& wb() const {
    check_attached();
    return *workbook_;
  }
  using CellStore = BasicCellStore<Cell>;
  // The stored cell at p, made (with the style it inherits) when missing.
  Cell& cell_for_write(int32_t row, int32_t column) { return slot_for_write({row, column}); }
  Cell& slot_for_write(CellPos p);
  // A cell made at p, where none is, holding v with the style it inherits.
  Cell& new_cell(CellPos p, CellValue&& v = CellValue());
  void check_cell_not_in_array(const Cell& c, int32_t row, int32_t column, const char* what) const;
  // set_value without the date format a date or time takes.
  void put_value(int32_t row, int32_t column, CellValue&& v);
  std::optional<std::string> link_cell_text(const Area& area, const std::string& address, const std::string& text);
  // The style a new cell starts with: its row's, else its column's, else the default. Most
  // sheets have no row or column settings: they need no lookup.
  uint32_t inherited_style(int32_t row, int32_t column) const {
    return rows_.empty() && columns_.empty() ? 0 : line_style(row, column);
  }
  uint32_t line_style(int32_t row, int32_t column) const;
  // Whether a row or a column of the area has a style of its own.
  bool lines_styled(const Area& area) const;
  void restyle(int32_t row, int32_t column, const std::function<void(Style&)>& edit);
  void check_not_in_array(const Area& area, const char* what) const;
  // Gives the cell `c` at p a formula parsed for it, sharing the tree of the formula above it or
  // left of it when its own is that tree moved.
  void put_formula(CellPos p, Cell& c, formula::Formula f, FormulaKind kind);
  void load_parsed_formula(CellPos p, formula::Formula f, const CellValue* cached);
  // set_array_formula with the formula `parse` gives, asked once the area is checked.
  void put_array_formula(const Area& area, std::string_view text, const std::function<formula::Formula()>& parse);
  // The stored cell above p, null if none.
  const Cell* above_of(CellPos p) const { return p.row == 0 ? nullptr : cells_.find({p.row - 1, p.column}); }
  // The formula of a neighbour of the cell at p whose tree, moved there, is `f`; null if none.
  CellFormula* shareable(CellPos p, const formula::Formula& f) const;
  // Offers a copy of each formula of the sheet's cells to edit (an array formula's once); where
  // edit returns true the copy replaces it. Cells share trees again where they can.
  struct FormulaRuns;
  // An edit that follows a shift of another sheet is offered only the formulas that may name that
  // sheet and that it changes.
  void rewrite_cell_formulas(const std::function<bool(formula::Formula&)>& edit, const FormulaShift* shift = nullptr);
  // The same for the formula texts of the sheet's items: its rules' formulas and the places in the
  // workbook its hyperlinks lead to, printed with `printed` sheet names where given (a sheet being
  // renamed). A text the engine does not read as a formula stays as it is.
  void rewrite_item_formulas(const std::function<bool(formula::Formula&)>& edit,
                             const formula::SheetNames* printed = nullptr);
  // Gives the stored cell `c` at p a formula.
  void give_formula(CellPos p, Cell& c, CellFormula* f, FormulaKind kind) {
    c.hold(f, kind);
    c.set_file_result(false);
    cells_.note_formula(p);
  }
  // A copy of cells, or of whole rows or columns with their settings (copy.cpp): a plan made from
  // the sheets as they stand, which checks it whole and changes neither, then its application.
  enum class Copied : uint8_t { Cells,
                                Rows,
                                Columns };
  struct PastePlan;
  void paste_lines(const Worksheet& source, const Area& from, CellPos to, const PasteOptions& options, Copied what);
  void apply(PastePlan& plan);
  // `checked`: check_shift and the lengths were checked for it.
  void insert_or_delete(const SheetShift& shift, bool other_sheets = true, bool checked = false);
  // The cells of `from` moved to `to` (of its size) as insert_cut_cells and move_cells move them,
  // checked there: values, formulas (each keeping what it reads), array formulas whole, styles,
  // rich text, merged areas, comments and hyperlinks; what `to` held of them goes. `then` runs
  // before every reference to the moved cells follows them.
  void move_cut_cells(const Area& from, const Area& to, const std::function<void()>& then = nullptr);
  // The validations' and conditional formats' share of a move of `from` to `to` (move.cpp), checked
  // here (refused where a rule's formula would become longer than a file holds); the function
  // returned gives it, run before the references follow. `after`: the shift, not yet done, that the
  // move comes after, planned on the rules as it leaves them; the function runs once it is done.
  std::function<void()> moved_rules(const Area& from, const Area& to, const SheetShift* after);
  // The areas and formulas of `rules` as `shift` leaves them (this sheet's, or a copy of them).
  void follow_rules(SheetRules& rules, const SheetShift& shift) const;
  // Refuses a shift of the sheet that cannot be done as it stands: content pushed off the sheet, a
  // merged area or an array formula it would cut.
  void check_shift(const SheetShift& shift) const;
  // Refuses, before shifts of the sheet of id `sheet` (in turn) change anything, those after which a
  // formula of this sheet's cells or rules would be longer than kMaxFormulaUnits (`own`: this is the
  // sheet shifted; its cells move).
  // `then` edits each tree further after the shifts (cut cells moved), which then pass over no
  // formula.
  void check_shifted_lengths(int sheet, const std::vector<SheetShift>& shifts, bool own,
                             const std::function<bool(formula::Node&)>& then = nullptr,
                             const char* edit = "shift") const;
  // What the formula of the cell at p reaches: the last row and column on this sheet (its place,
  // its array's area, what its references read), which rows or columns inserted or deleted after
  // both leave as they are, and what its references to other sheets read there: the last row and
  // column, and the sheets they name. `memo` keeps what the tree of the cell met last reads.
  struct ReachMemo {
    const CellFormula* tree = nullptr;
    // Of its references to this sheet [0] and to others [1]: the last row and column their $
    // parts read, and how far past the cell's own (an array's first) their relative parts read;
    // on this sheet at least its own, on others a line below the sheet when none.
    std::array<std::array<int32_t, 2>, 2> fixed, moving;
    uint64_t sheets = 0;
  };
  CellStore::Reach formula_reach(const Cell& c, CellPos p, ReachMemo& memo) const;
  void group(bool rows, int32_t first, int32_t last, int delta, bool hidden, bool all);
  // Something changed: formulas are calculated again at the next read, in an order found again
  // (`values` as Workbook::mark_dirty's).
  void changed(bool values = true);
  // Cells of the area now hold values or formulas: the used area takes them in. Cells of the area
  // may have lost theirs: the used area is found again at the next look only where it may shrink
  // (they lay on its edge).
  void note_used(const Area& a) const;
  void note_unused(const Area& a) const;
  // The value of a cell without a formula changed: the order of calculation stays, and the next
  // calculation evaluates the formulas that read it.
  void value_changed(int32_t row, int32_t column);

  Workbook* workbook_;
  int id_;
  std::string name_;
  mutable size_t index_hint_ = 0;  // where index() found the sheet last
  SheetVisibility visibility_ = SheetVisibility::Visible;
  std::optional<std::string> code_name_;
  int32_t tab_id_ = 1;
  std::string unique_id_;
  bool transition_evaluation_ = false, transition_entry_ = false, filter_mode_ = false;
  SheetView view_;
  SheetProtection protection_;
  std::vector<std::shared_ptr<ProtectedRange>> protected_ranges_;
  uint64_t shift_count_ = 0;
  std::string background_;
  PageSetup page_setup_;
  std::optional<Area> auto_filter_;
  std::vector<FilterColumn> filter_columns_;
  bool auto_filter_buttons_ = true;
  std::optional<SortState> sort_state_, filter_sort_state_;
  PageBreaks page_breaks_;
  CellWatches cell_watches_;
  bool summary_row_below_ = true, summary_column_right_ = true;
  CellStore cells_;
  std::map<int32_t, RowInfo> rows_;
  LineRuns<ColumnInfo> columns_;
  int32_t memory_setting_ = 0;
  double standard_height_ = 15;
  bool standard_height_matched_ = true;
  bool rows_hidden_by_default_ = false;
  double standard_width_ = 8.43;
  int32_t base_width_ = 8;
  std::vector<Area> merges_;
  std::vector<Hyperlink> links_;
  std::vector<Comment> comments_;
  // comment_index's positions of comments_ by the keyed hash of their cells (cells come from
  // files): the comments appended since the last look-up are added then; removing one edits it,
  // moving them drops it.
  mutable HashedPositions comment_index_;
  mutable size_t indexed_comments_ = 0;
  static uint64_t comment_hash(CellPos p);
  void drop_comment_index() const {
    comment_index_.clear();
    indexed_comments_ = 0;
  }
  std::map<std::pair<int32_t, int32_t>, std::vector<TextRun>> text_runs_;
  SheetRules rules_;
  std::vector<std::weak_ptr<const ShiftFollower>> followers_;
  // The used area, kept up to date by each change while valid (found again when not).
  mutable bool used_valid_ = false;
  mutable bool used_any_ = false;
  mutable Area used_;
};

}  // namespace engine
