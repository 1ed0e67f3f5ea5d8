// The spreadsheet model: a workbook of worksheets (worksheet.h: sparse cells with values and
// formulas, row and column settings, merged areas, hyperlinks and comments), with its styles, its
// defined names and its links to other workbooks.
//
// Rows and columns are zero-based. Every call checks its arguments first and throws EngineError
// before it changes anything. Formulas are calculated when a value is read after a change (or by
// Workbook::calculate()).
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
#include "engine/worksheet.h"

namespace engine {

struct DefinedName {
  std::string name;
  int scope_sheet_id = -1;  // -1: the workbook
  std::string comment;
  bool visible = true;
  formula::FormulaPtr refers_to;
};

// A link to another workbook, which formulas read as "[1]Sheet1!A1" ("[1]" its place among the
// links, from 1) and "[1]!Name": the values it last held, as the file keeps them, stand for its
// cells (#REF! where nothing is kept). Its sheets and the link itself (for its names) have ids below
// -1 in the references that name them.
struct ExternalSheet {
  std::string name;
  int id = -1;
  bool refresh_error = false;                              // the values could not be brought up to date when last asked
  std::map<std::pair<int32_t, int32_t>, CellValue> cells;  // (row, column): the value kept
  // A cell's value as the link keeps it: #REF! for a cell read alone that it keeps nothing of (as
  // formulas read it), empty within an area.
  CellValue kept_value(int32_t row, int32_t column, bool alone) const {
    auto found = cells.find({row, column});
    if (found != cells.end()) return found->second;
    return alone ? CellValue::error(ErrorValue::Ref) : CellValue();
  }
};

struct ExternalName {
  std::string name;
  std::string refers_to;       // as the linked workbook has it ("=Sheet1!$A$1")
  int sheet = -1;              // the index of the sheet it is local to; -1: the linked workbook's
  formula::FormulaPtr parsed;  // refers_to read against the linked sheets; null if it does not read
};

// A link to an object of another program (an OLE server): what the program's object offers, kept as
// read. Formulas name its items ("[1]!'Item'") and keep the results the file holds; nothing it names
// is ever started or opened.
struct OleItem {
  std::string name;
  bool icon = false;
  bool advise = false;
  bool prefer_picture = false;
};

struct OleLink {
  std::string prog_id;  // the program's name for the object's kind
  std::vector<OleItem> items;
};

struct ExternalLink {
  int id = -1;
  bool dde = false;           // a DDE link (kept as read, never read by formulas)
  std::string data_source;    // the linked file, as the link's relationship names it
  bool path_missing = false;  // the file was not found where it was named (the relationship says so)
  std::string original_data_source;
  std::vector<ExternalSheet> sheets;
  std::vector<ExternalName> names;
  std::optional<OleLink> ole;  // a link to an OLE server's object (data_source), which has no sheets or names

  const ExternalSheet* find_sheet(std::string_view name) const;  // ignoring case; null if none
};

class Workbook {
 public:
  // A new workbook with one sheet, "Sheet1".
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  // Workbooks (and their sheets) are made and dropped again and again: their blocks, larger than
  // what malloc keeps at hand, are recycled (common/block_shelf.h), this many of each kept.
  static constexpr size_t kKeptBlocks = 4;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

  // --- sheets ---
  size_t sheet_count() const { return sheets_.size(); }
  Worksheet& sheet(size_t index) const;
  // Shared ownership, for callers that keep a sheet beyond the workbook's calls.
  std::shared_ptr<Worksheet> sheet_ptr(size_t index) const;
  Worksheet* find_sheet(std::string_view name) const;  // ignoring case; null if none
  Worksheet* sheet_by_id(int id) const;
  // Appends a sheet named "SheetN", N the first free number from the count of sheets + 1.
  Worksheet& add_sheet();
  Worksheet& add_sheet(std::string_view name);
  Worksheet& insert_sheet(size_t index, std::string_view name);
  // Removes a sheet; references to it become #REF!, its names go. The last visible sheet stays.
  void remove_sheet(size_t index);
  void move_sheet(size_t from, size_t to);
  // Appends a copy of a sheet named "Name (2)" (or the name given).
  Worksheet& copy_sheet(size_t source, std::string_view name = {});
  void swap_sheets(size_t a, size_t b);
  // Throws EngineError for a name a sheet cannot have: empty, longer than 31 characters, holding
  // one of \ / ? * [ ] : or starting or ending with an apostrophe.
  static void check_sheet_name(std::string_view name);
  // Gives the sheets these tab ids, in order (loaders: one check of them all); throws EngineError
  // (nothing changes) for a count that is not the sheets', an id below 1 or one given twice.
  void assign_tab_ids(const std::vector<int32_t>& ids);
  size_t active_sheet_index() const { return active_; }
  void set_active_sheet_index(size_t index);

  DateSystem date_system() const { return date_system_; }
  void set_date_system(DateSystem s);

  // --- what the workbook holds about itself ---
  WorkbookProtection& protection() { return protection_; }
  const WorkbookProtection& protection() const { return protection_; }
  FileSharing& file_sharing() { return file_sharing_; }
  const FileSharing& file_sharing() const { return file_sharing_; }
  CalcSettings& calc_settings() { return calc_settings_; }
  const CalcSettings& calc_settings() const { return calc_settings_; }
  // Sets them; a change of what the calculation honours (iteration, its count and change, the
  // precision as displayed) makes the next read calculate every formula again.
  void set_calc_settings(const CalcSettings& settings);
  BookView& book_view() { return view_; }
  const BookView& book_view() const { return view_; }
  BookOptions& book_options() { return options_; }
  const BookOptions& book_options() const { return options_; }
  DocumentProperties& properties() { return properties_; }
  const DocumentProperties& properties() const { return properties_; }
  WorkbookFileInfo& file_info() { return file_info_; }
  const WorkbookFileInfo& file_info() const { return file_info_; }
  // The separators of numbers in text (CSV and text files, text turned into numbers): a decimal
  // separator and a group separator, code points.
  char32_t decimal_separator() const { return decimal_separator_; }
  char32_t group_separator() const { return group_separator_; }
  // Throws EngineError for a separator that is a digit, a sign, a control character, or for both the same.
  void set_number_separators(char32_t decimal, char32_t group);
  // How the short date formats (built-in 14 and 22, and a date or time without a format) show a
  // date: month first ("2/1/2024"), or day first with a separator ("01.02.2024"), as in the text
  // the workbook was read from.
  struct DateOrder {
    bool day_first = false;
    char separator = '/';
  };
  const DateOrder& date_order() const { return date_order_; }
  // The memory setting (MemorySetting): the first sheet's, which sheets added later take; setting
  // it sets every sheet's.
  int32_t memory_setting() const;
  void set_memory_setting(int32_t setting);
  void set_date_order(DateOrder order) { date_order_ = order; }
  // The format code a date, a date with a time or a time shows with under the short date format.
  std::string short_date_code(bool date, bool time) const;

  // --- defined names ---
  size_t name_count() const { return names_.size(); }
  const DefinedName& name(size_t index) const;
  // Adds a name referring to a formula text ("=Sheet1!$A$1:$B$3", "=0.07"); scope_sheet is a
  // sheet index or -1 for the workbook. Throws for a malformed or duplicate name.
  size_t add_name(std::string_view name, std::string_view refers_to, int scope_sheet = -1,
                  Syntax syntax = Syntax::A1);
  // -1 if there is none; scope_sheet -1 looks at the workbook's names only.
  long find_name(std::string_view name, int scope_sheet = -1) const;
  void remove_name(size_t index);
  void rename_name(size_t index, std::string_view new_name);
  void set_refers_to(size_t index, std::string_view refers_to, Syntax syntax = Syntax::A1);
  // `file_form`: later functions with their "_xlfn." prefix, as files name them.
  std::string refers_to(size_t index, Syntax syntax = Syntax::A1, bool file_form = false) const;
  void set_name_comment(size_t index, std::string comment);
  void set_name_visible(size_t index, bool visible);
  // The areas a name refers to, when it is made of references only: as used in a cell at `at`
  // (relative parts moved from A1 by it; false when that leaves the sheet), references without a
  // sheet on the sheet of index `sheet` when one is given.
  bool name_areas(size_t index, std::vector<std::pair<int, Area>>& out, CellPos at = {}, int sheet = -1) const;
  // Throws EngineError for a malformed defined name.
  static void check_defined_name(std::string_view name);
  // The indexes of the names in order of their text, ignoring case; of one text the workbook's
  // comes first, then the sheets' in the order of the sheets.
  std::vector<size_t> name_order() const;
  // Puts the names in that order.
  void sort_names();
  // Whether a formula of a cell or of another name uses the name.
  bool name_is_referred(size_t index) const;

  // --- links to other workbooks ---
  size_t external_link_count() const { return links_.size(); }
  ExternalLink& external_link(size_t index) const;
  std::shared_ptr<ExternalLink> external_link_ptr(size_t index) const;
  // Appends a link to a file (not empty) with the names of its sheets (each a sheet name, once);
  // its index.
  size_t add_external_link(std::string_view data_source, const std::vector<std::string>& sheet_names);
  // Removes a link: the references to it become #REF!, or, `as_local`, references to the sheet of
  // the same name of this workbook where there is one.
  void remove_external_link(size_t index, bool as_local = false);
  // Adds a name of the linked workbook ("Rate", "=Sheet1!$B$2"); `sheet` an index of its sheets or -1.
  void add_external_name(size_t index, std::string_view name, std::string_view refers_to, int sheet = -1);
  // Whether a cell's formula or a defined name refers to the link; `visible_only`: a cell's
  // formula or a visible name.
  bool external_link_referred(size_t index, bool visible_only = false) const;
  // The link and the sheet (-1: the linked workbook itself) of an id below -1; null if gone.
  const ExternalLink* external_of_id(int id, int* sheet = nullptr) const;

  // --- calculation ---
  // Calculates every formula of the workbook in the order of their dependencies (once every value
  // is the engine's own result, only what changed since and the volatile formulas, which gives the
  // same; every formula each time with CalcSettings::force_full_calc, a read's calculation too).
  // Cells on a circular reference get 0 and are reported by circular_cells().
  void calculate();
  // Whether reading a value calculates what changed (on by default).
  bool auto_calculate() const { return auto_calculate_; }
  void set_auto_calculate(bool on) { auto_calculate_ = on; }
  // Cells found on circular references by the last calculation: (sheet index, cell).
  const std::vector<std::pair<size_t, CellPos>>& circular_cells() const { return circular_; }
  // For tests: every plan of calculation, after each step it takes, checked against its invariant
  // (calculation.cpp), a break thrown as std::logic_error; off by default. And how many plans
  // this workbook made, which edits taken in place do not add to.
  static void check_plans(bool on);
  size_t plans_made() const { return plans_made_; }
  // Calculates a formula text as if it were in a cell of a sheet, without storing it.
  CellValue calculate_formula(std::string_view text, size_t sheet_index = 0, CellPos cell = {},
                              Syntax syntax = Syntax::A1);
  // The clock for TODAY and NOW, as a serial; the local time when not set.
  void set_clock(std::function<double()> clock);

  // Calculates what changed since the last calculation (as reading a value does); nothing when
  // the values are current or automatic calculation is off.
  void ensure_calculated();
  // For loaders: the values the cells hold are the formulas' results (the cached results of a
  // file), but for the formula cells listed (sheet id, cell; an array formula by any of its cells),
  // which the file left without one. Where the file says its results are current
  // (CalcSettings::results_current, read before this), the next calculation of changes evaluates
  // each of those alone, in the order of their dependencies, and nothing that reads them, and
  // calculate() what changed; else the first calculation, a read's too, evaluates every formula.
  // A formula calling a function the engine does not have keeps the
  // result its file held until something it reads changes (or the formula is set again); then it
  // is evaluated (#NAME?), and saves ask the program opening the file to calculate it
  // (recalculate_on_open).
  void keep_file_results(std::vector<std::pair<int, CellPos>> uncalculated);
  // For loaders, once the workbook is read: the order of calculation and what reads each cell are
  // made now, so that the first change costs what later ones do.
  void prepare_changes();
  // Whether a result a file held for a formula calling a function the engine does not have was
  // calculated here: what the engine gives is no longer the file's.
  bool recalculate_on_open() const { return unknown_calculated_; }

  // The formula module's view of the names of sheets.
  const formula::SheetNames& sheet_names() const;

  // --- styles ---
  StylePool& styles() { return styles_; }
  const StylePool& styles() const { return styles_; }
  // The style of cells that have none of their own ("Normal").
  const Style& default_style() const { return styles_.get(0); }
  void set_default_style(const Style& s);
  // A new style: a copy of the default, based on "Normal".
  Style create_style() const;
  // Named styles, "Normal" first. add_named_style adds a style under s.name, or replaces the
  // format of the one with that name (ignoring case).
  size_t named_style_count() const { return 1 + named_styles_.size(); }
  const Style& named_style(size_t index) const;
  const Style& add_named_style(const Style& s);
  // add_named_style, and the cells that showed the style of that name unchanged (its format, based
  // on it) show the new one.
  void update_named_style(const Style& s);
  // A named style of the workbook, or a built-in style by its name (added to the workbook's named
  // styles when first asked for); null if neither.
  const Style* find_named_style(std::string_view name);
  // The built-in style, added to the named styles when first asked for.
  const Style& builtin_style(BuiltinStyle type);
  // Drops the styles of the pool that no cell, row or column holds (the default stays; the others
  // are numbered again in their order) and the named styles but "Normal" that none of those is
  // based on.
  void remove_unused_styles();

  // The palette: the colours of the indexed entries 8 to 63 (kPaletteSize of them), the standard
  // palette's until changed. Files keep it in the styles part when it differs.
  static constexpr size_t kPaletteSize = 56;
  uint32_t palette_color(size_t index) const;  // ARGB; throws EngineError past the last entry
  void set_palette_color(size_t index, uint32_t argb);
  bool palette_changed() const { return !palette_.empty(); }
  // The whole indexed list, entries 0 to 63 (the first eight too, which a file's list may change).
  static constexpr size_t kIndexedColors = kPaletteSize + 8;
  uint32_t indexed_color(size_t index) const;           // ARGB; throws EngineError past the last entry
  void set_indexed_colors(std::vector<uint32_t> argb);  // kIndexedColors entries; empty: the standard list

  // The theme (a file's, or the default one) and its colours as ARGB. set_theme_color throws
  // EngineError for StyleColor, which no theme holds (theme_color gives black for it).
  const Theme& theme() const { return theme_; }
  void set_theme(Theme theme) { theme_ = std::move(theme); }
  uint32_t theme_color(ThemeColorType type) const;
  void set_theme_color(ThemeColorType type, uint32_t argb);
  // The colour a style's colour shows here: a theme colour through the theme with its tint, an
  // indexed one through the palette; automatic is black.
  uint32_t shown_argb(const Color& c) const;

  // Appends a copy of every sheet of another workbook (a sheet whose name is taken here gets the
  // first free "Name (N)"), with the names the workbook here does not have yet and the named styles.
  void append_copy_of(const Workbook& other);
  // Replaces the content of this workbook with a copy of another's: sheets, names, styles, the
  // palette, settings and document properties.
  void copy_of(const Workbook& other);

  // Moves the whole content of another workbook into this one (sheets, names, styles, settings);
  // this workbook's own sheets are detached. The other is left empty and must not be used.
  void take_content(Workbook& other);

 private:
  friend class Worksheet;
  class Calc;
  struct CalcPlan;
  // The formula module's view of the sheets' names, held in the workbook.
  class SheetNameView : public formula::SheetNames {
   public:
    explicit SheetNameView(const Workbook& wb) : wb_(wb) {}
    int sheet_id(std::string_view name) const override;
    std::string sheet_name(int id) const override;
    void span_sheets(int first_id, int last_id, std::vector<int>& out) const override;
    int external_id(size_t place, std::string_view sheet) const override;
    size_t external_place(int id, std::string* sheet) const override;
    bool external_object(int id) const override;

   private:
    const Workbook& wb_;
  };

  // Values changed: the next read calculates again (every formula), and lookups index their lines
  // anew. `values`: whether the change may give a formula other values to read (a shift, a sheet
  // added or a copy does not), which a file's result the engine cannot calculate is kept through.
  void mark_dirty(bool values = true);
  // One cell's value changed: the lookups over it are dropped, and the next calculation evaluates
  // the formulas that read it (and the cell's own, when it has one). `calculate`: the next read
  // calculates too.
  void cell_value_changed(int sheet_id, CellPos p, bool calculate);
  // One cell's formula was set or taken away (not an array formula's): the next calculation takes
  // it into the order of calculation in place (or finds the order again), and evaluates the cell
  // and what reads it.
  void formula_cell_changed(int sheet_id, CellPos p);
  void note_change(int sheet_id, CellPos p);
  // Rows of a sheet were hidden or shown: the next calculation evaluates the formulas calling
  // SUBTOTAL that read the sheet, and what reads them; the next read calculates too.
  void rows_shown_changed(int sheet_id);
  // Calculates every formula (`everything`) or what changed.
  void run_calculation(bool everything);
  // Whether cell_value_changed has more to do than mark the workbook for calculation: lookups or
  // a plan of formulas that follow single cells, or, while no plan is made, changes noted one by
  // one (none are while everything is to be calculated anyway). A plan of no formula follows no
  // change: a formula put later is noted itself, and evaluated over the values as they are.
  bool follows_cell_changes() const { return lookups_ || (plan_ ? plan_has_formulas() : !all_changed_); }
  bool plan_has_formulas() const;
  // Values changed that need no calculation (a formula's result from a file): only the latter.
  void drop_lookups() {
    if (lookups_) clear_lookups();
  }
  void clear_lookups();
  // Formulas, names or sheets changed: the order of calculation is found again too (`values` as
  // mark_dirty's).
  void formulas_changed(bool values = true);
  // Rows or columns of a sheet were inserted or deleted (`shift`), every formula following
  // them (or those of the sheet alone, without `other_sheets`): the plan of calculation follows
  // them in place where it can (else it is made again), and the next calculation evaluates what
  // reads a cell deleted or lines that cells came into or left.
  void lines_shifted(Worksheet& sheet, const SheetShift& shift, bool other_sheets);
  // The stores settled, and the plan's items take the formula cells they moved again (or the
  // plan goes, where a store did not keep track).
  void take_moved_formula_cells();
  // The plan's invariant checked where check_plans() turned the check on.
  void check_plan();
  static bool plan_checks_;
  size_t plans_made_ = 0;
  std::string unique_sheet_name(std::string_view base) const;
  // The first free "Name (N)" of a copy of a sheet, from N = 2.
  std::string copy_name(const std::string& base) const;
  void check_sheet_name_free(std::string_view name, const Worksheet* except) const;
  std::shared_ptr<Worksheet> make_sheet(std::string name);
  formula::FormulaPtr parse_name_formula(std::string_view text, int scope_sheet_id, Syntax syntax) const;
  // Offers a copy of every distinct formula of the workbook (cells, names, and the formula texts of
  // every sheet's items) to edit; where edit returns true the copy replaces it. An edit that follows
  // a shift is offered none of the shifted sheet's cells (they follow it themselves) and, of the
  // other sheets' cells, only the formulas that may name that sheet and that it changes.
  void rewrite_formulas(const std::function<bool(formula::Formula&)>& edit, const FormulaShift* shift = nullptr,
                        bool other_sheets = true);
  // Refuses shifts (in turn) of the sheet of id `sheet` after which a formula would be longer than
  // kMaxFormulaUnits, before they change anything.
  // `edit` names the edit in the refusal ("shift", "move").
  void check_shifted_lengths(int sheet, const std::vector<SheetShift>& shifts, bool other_sheets,
                             const std::function<bool(formula::Node&)>& then = nullptr,
                             const char* edit = "shift") const;
  int scope_id(int scope_sheet) const;
  double now_serial() const;

  // Most workbooks hold one sheet: the list of one takes a recycled block too.
  std::vector<std::shared_ptr<Worksheet>, standin::RecycledAllocator<std::shared_ptr<Worksheet>, kKeptBlocks>> sheets_;
  // The sheets by their names in lower case, for find_sheet; made again on the first look-up after
  // the sheets are replaced whole.
  mutable std::map<std::string, Worksheet*, std::less<>> sheet_index_;
  mutable bool sheet_index_made_ = false;
  void index_sheet_name(const std::string& old_name, Worksheet* s);
  std::vector<DefinedName> names_;
  // The index of the name of a scope (a sheet id, -1 for the workbook) and a text in lower case;
  // -1 if there is none.
  long find_name_id(const std::string& lower_name, int scope_id) const;
  // find_name's index of names_ by scope and text in lower case (texts of files: a keyed hash): the
  // names appended since the last look-up are added to it then; removing or renaming names edits
  // it, replacing them drops it.
  mutable HashedPositions name_index_;
  static uint64_t name_hash(int scope_id, std::string_view lower_name);
  mutable size_t indexed_names_ = 0;
  void drop_name_index() const {
    name_index_.clear();
    indexed_names_ = 0;
  }
  size_t active_ = 0;
  int next_id_ = 1;
  int32_t next_tab_id_ = 1;  // above every tab id given
  std::vector<std::shared_ptr<ExternalLink>> links_;
  // For each id below -1 (at -2 - id): its link (null once gone) and sheet (-1: the link itself),
  // made again on the first look-up after the links change.
  int next_external_id_ = -2;
  mutable std::vector<std::pair<const ExternalLink*, int>> external_ids_;
  mutable bool external_ids_made_ = false;
  int new_external_id() { return next_external_id_--; }
  DateSystem date_system_ = DateSystem::D1900;
  WorkbookProtection protection_;
  FileSharing file_sharing_;
  CalcSettings calc_settings_;
  BookView view_;
  BookOptions options_;
  DocumentProperties properties_;
  WorkbookFileInfo file_info_;
  void forget_style_applies(const std::string& lower_name, const Style* before, const Style& now);
  char32_t decimal_separator_ = U'.', group_separator_ = U',';
  DateOrder date_order_;
  int32_t memory_setting_ = 0;
  bool dirty_ = false;
  // What changed since the last calculation, kept while plans are made again: everything, or the
  // cells listed.
  bool all_changed_ = true;
  std::vector<std::pair<int, CellPos>> changed_;
  std::vector<int> rows_shown_changed_;  // the sheets whose rows were hidden or shown since then
  // With all_changed_: whether a change since the last calculation may have given formulas other
  // values to read.
  bool values_changed_ = true;
  // A file's result of a formula calling a function the engine does not have was calculated.
  bool unknown_calculated_ = false;
  // Formula cells a file left without a result (keep_file_results).
  std::vector<std::pair<int, CellPos>> uncalculated_;
  // Formula cells hold the results of a file that does not say they are current, which the engine
  // has not calculated yet: the next calculation evaluates everything.
  bool file_results_ = false;
  bool auto_calculate_ = true;
  bool calculating_ = false;
  std::vector<std::pair<size_t, CellPos>> circular_;
  std::shared_ptr<CalcPlan> plan_;  // the order of calculation while no name or sheet changes
  std::shared_ptr<formula::LookupCache> lookups_;
  std::function<double()> clock_;
  SheetNameView sheet_names_{*this};
  StylePool styles_;
  // The named style of a name in lower case, null if none.
  const Style* named_style_of_lower(const std::string& lower_name) const;
  // The named style "Normal", which new workbooks share until their default style is set.
  SharedUntilSet<Style> normal_style_;
  // The other named styles, one block each: references stay valid as styles are added.
  std::vector<std::unique_ptr<Style>> named_styles_;
  std::vector<uint32_t> palette_;  // the indexed list, 0 to 63; empty: the standard one
  Theme theme_;
};

}  // namespace engine
