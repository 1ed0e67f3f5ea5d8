#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "engine/ascii.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/references.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"
#include "engine/validation.h"
#include "engine/workbook.h"

namespace engine {

using formula::Axis;

int row_points_to_pixels(double points) { return int(std::lround(points * 96.0 / 72.0)); }
double row_pixels_to_points(int pixels) { return double(pixels) * 72.0 / 96.0; }
// Below one character a width is its share of the first character's pixels, padding and all.
int column_width_to_pixels(double width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (width <= 0) return 0;
  return width < 1 ? int(std::lround(width * kFirst)) : int(std::lround(width * kDigitPixels)) + kCellPaddingPixels;
}
double column_pixels_to_width(int pixels) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (pixels <= 0) return 0;
  return pixels < kFirst ? pixels / double(kFirst) : (pixels - kCellPaddingPixels) / double(kDigitPixels);
}
// A width of whole pixels (one set, or fitted) is written to 1/256 of a character, as spreadsheet
// programs write one; another (a file's, read as written) is the file's own width, to 15 digits,
// so that it is written back as it was read: the fewest digits that read back as this width.
double file_column_width(double width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (width <= 0) return 0;
  const double pixels = width < 1 ? width * kFirst : width * kDigitPixels;
  if (std::fabs(pixels - std::round(pixels)) < 1e-7)
    return std::floor(column_width_to_pixels(width) / double(kDigitPixels) * 256) / 256;
  const double file = width < 1 ? pixels / kDigitPixels : width + double(kCellPaddingPixels) / kDigitPixels;
  for (int digits = 1; digits < 17; ++digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, file);
    const double shorter = std::strtod(text, nullptr);
    if (column_width_of_file(shorter) == width) return shorter;
  }
  return file;
}
double default_width_of_base(int32_t base_characters) {
  const int pixels = ((base_characters * kDigitPixels + kCellPaddingPixels) / 8 + 1) * 8;
  return std::round(column_pixels_to_width(pixels) * 100) / 100;
}

double column_width_of_file(double file_width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (file_width <= 0) return 0;
  // A width of whole pixels, as the writer writes one (to 1/256 of a character), is those pixels.
  const int pixels = int(std::lround(file_width * kDigitPixels));
  if (std::floor(pixels / double(kDigitPixels) * 256) / 256 == file_width) return column_pixels_to_width(pixels);
  return file_width * kDigitPixels < kFirst ? file_width * kDigitPixels / kFirst
                                            : file_width - double(kCellPaddingPixels) / kDigitPixels;
}

std::string link_address(std::string address) {
  if (address.size() > 1 && address[0] == '#') {
    Hyperlink probe;
    probe.address = address.substr(1);
    if (probe.address[0] != '#' && probe.link_type() == LinkType::CellReference) return probe.address;
  }
  return address;
}

LinkType Hyperlink::link_type() const {
  const std::string a = ascii_lower(address);
  if (a.rfind("mailto:", 0) == 0) return LinkType::Email;
  if (a.find("://") != std::string::npos) return a.rfind("file://", 0) == 0 ? LinkType::FilePath : LinkType::External;
  if (a.size() >= 2 && a[1] == ':' && ((a[0] >= 'a' && a[0] <= 'z'))) return LinkType::FilePath;
  if (!a.empty() && (a[0] == '/' || a[0] == '\\' || a[0] == '.')) return LinkType::FilePath;
  // A location in this workbook: a cell, an area or a defined name.
  if (!a.empty() && a[0] == '#') return LinkType::CellReference;
  std::string_view place = address;
  size_t bang = place.rfind('!');
  if (bang != std::string_view::npos) place.remove_prefix(bang + 1);
  CellPos p;
  std::string_view first = place.substr(0, place.find(':'));
  if (try_parse_cell_name(first, p)) return LinkType::CellReference;
  return LinkType::External;
}

Worksheet::Worksheet(MadeByWorkbook, Workbook* wb, int id, std::string name) : workbook_(wb), id_(id), name_(std::move(name)) {}

void Worksheet::throw_detached() const {
  throw_invalid("The worksheet \"" + name_ + "\" has been removed from its workbook");
}

Workbook& Worksheet::workbook() const { return wb(); }

// --- view ---------------------------------------------------------------------------------------

bool SheetView::operator==(const SheetView& o) const {
  return tab_color == o.tab_color && zoom == o.zoom && gridlines == o.gridlines && headers == o.headers &&
         zeros == o.zeros && right_to_left == o.right_to_left && formulas == o.formulas && ruler == o.ruler &&
         outline_symbols == o.outline_symbols && selected == o.selected && view == o.view && top_left == o.top_left &&
         active_cell == o.active_cell && selection == o.selection && frozen == o.frozen && pane_cell == o.pane_cell &&
         frozen_split == o.frozen_split && frozen_rows == o.frozen_rows && frozen_columns == o.frozen_columns && split_x == o.split_x &&
         split_y == o.split_y && active_pane == o.active_pane && active_area == o.active_area &&
         pane_selections == o.pane_selections && active_selection_at == o.active_selection_at;
}

size_t SheetView::active_area_index() const {
  const auto holds = [&](size_t i) { return selection[i].contains(active_cell.row, active_cell.column); };
  if (active_area > 0 && size_t(active_area) < selection.size() && holds(size_t(active_area))) return size_t(active_area);
  for (size_t i = 0; i < selection.size(); ++i)
    if (holds(i)) return i;
  return 0;
}

Pane SheetView::pane() const {
  const bool rows = frozen ? frozen_rows > 0 : split_y > 0, columns = frozen ? frozen_columns > 0 : split_x > 0;
  const bool bottom = active_pane == Pane::BottomRight || active_pane == Pane::BottomLeft;
  const bool right = active_pane == Pane::BottomRight || active_pane == Pane::TopRight;
  // Beside the split: below it when the window has rows above, right of it when it has columns left.
  if (rows && columns) return active_pane;
  if (rows) return bottom ? Pane::BottomLeft : Pane::TopLeft;
  if (columns) return right ? Pane::TopRight : Pane::TopLeft;
  return Pane::TopLeft;
}

bool SheetView::has_pane(Pane p) const {
  const bool rows = frozen ? frozen_rows > 0 : split_y > 0, columns = frozen ? frozen_columns > 0 : split_x > 0;
  switch (p) {
  case Pane::TopLeft: return true;
  case Pane::TopRight: return columns;
  case Pane::BottomLeft: return rows;
  default: return rows && columns;
  }
}

void Worksheet::set_code_name(std::string name) {
  check_attached();
  code_name_ = std::move(name);
}

const char* Worksheet::picture_extension(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "jpeg";
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return "gif";
  if (b.size() >= 14 && b.substr(0, 2) == "BM") return "bmp";
  return nullptr;
}

void Worksheet::set_background(std::string picture) {
  check_attached();
  if (!picture.empty() && !picture_extension(picture))
    throw_argument("The background picture is no PNG, JPEG, GIF or BMP image");
  background_ = std::move(picture);
}

void Worksheet::set_tab_id(int32_t id) {
  Workbook& w = wb();
  if (id < 1) throw_out_of_range("A sheet's tab id must be 1 or more, not " + std::to_string(id));
  for (const auto& s : w.sheets_)
    if (s.get() != this && s->tab_id_ == id)
      throw_argument("The sheet '" + s->name_ + "' has the tab id " + std::to_string(id) + " already");
  tab_id_ = id;
  if (id >= w.next_tab_id_) w.next_tab_id_ = id == INT32_MAX ? id : id + 1;
}

void Worksheet::set_unique_id(std::string_view id) {
  check_attached();
  if (id.empty()) {
    unique_id_.clear();
    return;
  }
  std::string_view digits = id;
  if (digits.size() == 38 && digits.front() == '{' && digits.back() == '}') digits = digits.substr(1, 36);
  bool ok = digits.size() == 36;
  std::string out = "{";
  for (size_t i = 0; ok && i < digits.size(); ++i) {
    const char c = digits[i];
    if (i == 8 || i == 13 || i == 18 || i == 23)
      ok = c == '-';
    else
      ok = std::isxdigit(static_cast<unsigned char>(c)) != 0;
    out += ascii_upper(c);
  }
  if (!ok)
    throw_argument("\"" + std::string(id) + "\" is no GUID: expected XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX in hexadecimal digits, with or without braces");
  unique_id_ = out + "}";
}

void Worksheet::set_view(const SheetView& v) {
  check_attached();
  if (v.zoom < kMinZoom || v.zoom > kMaxZoom)
    throw_out_of_range("The zoom must be " + std::to_string(kMinZoom) + " to " + std::to_string(kMaxZoom) +
                       " percent, not " + std::to_string(v.zoom));
  if (v.view > ViewType::PageLayout) throw_out_of_range("The view type " + std::to_string(int(v.view)) + " is none");
  for (int z : v.view_zooms)
    if (z != 0 && (z < kMinZoom || z > kMaxZoom))
      throw_out_of_range("The zoom of a view must be 0 (none) or " + std::to_string(kMinZoom) + " to " +
                         std::to_string(kMaxZoom) + " percent, not " + std::to_string(z));
  check_cell(v.top_left.row, v.top_left.column);
  check_cell(v.active_cell.row, v.active_cell.column);
  check_cell(v.pane_cell.row, v.pane_cell.column);
  if (v.frozen_rows < 0 || v.frozen_rows > kMaxRow)
    throw_out_of_range("The number of frozen rows must be 0 to " + std::to_string(kMaxRow) + ".");
  if (v.frozen_columns < 0 || v.frozen_columns > kMaxColumn)
    throw_out_of_range("The number of frozen columns must be 0 to " + std::to_string(kMaxColumn) + ".");
  if (!(v.split_x >= 0 && v.split_x <= kMaxSplit) || !(v.split_y >= 0 && v.split_y <= kMaxSplit))
    throw_out_of_range("A split of the window must be 0 to " + std::to_string(int(kMaxSplit)) + " twentieths of a point");
  if (v.active_pane > Pane::TopLeft) throw_out_of_range("The pane " + std::to_string(int(v.active_pane)) + " is none");
  const auto check_areas = [](const std::vector<Area>& areas) {
    if (areas.size() > kMaxSelectedAreas)
      throw_argument("A selection holds at most " + std::to_string(kMaxSelectedAreas) + " areas");
    for (const Area& a : areas) {
      check_cell(a.first_row, a.first_column);
      check_cell(a.last_row, a.last_column);
      if (a.first_row > a.last_row || a.first_column > a.last_column) throw_argument("A selected area is reversed");
    }
  };
  check_areas(v.selection);
  if (v.pane_selections.size() > 3) throw_argument("A window has at most 3 panes beside the active one");
  if (v.active_selection_at > v.pane_selections.size())
    throw_out_of_range("The active pane's selection stands at most after the other " +
                       std::to_string(v.pane_selections.size()) + ", not after " + std::to_string(v.active_selection_at));
  for (const PaneSelection& s : v.pane_selections) {
    if (s.pane > Pane::TopLeft) throw_out_of_range("The pane " + std::to_string(int(s.pane)) + " is none");
    if (s.active_cell) check_cell(s.active_cell->row, s.active_cell->column);
    check_areas(s.areas);
    if (s.active_area < 0) throw_out_of_range("The index of a selection's active area must be 0 or more, not " + std::to_string(s.active_area));
  }
  view_ = v;
  if (!view_.frozen || (view_.frozen_rows == 0 && view_.frozen_columns == 0)) {
    view_.frozen = view_.frozen_split = false;
    view_.frozen_rows = view_.frozen_columns = 0;
  } else {
    view_.split_x = view_.split_y = 0;
  }
  if (!view_.has_panes()) {
    view_.pane_cell = {0, 0};
    view_.pane_selections.clear();
    view_.active_selection_at = 0;
  }
}

void Worksheet::freeze_panes(int32_t row, int32_t column, int32_t rows, int32_t columns) {
  SheetView v = view_;
  v.frozen = true;
  v.frozen_split = false;
  v.pane_cell = {row, column};
  v.frozen_rows = rows;
  v.frozen_columns = columns;
  set_view(v);
}

void Worksheet::unfreeze_panes() {
  SheetView v = view_;
  v.frozen = false;
  set_view(v);
}

int Worksheet::index() const {
  Workbook& w = wb();
  if (index_hint_ < w.sheets_.size() && w.sheets_[index_hint_].get() == this) return int(index_hint_);
  for (size_t i = 0; i < w.sheets_.size(); ++i)
    if (w.sheets_[i].get() == this) return int(index_hint_ = i);
  return -1;
}

void Worksheet::set_name(std::string_view name) {
  Workbook& w = wb();
  Workbook::check_sheet_name(name);
  w.check_sheet_name_free(name, this);
  // The texts of items that name the sheet are written with its new name; cells' and names'
  // formulas hold the sheet itself.
  struct Renamed : formula::SheetNames {
    const formula::SheetNames& names;
    int id;
    std::string name;
    Renamed(const formula::SheetNames& n, int i, std::string_view s) : names(n), id(i), name(s) {}
    int sheet_id(std::string_view n) const override { return names.sheet_id(n); }
    std::string sheet_name(int sheet) const override { return sheet == id ? name : names.sheet_name(sheet); }
  } renamed(w.sheet_names(), id_, name);
  const auto names_this = [&](formula::Formula& f) {
    std::vector<const formula::Ref*> refs;
    std::vector<const formula::Node*> names;
    formula::collect_references(f.root, refs, names);
    return std::any_of(refs.begin(), refs.end(), [&](const formula::Ref* r) {
      return (r->explicit_sheet && r->sheet_id == id_) || r->last_sheet_id == id_;
    });
  };
  for (auto& s : w.sheets_) s->rewrite_item_formulas(names_this, &renamed);
  std::string old = std::move(name_);
  name_ = std::string(name);
  w.index_sheet_name(old, this);
}

void Worksheet::set_visibility(SheetVisibility v) {
  Workbook& w = wb();
  if (v == visibility_) return;
  if (v != SheetVisibility::Visible) {
    size_t visible = 0;
    for (const auto& s : w.sheets_) visible += s->visibility_ == SheetVisibility::Visible;
    if (visibility_ == SheetVisibility::Visible && visible <= 1)
      throw_invalid("Cannot hide \"" + name_ + "\": a workbook keeps at least one visible worksheet");
  }
  visibility_ = v;
  if (v != SheetVisibility::Visible && w.sheets_[w.active_].get() == this) {
    // The active sheet moves to the next visible one.
    const size_t n = w.sheets_.size();
    for (size_t k = 1; k <= n; ++k)
      if (w.sheets_[(w.active_ + k) % n]->visibility_ == SheetVisibility::Visible) {
        w.active_ = (w.active_ + k) % n;
        break;
      }
  }
}

void Worksheet::changed(bool values) { wb().formulas_changed(values); }

void Worksheet::value_changed(int32_t row, int32_t column) { wb().cell_value_changed(id_, {row, column}, true); }

void Worksheet::note_used(const Area& a) const {
  if (!used_valid_) return;
  if (!used_any_) {
    used_ = a;
    used_any_ = true;
    return;
  }
  used_.first_row = std::min(used_.first_row, a.first_row);
  used_.last_row = std::max(used_.last_row, a.last_row);
  used_.first_column = std::min(used_.first_column, a.first_column);
  used_.last_column = std::max(used_.last_column, a.last_column);
}

void Worksheet::note_unused(const Area& a) const {
  if (!used_valid_ || !used_any_ || !a.intersects(used_)) return;
  if (a.first_row <= used_.first_row || a.last_row >= used_.last_row || a.first_column <= used_.first_column ||
      a.last_column >= used_.last_column)
    used_valid_ = false;
}

// --- cell formulas -------------------------------------------------------------------------

// Every stored cell pays for each byte of a cell: blocks hold cells side by side.
static_assert(sizeof(Cell) == 24, "a cell keeps its kind and style beside its value's type");

CellFormula* CellFormula::make(formula::Formula f, CellPos origin) {
  NodeAllocator<CellFormula> pool;
  CellFormula* p = pool.allocate(1);
  try {
    return new (p) CellFormula{std::move(f), origin, Area(), 0};
  } catch (...) {
    pool.deallocate(p, 1);
    throw;
  }
}

void Cell::drop_formula() {
  if (--formula_->holders == 0) {
    formula_->~CellFormula();
    NodeAllocator<CellFormula>().deallocate(formula_, 1);
  }
  formula_ = nullptr;
}

void Cell::hold(CellFormula* f, FormulaKind kind) {
  if (f) ++f->holders;  // first: it may be the one the cell holds now
  release();
  formula_ = f;
  set_kind(kind);
}

const formula::Formula& Cell::formula_at(CellPos p, formula::Formula& scratch) const {
  const CellPos d = formula_offset(p);
  if (d.row == 0 && d.column == 0) return formula_->formula;
  scratch = formula_->formula;
  formula::move_relative(scratch.root, d.row, d.column);
  return scratch;
}

CellFormula* Worksheet::shareable(CellPos p, const formula::Formula& f) const {
  auto fits = [&](const Cell& n) -> CellFormula* {
    const CellFormula* s = n.formula_;
    if (!s || n.in_array() || s->formula.is_volatile != f.is_volatile || !formula::same_spaces(s->formula, f)) return nullptr;
    return formula::same_when_moved(s->formula.root, f.root, p.row - s->origin.row, p.column - s->origin.column)
             ? n.formula_
             : nullptr;
  };
  if (const Cell* above = above_of(p))
    if (CellFormula* s = fits(*above)) return s;
  if (p.column > 0)
    if (const Cell* left = cells_.find({p.row, p.column - 1})) return fits(*left);
  return nullptr;
}

void Worksheet::put_formula(CellPos p, Cell& c, formula::Formula f, FormulaKind kind) {
  CellFormula* shared = shareable(p, f);
  give_formula(p, c, shared ? shared : CellFormula::make(std::move(f), p), kind);
  c.value = CellValue();
  c.set_calculated_always(false);
}

// --- cells ---------------------------------------------------------------------------------

const Cell* Worksheet::find_cell(int32_t row, int32_t column) const { return cells_.find({row, column}); }

Cell& Worksheet::slot_for_write(CellPos p) {
  if (Cell* c = cells_.find(p)) return *c;
  return new_cell(p);
}

Cell& Worksheet::new_cell(CellPos p, CellValue&& v) {
  bool made;
  return cells_.emplace(p, made, std::move(v), inherited_style(p.row, p.column));
}

void Worksheet::check_cell_not_in_array(const Cell& c, int32_t row, int32_t column, const char* what) const {
  if (c.in_array() && !Area::cell(row, column).contains(c.array_area()))
    throw_invalid(std::string("Cannot ") + what + " part of the array formula in " + area_name(c.array_area()));
}

uint32_t Worksheet::line_style(int32_t row, int32_t column) const {
  const RowInfo* r = row_info(row);
  if (r && r->style) return r->style;
  const ColumnInfo* c = column_info(column);
  return c ? c->style : 0;
}

bool Worksheet::lines_styled(const Area& area) const {
  for (auto it = rows_.lower_bound(area.first_row); it != rows_.end() && it->first <= area.last_row; ++it)
    if (it->second.style != 0) return true;
  for (auto it = columns_.from(area.first_column); it != columns_.end() && it->first <= area.last_column; ++it)
    if (it->second.info.style != 0) return true;
  return false;
}

void Worksheet::check_not_in_array(const Area& area, const char* what) const {
  for_each_cell(area, [&](int32_t, int32_t, const Cell& c) {
    if (c.in_array() && !area.contains(c.array_area()))
      throw_invalid(std::string("Cannot ") + what + " part of the array formula in " + area_name(c.array_area()));
  });
}

CellValue Worksheet::value(int32_t row, int32_t column) {
  const CellValue* v = value_at(row, column);
  return v ? *v : CellValue();
}

const CellValue* Worksheet::value_at(int32_t row, int32_t column) {
  check_cell(row, column);
  wb().ensure_calculated();
  const Cell* c = find_cell(row, column);
  return c ? &c->value : nullptr;
}

CellValue number_read_as(double v, bool date_format, DateSystem system) {
  if (date_format && is_date_serial(v, system)) return CellValue::date_time(v);
  if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return CellValue::integer(int64_t(v));
  return CellValue::number(v);
}

CellValue Worksheet::typed_value(int32_t row, int32_t column) {
  const CellValue* v = value_at(row, column);
  if (!v) return CellValue();
  if (!v->is_numeric()) return *v;
  return typed(*v, find_cell(row, column)->style());
}

const CellValue& read_by_format(const CellValue& v, bool date_format, DateSystem system, CellValue& scratch) {
  if (!v.is_numeric() || (v.type() == CellType::DateTime) == date_format) return v;
  scratch = number_read_as(v.as_double(), date_format, system);
  return scratch;
}

CellValue Worksheet::typed(const CellValue& v, uint32_t style) const {
  if (!v.is_numeric()) return v;
  CellValue scratch;
  return read_by_format(v, wb().styles().is_date(style), wb().date_system(), scratch);
}

namespace {
// A date or time put into a cell of the General format gives it a date format (as a save writes it).
void give_date_format(Worksheet& ws, Workbook& wb, int32_t row, int32_t column, double serial) {
  const uint32_t style = ws.style_id(row, column);
  const uint32_t dated = wb.styles().with_date_format(style, serial);
  if (dated != style) ws.set_style_id(row, column, dated);
}
}  // namespace

void Worksheet::set_value(int32_t row, int32_t column, CellValue&& v) {
  if (v.type() == CellType::DateTime) {
    const double serial = v.as_double();
    put_value(row, column, std::move(v));
    give_date_format(*this, wb(), row, column, serial);
    return;
  }
  put_value(row, column, std::move(v));
}

void Worksheet::set_duration(int32_t row, int32_t column, double days) {
  constexpr int kElapsedTimeFormat = 46;  // [h]:mm:ss
  put_value(row, column, CellValue::number(days));
  const uint32_t style = style_id(row, column);
  const uint32_t elapsed = wb().styles().with_general_format(style, kElapsedTimeFormat);
  if (elapsed != style) set_style_id(row, column, elapsed);
}

void Worksheet::put_value(int32_t row, int32_t column, CellValue&& v) {
  check_cell(row, column);
  check_attached();
  const CellPos p{row, column};
  // A new cell has no formula or array to mind; an empty value makes none. One search finds the
  // cell or makes it (v is moved from only then).
  Cell* c = nullptr;
  if (v.is_empty()) {
    c = cells_.find(p);
  } else {
    bool made;
    Cell& cell = cells_.emplace(p, made, std::move(v), inherited_style(row, column));
    if (made) note_used(Area::cell(row, column));
    c = made ? nullptr : &cell;
  }
  if (!c) {
    value_changed(row, column);
    return;
  }
  check_cell_not_in_array(*c, row, column, "change");
  const bool had_formula = c->has_formula();
  if (v.is_empty())
    note_unused(Area::cell(row, column));
  else
    note_used(Area::cell(row, column));
  if (v.is_empty() && c->style() == inherited_style(row, column)) {
    cells_.erase(p);
  } else {
    c->value = std::move(v);
    c->clear_formula();
  }
  if (had_formula)
    wb().formula_cell_changed(id_, p);
  else
    value_changed(row, column);
}

void Worksheet::set_values(const Area& area, std::vector<CellValue>& values) {
  check_cell(area.first_row, area.first_column);
  check_cell(area.last_row, area.last_column);
  check_attached();
  const int64_t width = area.column_count();
  if (area.first_row > area.last_row || area.first_column > area.last_column ||
      int64_t(values.size()) != area.cell_count())
    throw_argument("The values do not fill the area " + area_name(area));
  // The cells that hold a formula (by their place in `values`), and the first that refuses (a cell
  // of an array formula holds it): looked for only where the blocks may hold formulas.
  std::vector<size_t> had_formula;
  const Cell* refusing = nullptr;
  CellPos refused{0, 0};
  if (cells_.may_hold_formula(area)) cells_.each(area, [&](CellPos p, const Cell& c) {
    if (!refusing && c.in_array() && !Area::cell(p.row, p.column).contains(c.array_area())) {
      refusing = &c;
      refused = p;
    }
    if (c.has_formula()) had_formula.push_back(size_t((p.row - area.first_row) * width + (p.column - area.first_column)));
  });
  if (refusing) check_cell_not_in_array(*refusing, refused.row, refused.column, "change");
  // The used area loses what empty values clear and takes in the others (their rows come in order).
  int32_t top = -1, bottom = -1, left = area.last_column, right = area.first_column;
  bool clears = false;
  size_t i = 0;
  for (int32_t row = area.first_row; row <= area.last_row; ++row)
    for (int32_t column = area.first_column; column <= area.last_column; ++column, ++i) {
      if (values[i].is_empty()) {
        clears = true;
        continue;
      }
      if (top < 0) top = row;
      bottom = row;
      left = std::min(left, column);
      right = std::max(right, column);
    }
  if (clears) note_unused(area);
  if (top >= 0) note_used(Area{top, left, bottom, right});
  // A date or time takes a date format as set_value gives it; a style that keeps its own format
  // for one date keeps it for every date, and is not asked again.
  struct DateFormats {
    StylePool& styles;
    uint32_t keeps = UINT32_MAX;
    uint32_t style_of(double serial, uint32_t style) {
      if (style == keeps) return style;
      const uint32_t dated = styles.with_date_format(style, serial);
      if (dated == style) keeps = style;
      return dated;
    }
  } formats{wb().styles()};
  struct Policy {
    Worksheet& sheet;
    DateFormats& formats;
    CellValue* column_values;  // the value of the area's first row in this column
    int32_t first_row, column;
    int64_t width;
    CellValue& at(int32_t row) const { return column_values[(row - first_row) * width]; }
    bool stays(int32_t row, const Cell& c) const {
      return !at(row).is_empty() || c.style() != sheet.inherited_style(row, column);
    }
    bool makes(int32_t row) const { return !at(row).is_empty(); }
    void put(int32_t row, Cell& c) const {
      CellValue& v = at(row);
      if (v.type() == CellType::DateTime) c.set_style(formats.style_of(v.as_double(), c.style()));
      c.value = std::move(v);
      c.clear_formula();
    }
    Cell make(int32_t row) const {
      CellValue& v = at(row);
      uint32_t style = sheet.inherited_style(row, column);
      if (v.type() == CellType::DateTime) style = formats.style_of(v.as_double(), style);
      return Cell(std::move(v), style);
    }
  };
  for (int32_t column = area.first_column; column <= area.last_column; ++column) {
    Policy policy{*this, formats, &values[size_t(column - area.first_column)], area.first_row, column, width};
    cells_.put_rows(column, area.first_row, area.last_row, policy);
  }
  // Told in the order set_value tells them; with nothing that follows single cells, a value
  // changed only marks the workbook for calculation (and a formula replaced, its plan).
  Workbook& w = wb();
  if (!w.follows_cell_changes()) {
    if (had_formula.empty())
      value_changed(area.first_row, area.first_column);
    else
      changed();
    return;
  }
  size_t next = 0, at = 0;
  for (int32_t row = area.first_row; row <= area.last_row; ++row)
    for (int32_t column = area.first_column; column <= area.last_column; ++column, ++at) {
      if (next < had_formula.size() && had_formula[next] == at) {
        ++next;
        wb().formula_cell_changed(id_, {row, column});
      } else {
        value_changed(row, column);
      }
    }
}

namespace {

// Refuses a formula longer than a file holds, naming the cell.
void check_formula_length(const Worksheet& ws, int32_t row, int32_t column, std::string_view text) {
  if (text.size() > kMaxFormulaUnits)
    check_formula_units("the formula of cell " + cell_name(row, column) + " of sheet '" + ws.name() + "'", text);
}

}  // namespace

void Worksheet::check_formula(int32_t row, int32_t column, std::string_view text, Syntax syntax) const {
  check_cell(row, column);
  if (const Cell* found = cells_.find({row, column})) check_cell_not_in_array(*found, row, column, "change");
  formula::parse_formula(text, syntax, wb().sheet_names(), {id_, {row, column}});
  check_formula_length(*this, row, column, text);
}

void Worksheet::check_value(int32_t row, int32_t column) const {
  check_cell(row, column);
  check_attached();
  if (const Cell* found = cells_.find({row, column})) check_cell_not_in_array(*found, row, column, "change");
}

std::string Worksheet::moved_formula(int32_t row, int32_t column, int32_t to_row, int32_t to_column) const {
  const Cell* cell = cells_.find({row, column});
  if (cell == nullptr || !cell->has_formula()) return "";
  formula::Formula scratch;
  formula::Formula copy = cell->formula_at({row, column}, scratch);
  const CellPos host = cell->formula_host({row, column});
  formula::translate_relative(copy.root, to_row - host.row, to_column - host.column);
  return formula::print_formula(copy, Syntax::A1, wb().sheet_names(), {id_, {to_row, to_column}});
}

void Worksheet::set_formula(int32_t row, int32_t column, std::string_view text, Syntax syntax) {
  check_cell(row, column);
  Workbook& w = wb();
  const CellPos p{row, column};
  Cell* found = cells_.find(p);
  if (found) check_cell_not_in_array(*found, row, column, "change");
  // The cell, made where missing (parsing changes no cell).
  auto slot = [&]() -> Cell& { return found ? *found : new_cell(p); };
  // Put row after row, a formula is mostly the one above moved: told so without parsing a tree.
  if (const Cell* above = above_of(p)) {
    CellFormula* s = above->formula_;
    if (s && !above->in_array() && formula::parses_as_moved(text, syntax, {id_, p}, s->formula, s->origin)) {
      check_formula_length(*this, row, column, text);
      Cell& c = slot();
      give_formula(p, c, s, FormulaKind::Normal);
      c.value = CellValue();
      note_used(Area::cell(row, column));
      w.formula_cell_changed(id_, p);
      return;
    }
  }
  formula::Formula f = formula::parse_formula(text, syntax, w.sheet_names(), {id_, p});
  check_formula_length(*this, row, column, text);  // after the parse, whose errors say more
  put_formula(p, slot(), std::move(f), FormulaKind::Normal);
  note_used(Area::cell(row, column));
  w.formula_cell_changed(id_, p);
}

std::string Worksheet::formula(int32_t row, int32_t column, Syntax syntax) const {
  check_cell(row, column);
  Workbook& w = wb();
  const Cell* c = find_cell(row, column);
  if (!c || !c->has_formula()) return "";
  const CellPos p{row, column};
  formula::Formula scratch;
  return formula::print_formula(c->formula_at(p, scratch), syntax, w.sheet_names(), {id_, c->formula_host(p)});
}

FormulaKind Worksheet::formula_kind(int32_t row, int32_t column) const {
  check_cell(row, column);
  const Cell* c = find_cell(row, column);
  return c ? c->kind() : FormulaKind::None;
}

namespace {

void check_area(const Area& a) { make_area(a.first_row, a.first_column, a.last_row, a.last_column); }

constexpr int64_t kMaxFormulaArea = 1 << 20;

}  // namespace

void Worksheet::set_array_formula(const Area& area, std::string_view text, Syntax syntax) {
  put_array_formula(area, text, [&] {
    return formula::parse_formula(text, syntax, wb().sheet_names(), {id_, {area.first_row, area.first_column}});
  });
}

void Worksheet::load_unread_array_formula(const Area& area, std::string_view text) {
  put_array_formula(area, text, [&] { return formula::unread_formula(text); });
}

void Worksheet::put_array_formula(const Area& area, std::string_view text, const std::function<formula::Formula()>& parse) {
  check_area(area);
  check_formula_length(*this, area.first_row, area.first_column, text);
  if (area.cell_count() > kMaxFormulaArea) throw_out_of_range("The area of an array formula is limited to 1048576 cells");
  check_not_in_array(area, "change");
  const CellPos first{area.first_row, area.first_column};
  Cell keep;  // holds the formula until the cells do
  keep.hold(CellFormula::make(parse(), first), FormulaKind::ArrayAnchor);
  keep.formula_->array_area = area;
  for (int32_t r = area.first_row; r <= area.last_row; ++r)
    for (int32_t c = area.first_column; c <= area.last_column; ++c) {
      Cell& cell = cell_for_write(r, c);
      give_formula({r, c}, cell, keep.formula_, CellPos{r, c} == first ? FormulaKind::ArrayAnchor : FormulaKind::ArrayMember);
      cell.value = CellValue();
    }
  note_used(area);
  changed();
}

bool Worksheet::array_area(int32_t row, int32_t column, Area& out) const {
  check_cell(row, column);
  const Cell* c = find_cell(row, column);
  if (!c || !c->in_array()) return false;
  out = c->array_area();
  return true;
}

void Worksheet::remove_array_formula(int32_t row, int32_t column, bool keep_formula) {
  Area a;
  if (!array_area(row, column, a)) throw_invalid(cell_name(row, column) + " is not part of an array formula");
  wb().ensure_calculated();
  for (int32_t r = a.first_row; r <= a.last_row; ++r)
    for (int32_t c = a.first_column; c <= a.last_column; ++c) {
      Cell& cell = cell_for_write(r, c);
      bool anchor = r == a.first_row && c == a.first_column;
      if (anchor && keep_formula)
        cell.set_kind(FormulaKind::Normal);
      else
        cell.clear_formula();
    }
  note_unused(a);  // cells whose results were empty
  changed();
}

void Worksheet::set_shared_formula(const Area& area, std::string_view text, Syntax syntax) {
  check_area(area);
  check_formula_length(*this, area.first_row, area.first_column, text);
  Workbook& w = wb();
  if (area.cell_count() > kMaxFormulaArea) throw_out_of_range("The area of a shared formula is limited to 1048576 cells");
  check_not_in_array(area, "change");
  formula::Formula first =
    formula::parse_formula(text, syntax, w.sheet_names(), {id_, {area.first_row, area.first_column}});
  for (int32_t r = area.first_row; r <= area.last_row; ++r)
    for (int32_t c = area.first_column; c <= area.last_column; ++c) {
      formula::Formula f = first;
      formula::translate_relative(f.root, r - area.first_row, c - area.first_column);
      put_formula({r, c}, slot_for_write({r, c}), std::move(f), FormulaKind::Shared);
    }
  note_used(area);
  changed();
}

void Worksheet::clear_contents(const Area& area) {
  check_area(area);
  check_attached();
  check_not_in_array(area, "clear");
  // A link shows its first cell's value: cleared, the link shows nothing.
  for (Hyperlink& l : links_)
    if (area.contains(l.area.first_row, l.area.first_column)) l.text_to_display.clear(), l.shown_when_read.reset();
  cells_.remove_if(area, [&](CellPos p, Cell& c) {
    if (c.style() == inherited_style(p.row, p.column)) return true;
    c.value = CellValue();
    c.clear_formula();
    return false;
  });
  note_unused(area);
  changed();
}

void Worksheet::clear(const Area& area) {
  clear_contents(area);
  clear_formats(area);
}

void Worksheet::clear_formats(const Area& area) {
  check_area(area);
  check_attached();
  cells_.remove_if(area, [&](CellPos p, Cell& cell) {
    if (cell.value.is_empty() && !cell.has_formula() && inherited_style(p.row, p.column) == 0) return true;
    cell.set_style(0);
    return false;
  });
  // Cells that show a row or column style without being stored get the default style too.
  const bool whole_rows = area.first_column == 0 && area.last_column == kMaxColumn;
  const bool whole_columns = area.first_row == 0 && area.last_row == kMaxRow;
  if (whole_rows)
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      if (row_style_id(r)) set_row_style_id(r, 0);
  if (whole_columns) columns_.update(area.first_column, area.last_column, [](ColumnInfo& i) { i.style = 0; });
  if (whole_rows || whole_columns || area.cell_count() > kMaxFormulaArea) return;
  if (!lines_styled(area)) return;
  for (int32_t r = area.first_row; r <= area.last_row; ++r)
    for (int32_t c = area.first_column; c <= area.last_column; ++c)
      if (!find_cell(r, c) && inherited_style(r, c) != 0) new_cell({r, c}).set_style(0);
}

const std::string& Worksheet::number_format(int32_t row, int32_t column) const {
  check_cell(row, column);
  return wb().styles().format_code(style_id(row, column));
}

void Worksheet::set_number_format(int32_t row, int32_t column, std::string format) {
  check_cell(row, column);
  check_attached();
  restyle(row, column, [&](Style& s) { s.set_custom(std::move(format)); });
}

std::string Worksheet::string_value(int32_t row, int32_t column) {
  CellValue v = value(row, column);
  return shown_text(v, style_id(row, column));
}

std::string Worksheet::shown_text(const CellValue& v, uint32_t style) const {
  const Workbook& w = wb();
  const std::string& fmt = w.styles().format_code(style);
  if (v.type() == CellType::String && w.styles().get(style).quote_prefix) return std::string(v.as_string());
  DateSystem system = w.date_system();
  switch (v.type()) {
  case CellType::Empty: return "";
  case CellType::Bool: return format_text(v.as_bool() ? "TRUE" : "FALSE", fmt);
  case CellType::Error: return error_text(v.as_error());
  case CellType::String: return fmt.empty() ? std::string(v.as_string()) : format_text(v.as_string(), fmt);
  case CellType::DateTime:
  case CellType::Int:
  case CellType::Double: {
    // A date is a number of a date format: General shows it as the number it is.
    std::string f = fmt;
    const Style& st = w.styles().get(style);
    if (st.custom.empty() && (st.number == 14 || st.number == 22) && w.date_order().day_first)
      f = w.short_date_code(true, st.number == 22);
    if (v.type() == CellType::Int && f.empty()) return general_text(double(v.as_int()));
    if (v.type() != CellType::Int && f.empty() && std::isfinite(v.as_double())) return general_text(v.as_double());
    std::string out;
    if (!format_number(v.as_double(), f, system, out, true)) return "#######";
    return out;
  }
  }
  return "";
}

std::string Worksheet::unformatted_string_value(int32_t row, int32_t column) {
  CellValue v = value(row, column);
  switch (v.type()) {
  case CellType::Empty: return "";
  case CellType::Bool: return v.as_bool() ? "TRUE" : "FALSE";
  case CellType::Int: return std::to_string(v.as_int());
  case CellType::Double:
  case CellType::DateTime: return number_to_text(v.as_double());
  case CellType::String: return std::string(v.as_string());
  case CellType::Error: return error_text(v.as_error());
  }
  return "";
}

std::string Worksheet::display_string_value(int32_t row, int32_t column) {
  std::string text = string_value(row, column);
  const CellType type = value(row, column).type();
  if (type != CellType::Double && type != CellType::Int) return text;
  const NumberCategory category = number_category(number_format(row, column));
  if (category == NumberCategory::Date || category == NumberCategory::Time) return text;
  return with_separators(text, wb().decimal_separator(), wb().group_separator());
}

bool Worksheet::used_area(Area& out) const {
  if (!used_valid_) {
    used_any_ = cells_.used_bounds([](const Cell& c) { return !c.value.is_empty() || c.has_formula(); }, used_);
    used_valid_ = true;
  }
  if (used_any_) out = used_;
  return used_any_;
}

void Worksheet::for_each_cell(const Area& area, const std::function<void(int32_t, int32_t, const Cell&)>& fn) const {
  cells_.each(area, [&](CellPos p, const Cell& c) { fn(p.row, p.column, c); });
}

std::vector<int32_t> Worksheet::present_rows() const {
  std::set<int32_t> rows;
  for (const auto& entry : rows_) rows.insert(entry.first);
  Area used;
  if (used_area(used)) for_each_cell(used, [&](int32_t row, int32_t, const Cell&) { rows.insert(row); });
  return std::vector<int32_t>(rows.begin(), rows.end());
}

std::vector<CellPos> Worksheet::stored_cells(const Area& area) const {
  std::vector<CellPos> cells;
  for_each_cell(area, [&](int32_t row, int32_t column, const Cell&) { cells.push_back(CellPos{row, column}); });
  return cells;
}

size_t Worksheet::stored_cell_count(const Area& area) const {
  size_t count = 0;
  for_each_cell(area, [&](int32_t, int32_t, const Cell&) { ++count; });
  return count;
}

std::vector<int32_t> Worksheet::row_cell_columns(int32_t row, bool with_data_only) const {
  std::vector<int32_t> out;
  for_each_cell(Area{row, 0, row, kMaxColumn}, [&](int32_t, int32_t column, const Cell& cell) {
    if (!with_data_only || cell.has_formula() || cell.value.type() != CellType::Empty) out.push_back(column);
  });
  return out;
}

void Worksheet::calculate() { wb().calculate(); }

void Worksheet::set_cached_value(int32_t row, int32_t column, const CellValue& v) {
  check_cell(row, column);
  check_attached();
  Cell* c = cells_.find({row, column});
  if (!c || !c->has_formula()) throw_invalid(cell_name(row, column) + " holds no formula");
  c->value = v;
  c->set_file_result(true);
  wb().cell_value_changed(id_, {row, column}, false);
}

void Worksheet::mark_calculated_always(int32_t row, int32_t column) {
  check_cell(row, column);
  if (Cell* c = cells_.find({row, column}); c && c->has_formula()) c->set_calculated_always(true);
}

void Worksheet::mark_shared(int32_t row, int32_t column) {
  check_cell(row, column);
  if (Cell* c = cells_.find({row, column}); c && c->kind() == FormulaKind::Normal) c->set_kind(FormulaKind::Shared);
}

void Worksheet::load_value(int32_t row, int32_t column, CellValue v, uint32_t style) {
  if (v.is_empty()) throw_argument("A loaded cell needs a value");
  check_cell(row, column);
  Workbook& w = wb();
  w.styles().get(style);
  const CellPos p{row, column};
  note_used(Area::cell(row, column));
  // One search finds the cell or makes it (v is moved from only then).
  bool made;
  Cell& c = cells_.emplace(p, made, std::move(v), style);
  if (made) {
    value_changed(row, column);
    return;
  }
  check_cell_not_in_array(c, row, column, "change");
  const bool had_formula = c.has_formula();
  c.value = std::move(v);
  c.clear_formula();
  c.set_style(style);
  if (had_formula)
    wb().formula_cell_changed(id_, p);
  else
    value_changed(row, column);
}

void Worksheet::load_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached) {
  check_cell(row, column);
  const CellPos p{row, column};
  load_parsed_formula(p, formula::parse_formula(text, Syntax::A1, wb().sheet_names(), {id_, p}), cached);
}

void Worksheet::load_unread_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached) {
  check_cell(row, column);
  load_parsed_formula({row, column}, formula::unread_formula(text), cached);
}

void Worksheet::load_parsed_formula(CellPos p, formula::Formula f, const CellValue* cached) {
  const int32_t row = p.row, column = p.column;
  Cell* found = cells_.find(p);
  if (found) check_cell_not_in_array(*found, row, column, "change");
  Cell& c = found ? *found : new_cell(p);
  put_formula(p, c, std::move(f), FormulaKind::Normal);
  note_used(Area::cell(row, column));
  if (cached) {
    c.value = *cached;
    c.set_file_result(true);
  }
  changed();
}

// The formula cells of a sheet met in order, column by column and down each column. Edits depend
// on where a formula stands: each cell's own formula is edited and given for the place where the
// cell now stands, and shares the tree of the formula cell above it (the one met before it) where it
// can. The cells of an array formula keep their one tree, edited once. An edit that follows a shift
// copies no formula where a tree at hand serves the cell as the edit would leave it: the tree the
// cell holds, or the one given to the last cell that held the same tree (a run of cells that the
// shift changes alike).
struct Worksheet::FormulaRuns {
  FormulaRuns(std::function<bool(formula::Formula&)> e, const FormulaShift* s) : edit(std::move(e)), shift(s) {}

  // The cell that stood at `was` stands at `now`.
  void visit(Cell& c, CellPos was, CellPos now) {
    if (!c.has_formula()) return;
    if (c.in_array()) {
      if (arrays.insert(c.formula_).second) edit(c.formula_->formula);
      return;
    }
    // A tree made here goes to cells met later only through `last`, so a cell not met yet holds
    // a tree that lived beside `held` when `held` was the tree of a cell: `last.first` names none
    // but `held`, even once `held` is gone.
    CellFormula* const held = c.formula_;
    if (shift) {
      // Listed once for the cells that share it: a tree the sheet held before the walk, the only
      // kind met here, lies where no other of them does, even once it is gone.
      if (held_refs.first != held) {
        held_refs.first = held;
        held_refs.second.clear();
        formula::list_references(held->formula.root, held_refs.second);
      }
      if (serves(c, was, held_refs.second, *held, held_refs.second, now)) {
        above = {now, held};
        return;
      }
      if (last.first == held && serves(c, was, held_refs.second, *last.second, last_refs, now)) {
        c.hold(last.second, c.kind());
        above = {now, last.second};
        return;
      }
    }
    formula::Formula own;
    const formula::Formula& f = c.formula_at(was, own);
    if (&f != &own) own = f;
    if (edit(own) || was != now) c.hold(CellFormula::make(std::move(own), now), c.kind());
    CellFormula* a = above.second;
    const CellFormula* b = c.formula_;
    if (a && a != b && above.first == CellPos{now.row - 1, now.column} && a->formula.is_volatile == b->formula.is_volatile &&
        formula::same_spaces(a->formula, b->formula) &&
        formula::same_when_moved(a->formula.root, b->formula.root, b->origin.row - a->origin.row,
                                 b->origin.column - a->origin.column))
      c.hold(a, c.kind());
    above = {now, c.formula_};
    if (shift && last.second != c.formula_) {
      last_refs.clear();
      formula::list_references(c.formula_->formula.root, last_refs);
    }
    last = {held, c.formula_};
  }

  // Whether the tree `to` (its references `to_refs`), standing for the cell c where it now stands,
  // is what the shift makes of the formula of c, which stood at `was` and holds the tree listed in
  // `held_refs`.
  bool serves(const Cell& c, CellPos was, const std::vector<const formula::Ref*>& held_refs, const CellFormula& to,
              const std::vector<const formula::Ref*>& to_refs, CellPos now) const {
    const CellPos d = c.formula_offset(was);
    return formula::shifts_to(held_refs, d.row, d.column, to_refs, now.row - to.origin.row, now.column - to.origin.column,
                              shift->sheet, shift->shift.axis, shift->shift.at, shift->shift.count, shift->shift.band);
  }

  const std::function<bool(formula::Formula&)> edit;
  const FormulaShift* const shift;
  std::set<const CellFormula*> arrays;
  std::pair<CellPos, CellFormula*> above{{-1, -1}, nullptr};                  // the last cell met and its formula
  std::pair<const CellFormula*, CellFormula*> last{nullptr, nullptr};         // the last tree copied, and the copy's
  std::pair<const CellFormula*, std::vector<const formula::Ref*>> held_refs;  // the references of a tree held
  std::vector<const formula::Ref*> last_refs;                                 // of last.second
};

void Worksheet::rewrite_cell_formulas(const std::function<bool(formula::Formula&)>& edit, const FormulaShift* shift) {
  FormulaRuns runs(edit, shift);
  ReachMemo memo;
  cells_.each_formula_cell([&](const CellStore::Reach& r) { return shift && !r.reached_from(shift->sheet, shift->shift.rows() ? 0 : 1, shift->shift.at); },
                           [&](CellPos p, Cell& c) { runs.visit(c, p, p); },
                           [&](CellPos p, const Cell& c) { return formula_reach(c, p, memo); });
}

void Worksheet::check_shifted_lengths(int sheet, const std::vector<SheetShift>& shifts, bool own,
                                      const std::function<bool(formula::Node&)>& then, const char* edit) const {
  const formula::SheetNames& names = wb().sheet_names();
  // The tree edited by the shifts in turn; false when none changes it.
  auto shifted = [&](formula::Node& root) {
    bool changed = false;
    for (const SheetShift& sh : shifts)
      changed = formula::shift_references(root, sheet, sh.axis, sh.at, sh.count, sh.band) || changed;
    if (then) changed = then(root) || changed;
    return changed;
  };
  // What no shift reaches: before the first place of the axis (each axis apart), with nothing
  // after the shifts to edit.
  std::array<int32_t, 2> first{INT32_MAX, INT32_MAX};
  for (const SheetShift& sh : shifts) first[sh.rows() ? 0 : 1] = std::min(first[sh.rows() ? 0 : 1], sh.at);
  if (then) first = {-1, -1};
  auto unreached = [&](const CellStore::Reach& r) {
    return own ? r.last[0] < first[0] && r.last[1] < first[1]
               : !r.reached_from(sheet, 0, first[0]) && !r.reached_from(sheet, 1, first[1]);
  };
  const CellFormula* passed = nullptr;  // the last tree short enough wherever it moves
  cells_.read_formula_cells(unreached, [&](CellPos was, const Cell& c) {
    const CellFormula* tree = c.formula_;
    if (tree == passed || c.kind() == FormulaKind::ArrayMember) return;
    if (formula::printed_units_bound(tree->formula, 4 * kMaxSheetNameUnits) <= kMaxFormulaUnits) {
      passed = tree;
      return;
    }
    CellPos now = was;
    for (const SheetShift& sh : shifts)
      if (own && sh.in_band(now) && !sh.move(now)) return;  // deleted
    formula::Formula scratch;
    formula::Formula f = c.in_array() ? tree->formula : c.formula_at(was, scratch);
    if (!shifted(f.root) && now == was) return;
    const std::string text = formula::print_formula(f, Syntax::A1, names, {id_, now});
    if (text.size() > kMaxFormulaUnits + 1)
      refuse_shifted_formula("the formula of cell " + cell_name(was.row, was.column) + " of sheet '" + name_ + "'", text, edit);
  });
  // The rules' formulas: a shift makes a reference at most four times as long ("A1" to
  // "A1048576"), so only long texts are read.
  const formula::Host host{id_, {0, 0}};
  auto check = [&](const std::string& text, const char* which, const char* rule) {
    if (text.size() <= (kMaxFormulaUnits - 16) / 4) return;
    formula::Formula f;
    try {
      f = formula::parse_formula(text, Syntax::A1, names, host);
    } catch (const EngineError&) {
      return;  // kept as text, as rewrite_item_formulas keeps it
    }
    if (shifted(f.root))
      refuse_shifted_formula(std::string("the ") + which + " formula of a " + rule + " of sheet '" + name_ + "'",
                             formula::print_body(f, Syntax::A1, names, host, text.find("_xlfn.") != std::string::npos), edit);
  };
  for (const auto& v : rules_.validations) {
    check(v->formula1, "first", "validation");
    check(v->formula2, "second", "validation");
  }
  for (const auto& cf : rules_.conditional_formats)
    for (const auto& r : cf->rules) {
      check(r->formula1, "first", "conditional format");
      check(r->formula2, "second", "conditional format");
    }
}

void Worksheet::rewrite_item_formulas(const std::function<bool(formula::Formula&)>& edit,
                                      const formula::SheetNames* printed) {
  const formula::SheetNames& names = wb().sheet_names();
  // A1 references read and print alike wherever the formula stands.
  const formula::Host host{id_, {0, 0}};
  auto rewrite = [&](std::string& text) {
    if (text.empty()) return;
    formula::Formula f;
    try {
      f = formula::parse_formula(text, Syntax::A1, names, host);
    } catch (const EngineError&) {
      return;
    }
    if (!edit(f)) return;
    const bool file_form = text.find("_xlfn.") != std::string::npos;
    text = formula::print_body(f, Syntax::A1, printed ? *printed : names, host, file_form);
  };
  for (const auto& v : rules_.validations) {
    rewrite(v->formula1);
    rewrite(v->formula2);
  }
  for (const auto& cf : rules_.conditional_formats)
    for (const auto& r : cf->rules) {
      rewrite(r->formula1);
      rewrite(r->formula2);
    }
  // A place in the workbook: "Sheet1!A1" or "#Sheet1!A1" (not "book.xlsx#Sheet1!A1").
  for (Hyperlink& l : links_) {
    if (l.link_type() != LinkType::CellReference) continue;
    const size_t hash = l.address.find('#');
    if (hash != std::string::npos && hash != 0) continue;
    const size_t from = hash == 0 ? 1 : 0;
    std::string place = l.address.substr(from);
    rewrite(place);
    // A place that now starts with '#' ("#REF!A1") keeps one before it, which a location does not hold.
    l.address.replace(from, std::string::npos, from == 0 && !place.empty() && place[0] == '#' ? "#" + place : place);
  }
}

// --- rows and columns ------------------------------------------------------------------------

namespace {

// A selection follows its cells; it goes back to the first cell alone when its active cell is
// deleted, and keeps the active cell alone (no areas) when its areas are gone or no longer hold it.
// A selection without an active cell keeps the areas the shift leaves.
void follow_selection(CellPos* active_cell, std::vector<Area>& areas, const SheetShift& shift) {
  if (active_cell && !shift.move(*active_cell)) {
    *active_cell = {0, 0};
    areas.clear();
    return;
  }
  if (!shift.move(areas)) areas.clear();
  if (!active_cell) return;
  const bool holds = std::any_of(areas.begin(), areas.end(), [&](const Area& a) {
    return a.contains(active_cell->row, active_cell->column);
  });
  if (!holds) areas.clear();
}

// The view's selections follow their cells: the active pane's, and each other pane's, whose areas
// stay as written (none is A1, the format's default) and whose active area is kept while it is one.
void follow_selections(SheetView& v, const SheetShift& shift) {
  follow_selection(&v.active_cell, v.selection, shift);
  for (PaneSelection& s : v.pane_selections) {
    const bool implicit = s.areas.empty();
    std::vector<Area> areas = implicit ? std::vector<Area>{Area::cell(0, 0)} : s.areas;
    const size_t count = areas.size();
    follow_selection(s.active_cell ? &*s.active_cell : nullptr, areas, shift);
    if (areas.empty() && s.active_cell) areas.push_back(Area::cell(s.active_cell->row, s.active_cell->column));
    if (implicit && areas.size() == 1 && areas[0] == Area::cell(0, 0)) areas.clear();
    if (areas.size() != count || size_t(s.active_area) >= std::max<size_t>(areas.size(), 1)) s.active_area = 0;
    s.areas = std::move(areas);
  }
}

void check_size(double v, double max, const char* what) {
  if (!std::isfinite(v) || v < 0 || v > max)
    throw_out_of_range(std::string(what) + " must be between 0 and " + std::to_string(int(max)) + ", not " + number_as_given(v));
}

void check_span(int64_t first, int64_t count, bool rows) {
  if (rows)
    check_row(first);
  else
    check_column(first);
  int64_t max = rows ? kMaxRow : kMaxColumn;
  if (count < 1) throw_out_of_range(std::string("The number of ") + (rows ? "rows" : "columns") + " must be at least 1, not " + std::to_string(count));
  if (first + count - 1 > max)
    throw_out_of_range(std::to_string(count) + (rows ? " rows" : " columns") + " from " + std::to_string(first) +
                       " go beyond the last " + (rows ? "row " : "column ") + std::to_string(max));
}

template <class Info>
bool is_default(const Info& i) {
  return i.hidden == false && i.outline_level == 0 && !i.collapsed && i.style == 0 && [&] {
    if constexpr (std::is_same_v<Info, RowInfo>)
      return i.height < 0 && !i.default_style_stated;
    else
      return i.width < 0;
  }();
}

template <class Map>
void tidy(Map& m, int32_t key) {
  auto it = m.find(key);
  if (it != m.end() && is_default(it->second)) m.erase(it);
}

}  // namespace

void Worksheet::set_standard_row_height(double points) {
  check_size(points, kMaxRowHeight, "A row height");
  check_attached();
  standard_height_ = points;
  standard_height_matched_ = points == 15;
}

void Worksheet::set_standard_column_width(double width) {
  check_size(width, kMaxColumnWidth, "A column width");
  check_attached();
  standard_width_ = width;
}

void Worksheet::set_base_column_width(int32_t characters) {
  check_size(characters, kMaxColumnWidth, "A base column width");
  check_attached();
  base_width_ = characters;
}

const RowInfo* Worksheet::row_info(int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

const ColumnInfo* Worksheet::column_info(int32_t column) const { return columns_.find(column); }

double Worksheet::row_height(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->height >= 0 ? i->height : standard_height_;
}

double Worksheet::view_row_height(int32_t row) const { return is_row_hidden(row) ? 0 : row_height(row); }

void Worksheet::set_row_height(int32_t row, double points) {
  check_row(row);
  check_size(points, kMaxRowHeight, "A row height");
  check_attached();
  rows_[row].height = points;
}

bool Worksheet::has_row_height(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->height >= 0;
}

void Worksheet::clear_row_height(int32_t row) {
  check_row(row);
  check_attached();
  auto it = rows_.find(row);
  if (it != rows_.end()) it->second.height = -1;
}

double Worksheet::column_width(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i && i->width >= 0 ? i->width : standard_width_;
}

double Worksheet::view_column_width(int32_t column) const { return is_column_hidden(column) ? 0 : column_width(column); }

namespace {
// Points of a column width (characters), as the sheet shows it.
double width_points(double width) { return row_pixels_to_points(column_width_to_pixels(width)); }
}  // namespace

double Worksheet::lines_extent(bool rows, int32_t first, int32_t last) const {
  if (last < first) return 0;
  const double standard = rows ? standard_row_height() : width_points(standard_column_width());
  double total = standard * (double(last) - first + 1);
  if (rows) {
    for (auto it = rows_.lower_bound(first); it != rows_.end() && it->first <= last; ++it)
      total += view_row_height(it->first) - standard;
  } else {  // a run of columns of equal settings at once
    for (auto it = columns_.from(first); it != columns_.end() && it->first <= last; ++it) {
      const int32_t from = std::max(first, it->first), to = std::min(last, it->second.last);
      total += (width_points(view_column_width(from)) - standard) * (double(to) - from + 1);
    }
  }
  return total;
}

void Worksheet::set_column_width(int32_t column, double width) {
  check_column(column);
  check_size(width, kMaxColumnWidth, "A column width");
  check_attached();
  columns_.update(column, column, [&](ColumnInfo& i) { i.width = width; });
}

void Worksheet::set_column_settings(int32_t first, int32_t last, const ColumnInfo& info) {
  check_column(first);
  check_column(last);
  if (first > last)
    throw_argument("Invalid columns: the first (" + std::to_string(first) + ") is after the last (" +
                   std::to_string(last) + ")");
  if (info.width != -1) check_size(info.width, kMaxColumnWidth, "A column width");
  if (info.outline_level > kMaxOutlineLevel)
    throw_invalid("Cannot group columns beyond " + std::to_string(kMaxOutlineLevel) + " outline levels");
  wb().styles().get(info.style);
  check_attached();
  columns_.set(first, last, info);
}

bool Worksheet::is_row_hidden(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->hidden;
}

bool Worksheet::is_column_hidden(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i && i->hidden;
}

void Worksheet::set_rows_hidden(int32_t row, int32_t count, bool hidden) {
  check_span(row, count, true);
  check_attached();
  for (int32_t r = row; r < row + count; ++r) {
    rows_[r].hidden = hidden;
    tidy(rows_, r);
  }
}

namespace {
// A column hidden at no width (as files keep one) is shown again at the standard width.
void set_column_hidden(ColumnInfo& i, bool hidden) {
  if (!hidden && i.hidden && i.width == 0) i.width = -1;
  i.hidden = hidden;
}
}  // namespace

void Worksheet::set_columns_hidden(int32_t column, int32_t count, bool hidden) {
  check_span(column, count, false);
  check_attached();
  columns_.update(column, column + count - 1, [&](ColumnInfo& i) { set_column_hidden(i, hidden); });
}

void Worksheet::group(bool rows, int32_t first, int32_t last, int delta, bool hidden, bool all) {
  if (rows)
    check_row(first), check_row(last);
  else
    check_column(first), check_column(last);
  if (first > last)
    throw_argument(std::string("Invalid ") + (rows ? "rows" : "columns") + ": the first (" + std::to_string(first) +
                   ") is after the last (" + std::to_string(last) + ")");
  check_attached();
  bool deepest = false;
  if (delta > 0 && rows)
    for (int32_t i = first; i <= last && !deepest; ++i) deepest = row_outline_level(i) >= kMaxOutlineLevel;
  else if (delta > 0)
    for (auto it = columns_.from(first); it != columns_.end() && it->first <= last && !deepest; ++it)
      deepest = it->second.info.outline_level >= kMaxOutlineLevel;
  if (deepest)
    throw_invalid(std::string("Cannot group ") + (rows ? "rows" : "columns") + " beyond " +
                  std::to_string(kMaxOutlineLevel) + " outline levels");
  auto apply = [&](auto& info) {
    int l = all ? 0 : std::max(0, int(info.outline_level) + delta);
    info.outline_level = uint8_t(l);
    if (delta > 0 && hidden) info.hidden = true;
  };
  if (rows)
    for (int32_t i = first; i <= last; ++i) {
      apply(rows_[i]);
      tidy(rows_, i);
    }
  else
    columns_.update(first, last, apply);
  int32_t max = rows ? kMaxRow : kMaxColumn;
  if (delta > 0 && hidden && last < max) {
    if (rows)
      rows_[last + 1].collapsed = true;
    else
      columns_.update(last + 1, last + 1, [](ColumnInfo& i) { i.collapsed = true; });
  }
}

void Worksheet::group_rows(int32_t first, int32_t last, bool hidden) { group(true, first, last, 1, hidden, false); }
void Worksheet::ungroup_rows(int32_t first, int32_t last, bool all) { group(true, first, last, -1, false, all); }
void Worksheet::group_columns(int32_t first, int32_t last, bool hidden) { group(false, first, last, 1, hidden, false); }
void Worksheet::ungroup_columns(int32_t first, int32_t last, bool all) { group(false, first, last, -1, false, all); }

int Worksheet::row_outline_level(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i ? i->outline_level : 0;
}

int Worksheet::column_outline_level(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i ? i->outline_level : 0;
}

int Worksheet::max_row_outline_level() const {
  int m = 0;
  for (const auto& [k, i] : rows_) m = std::max(m, int(i.outline_level));
  return m;
}

int Worksheet::max_column_outline_level() const {
  int m = 0;
  for (const auto& [first, run] : columns_) m = std::max(m, int(run.info.outline_level));
  return m;
}

void Worksheet::set_collapsed(bool rows, int32_t index, bool collapsed) {
  if (rows) {
    check_row(index);
    rows_[index].collapsed = collapsed, tidy(rows_, index);
  } else {
    check_column(index);
    columns_.update(index, index, [&](ColumnInfo& i) { i.collapsed = collapsed; });
  }
}

namespace {

// The rows (or columns) of the group that holds `index` at its level, and that level (0: none).
struct GroupSpan {
  int level = 0;
  int32_t first = 0, last = 0;
};
GroupSpan group_span(const Worksheet& ws, bool rows, int32_t index) {
  auto lv = [&](int32_t i) { return rows ? ws.row_outline_level(i) : ws.column_outline_level(i); };
  GroupSpan g{lv(index), index, index};
  if (g.level == 0) return g;
  const int32_t max = rows ? kMaxRow : kMaxColumn;
  while (g.first > 0 && lv(g.first - 1) >= g.level) --g.first;
  while (g.last < max && lv(g.last + 1) >= g.level) ++g.last;
  return g;
}

}  // namespace

bool Worksheet::is_in_collapsed_group(bool rows, int32_t index) const {
  const GroupSpan g = group_span(*this, rows, index);
  if (g.level == 0) return false;
  if (g.last < (rows ? kMaxRow : kMaxColumn)) {
    if (rows) {
      const RowInfo* info = row_info(g.last + 1);
      return info != nullptr && info->collapsed;
    }
    const ColumnInfo* info = column_info(g.last + 1);
    return info != nullptr && info->collapsed;
  }
  return rows ? is_row_hidden(index) : is_column_hidden(index);
}

void Worksheet::set_group_detail(bool rows, int32_t index, bool show) {
  check_attached();
  const GroupSpan g = group_span(*this, rows, index);
  if (g.level == 0) return;
  const int32_t max = rows ? kMaxRow : kMaxColumn;
  const int32_t first = g.first, last = g.last;
  if (rows)
    for (int32_t i = first; i <= last; ++i) rows_[i].hidden = !show, tidy(rows_, i);
  else
    columns_.update(first, last, [&](ColumnInfo& i) { set_column_hidden(i, !show); });
  if (last < max) {
    if (rows)
      rows_[last + 1].collapsed = !show, tidy(rows_, last + 1);
    else
      columns_.update(last + 1, last + 1, [&](ColumnInfo& i) { i.collapsed = !show; });
  }
}

// --- structure -------------------------------------------------------------------------------

void Worksheet::insert_rows(int32_t at, int32_t count, bool other_sheets) {
  check_row(at);
  if (count < 1) throw_out_of_range("The number of rows to insert must be at least 1, not " + std::to_string(count));
  if (count > kMaxRow + 1) throw_out_of_range("Cannot insert more rows than a sheet has");
  insert_or_delete(SheetShift{Axis::Rows, at, count}, other_sheets);
}

void Worksheet::delete_rows(int32_t at, int32_t count, bool other_sheets) {
  check_span(at, count, true);
  insert_or_delete(SheetShift{Axis::Rows, at, -count}, other_sheets);
}

void Worksheet::insert_columns(int32_t at, int32_t count, bool other_sheets) {
  check_column(at);
  if (count < 1) throw_out_of_range("The number of columns to insert must be at least 1, not " + std::to_string(count));
  if (count > kMaxColumn + 1) throw_out_of_range("Cannot insert more columns than a sheet has");
  insert_or_delete(SheetShift{Axis::Columns, at, count}, other_sheets);
}

void Worksheet::delete_columns(int32_t at, int32_t count, bool other_sheets) {
  check_span(at, count, false);
  insert_or_delete(SheetShift{Axis::Columns, at, -count}, other_sheets);
}

namespace {

// The shift of a band of cells: along `axis` from the area's first row (column), its columns
// (rows) the band.
SheetShift band_shift(const Area& area, Axis axis, int32_t count) {
  const bool rows = axis == Axis::Rows;
  return SheetShift{axis, rows ? area.first_row : area.first_column, count,
                    formula::Band{rows ? area.first_column : area.first_row, rows ? area.last_column : area.last_row}};
}

}  // namespace

void Worksheet::insert_cells(const Area& area, Axis axis, int32_t count, bool other_sheets) {
  check_area(area);
  const bool rows = axis == Axis::Rows;
  if (count < 1) throw_out_of_range("The number of cells to insert must be at least 1, not " + std::to_string(count));
  if (count > (rows ? kMaxRow : kMaxColumn) + 1)
    throw_out_of_range(std::string("Cannot insert more ") + (rows ? "rows" : "columns") + " of cells than a sheet has");
  insert_or_delete(band_shift(area, axis, count), other_sheets);
}

void Worksheet::delete_cells(const Area& area, Axis axis, bool other_sheets) {
  check_area(area);
  insert_or_delete(band_shift(area, axis, -(axis == Axis::Rows ? area.row_count() : area.column_count())), other_sheets);
}

namespace {

constexpr int32_t kNoReach = std::numeric_limits<int32_t>::min();

}  // namespace

Worksheet::CellStore::Reach Worksheet::formula_reach(const Cell& c, CellPos p, ReachMemo& memo) const {
  // The tree is read once for the cells of a run that share it.
  if (memo.tree != c.formula_) {
    const CellFormula& f = *c.formula_;
    memo = {&f, {{{kNoReach, kNoReach}, {kNoReach, kNoReach}}}, {{{kNoReach, kNoReach}, {kNoReach, kNoReach}}}, 0};
    const std::array<int32_t, 2> origin{f.origin.row, f.origin.column};
    struct Walk {
      int id;
      ReachMemo& m;
      const std::array<int32_t, 2>& origin;
      void operator()(const formula::Node& n) const {
        const formula::Ref& r = n.ref;
        if (n.kind == formula::NodeKind::Ref && !r.deleted && !r.sheet_deleted) {
          const size_t which = r.sheet_id == id ? 0 : 1;
          if (which == 1) m.sheets |= CellStore::Reach::sheet_bit(r.sheet_id);
          // Whole columns span every row, so no row shift changes them; whole rows likewise.
          const bool spans[2] = {r.whole_columns, r.whole_rows};
          const bool abs[2] = {r.abs_last_row, r.abs_last_column};
          const int32_t last[2] = {r.area.last_row, r.area.last_column};
          for (size_t k = 0; k < 2; ++k) {
            if (spans[k]) continue;
            int32_t& v = abs[k] ? m.fixed[which][k] : m.moving[which][k];
            v = std::max(v, abs[k] ? last[k] : last[k] - origin[k]);
          }
        }
        for (const formula::Node& child : n.children) (*this)(child);
      }
    };
    Walk{id_, memo, origin}(f.formula.root);
    for (size_t k = 0; k < 2; ++k) {
      memo.moving[0][k] = std::max(memo.moving[0][k], 0);
      if (memo.moving[1][k] == kNoReach) memo.moving[1][k] = -kMaxRow - 2;
      memo.fixed[1][k] = std::max(memo.fixed[1][k], -1);
    }
  }
  // The relative parts read from where the cell stands (an array's cells, from its first).
  const std::array<std::array<int32_t, 2>, 2>&fixed = memo.fixed, &moving = memo.moving;
  if (!c.in_array())
    return {{std::max(fixed[0][0], p.row + moving[0][0]), std::max(fixed[0][1], p.column + moving[0][1])},
            {std::max(fixed[1][0], p.row + moving[1][0]), std::max(fixed[1][1], p.column + moving[1][1])},
            memo.sheets};
  const CellPos q = c.formula_->origin;
  const Area& a = c.array_area();
  return {{std::max({p.row, a.last_row, fixed[0][0], q.row + moving[0][0]}),
           std::max({p.column, a.last_column, fixed[0][1], q.column + moving[0][1]})},
          {std::max(fixed[1][0], q.row + moving[1][0]), std::max(fixed[1][1], q.column + moving[1][1])},
          memo.sheets};
}

void Worksheet::check_shift(const SheetShift& shift) const {
  const int32_t at = shift.at, count = shift.count;
  const bool rows = shift.rows();
  const bool whole = shift.whole();
  const char* things = whole ? (rows ? "rows" : "columns") : "cells";
  auto lo = [rows](const Area& a) { return rows ? a.first_row : a.first_column; };
  auto hi = [rows](const Area& a) { return rows ? a.last_row : a.last_column; };
  auto coord = [rows](const CellPos& p) { return rows ? p.row : p.column; };
  // The cells that shift, from line `from` of the axis on.
  auto band_from = [&](int32_t from) {
    return rows ? Area{from, shift.band.first, kMaxRow, std::min(shift.band.last, kMaxColumn)}
                : Area{shift.band.first, from, std::min(shift.band.last, kMaxRow), kMaxColumn};
  };
  if (count > 0) {
    bool pushed_off = false;
    if (whole) {
      int32_t last_used = rows ? cells_.last_row() : cells_.last_column();
      for (const Area& a : merges_) last_used = std::max(last_used, hi(a));
      for (const Hyperlink& l : links_) last_used = std::max(last_used, hi(l.area));
      for (const Comment& c : comments_) last_used = std::max(last_used, coord(c.cell));
      pushed_off = last_used >= at && int64_t(last_used) + count > shift.max();
    } else {
      const Area off = band_from(std::max(at, shift.max() - count + 1));
      cells_.each(off, [&](CellPos, const Cell&) { pushed_off = true; });
      for (const Area& a : merges_) pushed_off = pushed_off || a.intersects(off);
      for (const Hyperlink& l : links_) pushed_off = pushed_off || l.area.intersects(off);
      for (const Comment& c : comments_) pushed_off = pushed_off || off.contains(c.cell.row, c.cell.column);
    }
    if (pushed_off)
      throw_invalid("Cannot insert " + std::to_string(count) + " " + things +
                    ": cells with content would be pushed off the end of the sheet");
  }
  const int32_t end = at - count - 1;  // the last line a delete removes
  // What the band meets but does not hold cannot move in part.
  auto cut = [&](const Area& a) { return !shift.in_band(a) && a.intersects(band_from(at)); };
  if (!whole)
    for (const Area& m : merges_)
      if (cut(m))
        throw_invalid("Cannot shift the cells: the merged area " + area_name(m) + " lies partly in the cells that move");
  // An array formula before the place, with all it reaches, is left as it is.
  const size_t axis_line = rows ? 0 : 1;
  auto untouched = [&](const CellStore::Reach& reach) { return reach.last[axis_line] < at; };
  cells_.read_formula_cells(untouched, [&](CellPos, const Cell& c) {
    if (c.kind() != FormulaKind::ArrayAnchor) return;
    const Area& a = c.array_area();
    const int32_t l = lo(a), h = hi(a);
    if (cut(a))
      throw_invalid(std::string("Cannot shift the cells: the array formula in ") + area_name(a) +
                    " lies partly in the cells that move");
    if (!shift.in_band(a)) return;
    if (count > 0 && l < at && h >= at)
      throw_invalid(std::string("Cannot insert ") + things + " inside the array formula in " + area_name(a));
    if (count < 0 && l <= end && h >= at && !(l >= at && h <= end))
      throw_invalid(std::string("Cannot delete ") + things + " that hold part of the array formula in " + area_name(a));
  });
}

void Worksheet::follow_rules(SheetRules& rules, const SheetShift& shift) const {
  // A validation's areas split as a link's do. A conditional format keeps its areas as references
  // keep theirs, but for the cells a band deletes, which leave it (and the parts of it the band then
  // holds move). A rule's formulas are for its first cell: where that one changes, they are written for the cell
  // first now, where it was, before the shift rewrites them as it rewrites every formula.
  const auto rule_follows = [&](auto& rule, auto&& follow) {
    const CellPos was = rule_anchor(rule.areas);
    if (!follow(rule.areas)) return false;
    const CellPos from = rule.areas.empty() ? was : shift.origin(rule_anchor(rule.areas));
    reanchor_rule(*this, rule, was, from, nullptr);
    return true;
  };
  auto& validations = rules.validations;
  validations.erase(std::remove_if(validations.begin(), validations.end(),
                                   [&](auto& v) { return !rule_follows(*v, [&](std::vector<Area>& a) { return shift.split(a); }); }),
                    validations.end());
  auto& formats = rules.conditional_formats;
  formats.erase(std::remove_if(formats.begin(), formats.end(),
                               [&](auto& f) { return !rule_follows(*f, [&](std::vector<Area>& a) { return shift.cut(a); }); }),
                formats.end());
}

void Worksheet::insert_or_delete(const SheetShift& shift, bool other_sheets, bool checked) {
  Workbook& w = wb();
  const Axis axis = shift.axis;
  const int32_t at = shift.at, count = shift.count;
  const bool rows = shift.rows();
  const bool whole = shift.whole();
  auto coord = [rows](const CellPos& p) { return rows ? p.row : p.column; };
  const int32_t end = at - count - 1;  // the last line a delete removes
  const size_t axis_line = rows ? 0 : 1;
  // The formula cells of a block that lies before the place, all it reaches with it, neither move
  // nor change: the walks below pass over it, and learn the reach of those they meet.
  auto untouched = [&](const CellStore::Reach& reach) { return reach.last[axis_line] < at; };
  // Checks first: nothing changes unless the whole operation can be done.
  if (!checked) {
    check_shift(shift);
    w.check_shifted_lengths(id_, {shift}, other_sheets);
  }
  ++shift_count_;
  const int id = id_;
  const std::function<bool(formula::Formula&)> edit = [&](formula::Formula& f) {
    return formula::shift_references(f.root, id, axis, at, count, shift.band);
  };
  const FormulaShift followed{id, shift};

  // Cells move in the store's blocks, and this sheet's formulas with them (the others' follow
  // below): an array formula's cells all move alike, with its one tree and area. A cell keeps its
  // formula's tree where the shift moves the references as the cell moved (most often: it stays
  // and reads nothing from the place on, or it moved with all it reads).
  if (rows)
    cells_.shift_rows(at, count, shift.band.first, shift.band.last);
  else if (whole)
    cells_.shift_columns(at, count);
  else
    cells_.shift_columns(at, count, shift.band.first, shift.band.last);
  FormulaRuns runs(edit, &followed);
  std::set<const CellFormula*> arrays;
  const int32_t moved = at + std::max(count, 0);  // the first line of those that moved, where it is now
  ReachMemo memo;
  cells_.each_formula_cell(
    untouched, [&](CellPos now, Cell& c) {
      CellPos was = now;
      if (coord(now) >= moved && shift.in_band(now)) (rows ? was.row : was.column) -= count;
      if (c.in_array() && arrays.insert(c.formula_).second && shift.in_band(c.formula_->array_area)) {
        CellFormula& f = *c.formula_;
        int32_t& l = rows ? f.array_area.first_row : f.array_area.first_column;
        int32_t& h = rows ? f.array_area.last_row : f.array_area.last_column;
        formula::shift_interval(l, h, at, count, shift.max());
        f.origin = {f.array_area.first_row, f.array_area.first_column};
      }
      runs.visit(c, was, now); },
    [&](CellPos p, const Cell& c) { return formula_reach(c, p, memo); });

  // Everything else of the sheet that names cells: what keys by line or cell, from the place on
  // (rich text by column: all of it), then the lists.
  auto follow_keys = [](auto& m, auto from, auto&& line_of) {
    std::vector<typename std::remove_reference_t<decltype(m)>::node_type> nodes;
    while (from != m.end()) nodes.push_back(m.extract(from++));
    for (auto& n : nodes)
      if (line_of(n.key())) m.insert(std::move(n));
  };
  auto line = [&](int32_t& k) { return shift.move(k); };
  if (whole && rows)  // a band's lines stay
    follow_keys(rows_, rows_.lower_bound(at), line);
  else if (whole)
    columns_.shift(at, count, kMaxColumn);
  follow_keys(text_runs_, rows ? text_runs_.lower_bound({at, 0}) : text_runs_.begin(), [&](std::pair<int32_t, int32_t>& k) {
    CellPos p{k.first, k.second};
    if (!shift.move(p)) return false;
    k = {p.row, p.column};
    return true;
  });
  shift.follow(merges_, [](Area& a) -> Area& { return a; });
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [](const Area& a) { return a.is_single_cell(); }),
                merges_.end());
  // A hyperlink goes with its cells: one the band cuts becomes one for each part.
  {
    std::vector<Hyperlink> kept;
    std::vector<Area> parts;
    for (Hyperlink& l : links_) {
      parts.clear();
      shift.split(l.area, parts);
      for (size_t k = 0; k < parts.size(); ++k) {
        if (k + 1 == parts.size())
          kept.push_back(std::move(l));
        else
          kept.push_back(l);
        kept.back().area = parts[k];
      }
    }
    links_.swap(kept);
  }
  shift.follow(comments_, [](Comment& c) -> CellPos& { return c.cell; });
  drop_comment_index();
  follow_rules(rules_, shift);
  shift.follow(protected_ranges_, [](auto& r) -> std::vector<Area>& { return r->areas; });
  for (std::string* text : {&page_setup_.print_area, &page_setup_.print_title_rows, &page_setup_.print_title_columns})
    if (!text->empty()) *text = moved_areas(*text, [&](Area& a) { return shift.move(a); });
  if (auto_filter_) {
    const Area was = *auto_filter_;
    if (!shift.move(*auto_filter_)) {
      auto_filter_.reset();
      filter_columns_.clear();
    } else if (!rows && shift.in_band(was)) {  // the filter of each column follows its column
      const SheetShift columns{axis, at, count};
      for (FilterColumn& f : filter_columns_) f.field += was.first_column;
      columns.follow(filter_columns_, [](FilterColumn& f) -> int32_t& { return f.field; });
      for (FilterColumn& f : filter_columns_) f.field -= auto_filter_->first_column;
    }
  }
  for (std::optional<SortState>* state : {&sort_state_, &filter_sort_state_})
    if (*state && !follow_sort_state(**state, shift)) state->reset();
  if (whole) page_breaks_.follow(shift);
  cell_watches_.follow(shift);
  follow_selections(view_, shift);
  for (size_t i = 0; i < followers_.size();) {
    if (auto follow = followers_[i].lock()) {
      (*follow)(shift);
      ++i;
    } else {
      followers_.erase(followers_.begin() + std::ptrdiff_t(i));
    }
  }

  // Formulas everywhere else follow the cells they point at.
  w.rewrite_formulas(edit, &followed, other_sheets);
  // An insert moves the used area whole, and so does a delete that takes none of its lines; one
  // that does may leave less of it in the other direction too. A band's cells move apart from it.
  if (used_valid_ && used_any_) {
    const bool cuts = count < 0 && (rows ? used_.first_row <= end && used_.last_row >= at
                                         : used_.first_column <= end && used_.last_column >= at);
    if (!whole || cuts || !shift.move(used_)) used_valid_ = false;
  }
  changed(count < 0);  // deleted cells are no longer read
}

void Worksheet::delete_lines(Axis axis, const std::vector<std::pair<int32_t, int32_t>>& runs) {
  const bool rows = axis == Axis::Rows;
  std::vector<SheetShift> shifts;
  for (size_t i = 0; i < runs.size(); ++i) {
    check_span(runs[i].first, runs[i].second, rows);
    if (i > 0 && int64_t(runs[i].first) + runs[i].second > runs[i - 1].first)
      throw_argument(std::string("The runs of ") + (rows ? "rows" : "columns") +
                     " to delete are given from the last to the first, apart");
    shifts.push_back(SheetShift{axis, runs[i].first, -runs[i].second});
  }
  // A run lies before those deleted ahead of it, which leave its lines and all before them as
  // they are: each is checked on the sheet as it stands, the formulas through all of them.
  for (const SheetShift& shift : shifts) check_shift(shift);
  wb().check_shifted_lengths(id_, shifts, true);
  for (const SheetShift& shift : shifts) insert_or_delete(shift, true, true);
}

void Worksheet::insert_cut_cells(const Area& source, int32_t row, int32_t column, Axis axis) {
  check_area(source);
  const Area target = make_area(row, column, int64_t(row) + source.row_count() - 1, int64_t(column) + source.column_count() - 1);
  if (target.intersects(source)) throw_invalid("The cut cells cannot be inserted over themselves");
  const bool rows = axis == Axis::Rows;
  const SheetShift shift = band_shift(target, axis, rows ? source.row_count() : source.column_count());
  // Where the cut cells stand after the shift: moved with it when its band holds them.
  const int32_t along = rows ? source.first_row : source.first_column;
  const int32_t along_last = rows ? source.last_row : source.last_column;
  const int32_t lo = rows ? source.first_column : source.first_row, hi = rows ? source.last_column : source.last_row;
  const bool meets = hi >= shift.band.first && lo <= shift.band.last;
  if (meets && !shift.in_band(source) && along_last >= shift.at)
    throw_invalid("The shift would split the cut cells " + area_name(source));
  for_each_cell(source, [&](int32_t r, int32_t c, const Cell& cell) {
    if (cell.in_array())
      throw_invalid("Cell " + cell_name(r, c) + " is part of an array formula, which cannot be moved");
  });
  Area moved = source;
  if (shift.in_band(source) && along >= shift.at) {
    if (int64_t(along_last) + shift.count > shift.max())
      throw_invalid("The shift would push the cut cells off the worksheet");
    shift.move(moved);
  }
  // The merged areas after the shift: those the cut cells hold move with them, no other may meet
  // them or their new place.
  std::vector<Area> merges = merges_;
  shift.follow(merges, [](Area& a) -> Area& { return a; });
  for (const Area& m : merges)
    if (!moved.contains(m) && (m.intersects(moved) || m.intersects(target)))
      throw_invalid("The merged area " + area_name(m) + " lies partly in the cells to move; unmerge it first");
  // The formulas after the shift and the move.
  const int id = id_;
  const int32_t dr = target.first_row - moved.first_row, dc = target.first_column - moved.first_column;
  check_shift(shift);
  wb().check_shifted_lengths(id, {shift}, true,
                             [&](formula::Node& root) { return formula::move_references(root, id, moved, dr, dc); });
  const std::function<void()> move_rules = moved_rules(moved, target, &shift);
  insert_or_delete(shift, true, true);
  move_cut_cells(moved, target, move_rules);
}

void Worksheet::add_shift_follower(std::weak_ptr<const ShiftFollower> follower) {
  check_attached();
  followers_.push_back(std::move(follower));
}

// --- merged areas ----------------------------------------------------------------------------

void Worksheet::merge(const Area& area, bool replace) {
  check_area(area);
  check_attached();
  if (area.is_single_cell()) return;
  check_not_in_array(area, "merge");  // an array formula lies wholly in a merged area or wholly outside it
  std::vector<Area> kept;
  for (const Area& m : merges_) {
    if (!m.intersects(area)) {
      kept.push_back(m);
      continue;
    }
    if (m == area) return;
    if (!replace) throw_invalid("Cannot merge " + area_name(area) + ": it overlaps the merged area " + area_name(m));
  }
  kept.push_back(area);
  merges_.swap(kept);
}

std::vector<std::pair<Area, Area>> Worksheet::load_merges(const std::vector<Area>& areas) {
  for (const Area& a : areas) check_area(a);
  check_attached();
  if (!merges_.empty()) throw_invalid("load_merges is for a sheet without merged areas");
  // A sweep down the rows. The areas kept that hold the current row are disjoint in their columns,
  // so an area overlaps one of them exactly when it overlaps the nearest starting at or left of its
  // last column.
  std::vector<size_t> order;
  for (size_t i = 0; i < areas.size(); ++i)
    if (!areas[i].is_single_cell()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return std::tie(areas[x].first_row, areas[x].first_column) < std::tie(areas[y].first_row, areas[y].first_column);
  });
  std::map<int32_t, size_t> open;        // first column -> the kept area
  std::multimap<int32_t, int32_t> ends;  // last row -> first column, of the open areas
  std::vector<bool> kept(areas.size(), false);
  std::vector<std::pair<Area, Area>> dropped;
  for (size_t i : order) {
    const Area& a = areas[i];
    while (!ends.empty() && ends.begin()->first < a.first_row) {
      open.erase(ends.begin()->second);
      ends.erase(ends.begin());
    }
    auto near = open.upper_bound(a.last_column);
    if (near != open.begin() && areas[std::prev(near)->second].last_column >= a.first_column) {
      dropped.emplace_back(a, areas[std::prev(near)->second]);
      continue;
    }
    kept[i] = true;
    open.emplace(a.first_column, i);
    ends.emplace(a.last_row, a.first_column);
  }
  for (size_t i = 0; i < areas.size(); ++i)
    if (kept[i]) merges_.push_back(areas[i]);
  return dropped;
}

void Worksheet::unmerge(const Area& area) {
  check_area(area);
  check_attached();
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [&](const Area& m) { return m.intersects(area); }),
                merges_.end());
}

void Worksheet::clear_merges() {
  check_attached();
  merges_.clear();
}

bool Worksheet::merged_area_at(int32_t row, int32_t column, Area& out) const {
  check_cell(row, column);
  for (const Area& m : merges_)
    if (m.contains(row, column)) {
      out = m;
      return true;
    }
  return false;
}

// --- hyperlinks ------------------------------------------------------------------------------

size_t Worksheet::load_hyperlink(const Area& area, std::string address, std::string text, std::string tip) {
  check_area(area);
  check_attached();
  if (address.empty()) throw_argument("A hyperlink needs an address");
  for (size_t i = 0; i < links_.size(); ++i)
    if (links_[i].area == area) {
      links_[i] = {area, std::move(address), std::move(text), std::move(tip)};
      return i;
    }
  links_.push_back({area, std::move(address), std::move(text), std::move(tip)});
  return links_.size() - 1;
}

// The text a link shows as its first cell's value: nullopt where the cell stays as it is. A text
// longer than a cell holds is refused.
std::optional<std::string> Worksheet::link_cell_text(const Area& area, const std::string& address,
                                                     const std::string& text) {
  if (const size_t units = utf16_units(text); units > kMaxCellTextUnits)
    throw_too_long("the text to display of the hyperlink in " + cell_name(area.first_row, area.first_column), units,
                   kMaxCellTextUnits);
  const Cell* cell = find_cell(area.first_row, area.first_column);
  const bool holds = cell && (!cell->value.is_empty() || cell->has_formula());
  if (text.empty() && holds) return std::nullopt;
  std::string shown = text.empty() ? address : text;
  if (holds && cell->value.type() == CellType::String && !cell->has_formula() && cell->value.as_string() == shown)
    return std::nullopt;
  if (cell) check_cell_not_in_array(*cell, area.first_row, area.first_column, "change");
  return shown;
}

size_t Worksheet::add_hyperlink(const Area& area, std::string address, std::string text, std::string tip) {
  check_area(area);
  check_attached();
  if (address.empty()) throw_argument("A hyperlink needs an address");
  address = link_address(std::move(address));
  const std::optional<std::string> shown = link_cell_text(area, address, text);
  const size_t index = load_hyperlink(area, std::move(address), std::move(text), std::move(tip));
  if (shown) set_value(area.first_row, area.first_column, CellValue::string(*shown));
  return index;
}

void Worksheet::set_hyperlink_text(size_t index, std::string text) {
  Hyperlink& l = hyperlink(index);
  const CellPos first{l.area.first_row, l.area.first_column};
  if (text.empty()) {
    if (const Cell* cell = find_cell(first.row, first.column)) check_cell_not_in_array(*cell, first.row, first.column, "change");
    l.shown_when_read.reset();
    l.text_to_display.clear();
    set_value(first.row, first.column, CellValue());
    return;
  }
  const std::optional<std::string> shown = link_cell_text(l.area, l.address, text);
  l.shown_when_read.reset();
  l.text_to_display = std::move(text);
  if (shown) set_value(first.row, first.column, CellValue::string(*shown));
}

Hyperlink& Worksheet::hyperlink(size_t index) {
  check_attached();
  if (index >= links_.size())
    throw_out_of_range("Hyperlink index " + std::to_string(index) + " is out of range: the sheet has " +
                       std::to_string(links_.size()));
  return links_[index];
}

void Worksheet::remove_hyperlink(size_t index) {
  hyperlink(index);
  links_.erase(links_.begin() + long(index));
}

void Worksheet::clear_hyperlinks() {
  check_attached();
  links_.clear();
}

// --- comments --------------------------------------------------------------------------------

std::string Comment::thread_text() const {
  std::string text;
  for (const ThreadedNote& n : thread) {
    if (!text.empty()) text += '\n';
    if (!n.author_name.empty()) text += n.author_name + ": ";
    text += n.text;
  }
  return text;
}

size_t Worksheet::add_comment(int32_t row, int32_t column, std::string note, std::string author) {
  check_cell(row, column);
  check_attached();
  if (comment_index(row, column) >= 0) throw_invalid("The cell " + cell_name(row, column) + " already has a comment");
  comments_.push_back({{row, column}, std::move(author), std::move(note), false});
  return comments_.size() - 1;
}

Comment& Worksheet::comment(size_t index) {
  check_attached();
  if (index >= comments_.size())
    throw_out_of_range("Comment index " + std::to_string(index) + " is out of range: the sheet has " +
                       std::to_string(comments_.size()));
  return comments_[index];
}

uint64_t Worksheet::comment_hash(CellPos p) {
  char key[8];
  std::memcpy(key, &p.row, 4);
  std::memcpy(key + 4, &p.column, 4);
  return KeyedHash()(std::string_view(key, sizeof key));
}

long Worksheet::comment_index(int32_t row, int32_t column) const {
  check_cell(row, column);
  if (indexed_comments_ > comments_.size()) drop_comment_index();
  for (; indexed_comments_ < comments_.size(); ++indexed_comments_)
    comment_index_.insert(comment_hash(comments_[indexed_comments_].cell), indexed_comments_);
  const CellPos p{row, column};
  return comment_index_.find(comment_hash(p), [&](size_t i) { return comments_[i].cell == p; });
}

void Worksheet::remove_comment(size_t index) {
  const Comment& c = comment(index);
  if (index < indexed_comments_) {
    comment_index_.erase(comment_hash(c.cell), index);
    comment_index_.close_up(index);
    --indexed_comments_;
  }
  comments_.erase(comments_.begin() + long(index));
}

// --- styles ----------------------------------------------------------------------------------

uint32_t Worksheet::style_id(int32_t row, int32_t column) const {
  check_cell(row, column);
  const Cell* c = find_cell(row, column);
  return c ? c->style() : inherited_style(row, column);
}

const Style& Worksheet::style(int32_t row, int32_t column) const { return wb().styles().get(style_id(row, column)); }

void Worksheet::set_style_id(int32_t row, int32_t column, uint32_t id) {
  check_cell(row, column);
  Workbook& w = wb();
  w.styles().get(id);
  const CellPos p{row, column};
  Cell* c = cells_.find(p);
  if (!c) {
    if (id == inherited_style(row, column)) return;
    new_cell(p).set_style(id);
    return;
  }
  c->set_style(id);
  if (c->value.is_empty() && !c->has_formula() && id == inherited_style(row, column)) cells_.erase(p);
}

void Worksheet::set_style(int32_t row, int32_t column, const Style& s) {
  check_cell(row, column);
  set_style_id(row, column, wb().styles().intern(s));
}

void Worksheet::restyle(int32_t row, int32_t column, const std::function<void(Style&)>& edit) {
  StylePool& pool = wb().styles();
  Style s = pool.get(style_id(row, column));
  edit(s);
  set_style_id(row, column, pool.intern(s));
}

void Worksheet::check_style_area(const Area& area) const {
  check_area(area);
  const bool lines = (area.first_row == 0 && area.last_row == kMaxRow) || (area.first_column == 0 && area.last_column == kMaxColumn);
  if (!lines && area.cell_count() > kMaxFormulaArea)
    throw_out_of_range("A style is applied to at most 1048576 cells at once (" + area_name(area) +
                       " has more); style whole rows or columns instead");
}

void Worksheet::apply_style(const Area& area, const Style& s, const StyleFlags& flags) {
  check_area(area);
  StylePool& pool = wb().styles();
  if (!flags.any()) return;
  check_style_area(area);
  // Whole columns or rows take a column (row) style, which also changes the cells they hold.
  if (area.first_row == 0 && area.last_row == kMaxRow) {
    for (int32_t c = area.first_column; c <= area.last_column; ++c) apply_column_style(c, s, flags);
    return;
  }
  if (area.first_column == 0 && area.last_column == kMaxColumn) {
    for (int32_t r = area.first_row; r <= area.last_row; ++r) apply_row_style(r, s, flags);
    return;
  }
  // Each distinct style of the area is changed once.
  std::map<uint32_t, uint32_t> done;
  auto changed_id = [&](uint32_t id) {
    auto it = done.find(id);
    if (it != done.end()) return it->second;
    Style t = pool.get(id);
    apply_style_flags(t, s, flags);
    uint32_t n = pool.intern(t);
    done.emplace(id, n);
    return n;
  };
  for (int32_t r = area.first_row; r <= area.last_row; ++r)
    for (int32_t c = area.first_column; c <= area.last_column; ++c) set_style_id(r, c, changed_id(style_id(r, c)));
}

uint32_t Worksheet::row_style_id(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i ? i->style : 0;
}

uint32_t Worksheet::column_style_id(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i ? i->style : 0;
}

void Worksheet::set_row_style_id(int32_t row, uint32_t id) {
  check_row(row);
  wb().styles().get(id);
  rows_[row].style = id;
  rows_[row].default_style_stated = false;
  tidy(rows_, row);
}

void Worksheet::state_row_default_style(int32_t row) {
  check_row(row);
  if (rows_[row].style == 0) rows_[row].default_style_stated = true;
}

void Worksheet::set_column_style_id(int32_t column, uint32_t id) {
  check_column(column);
  wb().styles().get(id);
  columns_.update(column, column, [&](ColumnInfo& i) { i.style = id; });
}

void Worksheet::set_row_style(int32_t row, const Style& s) { apply_row_style(row, s, StyleFlags::everything()); }

void Worksheet::set_column_style(int32_t column, const Style& s) { apply_column_style(column, s, StyleFlags::everything()); }

void Worksheet::apply_row_style(int32_t row, const Style& s, const StyleFlags& flags) {
  check_row(row);
  StylePool& pool = wb().styles();
  Style t = pool.get(row_style_id(row));
  apply_style_flags(t, s, flags);
  std::vector<std::pair<int32_t, uint32_t>> cells;
  for_each_cell(Area{row, 0, row, kMaxColumn}, [&](int32_t, int32_t c, const Cell& cell) {
    Style cs = pool.get(cell.style());
    apply_style_flags(cs, s, flags);
    cells.emplace_back(c, pool.intern(cs));
  });
  set_row_style_id(row, pool.intern(t));
  for (auto& [c, id] : cells) cell_for_write(row, c).set_style(id);
}

void Worksheet::apply_column_style(int32_t column, const Style& s, const StyleFlags& flags) {
  check_column(column);
  StylePool& pool = wb().styles();
  Style t = pool.get(column_style_id(column));
  apply_style_flags(t, s, flags);
  std::vector<std::pair<int32_t, uint32_t>> cells;
  for_each_cell(Area{0, column, kMaxRow, column}, [&](int32_t r, int32_t, const Cell& cell) {
    Style cs = pool.get(cell.style());
    apply_style_flags(cs, s, flags);
    cells.emplace_back(r, pool.intern(cs));
  });
  set_column_style_id(column, pool.intern(t));
  for (auto& [r, id] : cells) cell_for_write(r, column).set_style(id);
}

void Worksheet::set_area_border(const Area& area, BorderSide edge, const BorderLine& line) {
  check_area(area);
  check_attached();
  if (size_t(edge) > size_t(BorderSide::Vertical)) throw_out_of_range("A border side must be between 0 and 7");
  if (area.cell_count() > kMaxFormulaArea)
    throw_out_of_range("Borders are set on at most 1048576 cells at once (" + area_name(area) + " has more)");
  auto put = [&](int32_t r, int32_t c, BorderSide side) {
    restyle(r, c, [&](Style& s) { s.borders[side] = line; });
  };
  switch (edge) {
  case BorderSide::Top:
    for (int32_t c = area.first_column; c <= area.last_column; ++c) put(area.first_row, c, BorderSide::Top);
    break;
  case BorderSide::Bottom:
    for (int32_t c = area.first_column; c <= area.last_column; ++c) put(area.last_row, c, BorderSide::Bottom);
    break;
  case BorderSide::Left:
    for (int32_t r = area.first_row; r <= area.last_row; ++r) put(r, area.first_column, BorderSide::Left);
    break;
  case BorderSide::Right:
    for (int32_t r = area.first_row; r <= area.last_row; ++r) put(r, area.last_column, BorderSide::Right);
    break;
  case BorderSide::Horizontal:
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      for (int32_t c = area.first_column; c <= area.last_column; ++c) {
        if (r > area.first_row) put(r, c, BorderSide::Top);
        if (r < area.last_row) put(r, c, BorderSide::Bottom);
      }
    break;
  case BorderSide::Vertical:
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      for (int32_t c = area.first_column; c <= area.last_column; ++c) {
        if (c > area.first_column) put(r, c, BorderSide::Left);
        if (c < area.last_column) put(r, c, BorderSide::Right);
      }
    break;
  default:
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      for (int32_t c = area.first_column; c <= area.last_column; ++c) put(r, c, edge);
  }
}

// --- copying ---------------------------------------------------------------------------------

void Worksheet::copy_from(const Worksheet& source, const std::map<int, int>* sheet_ids) {
  Workbook& w = wb();
  Workbook& src_wb = source.wb();
  if (&source == this) return;
  src_wb.ensure_calculated();
  // The copy's formulas make this workbook's order of calculation again (changed() below): the
  // plan goes before the copied cells take their room.
  if (&src_wb == &w) w.plan_.reset();
  const int from = source.id_, to = id_;
  auto map = [&](int id) -> int {
    if (id == from) return to;
    if (&src_wb == &w) return id;
    if (sheet_ids)
      if (auto it = sheet_ids->find(id); it != sheet_ids->end()) return it->second;
    Worksheet* s = src_wb.sheet_by_id(id);
    Worksheet* here = s ? w.find_sheet(s->name()) : nullptr;
    return here ? here->id() : -1;
  };
  // Cells that share a tree there share its copy here.
  std::map<const CellFormula*, Cell> copies;  // each copy held by a cell of its own until the cells hold it
  auto copy_cell_formula = [&](const CellFormula* f) -> CellFormula* {
    auto it = copies.find(f);
    if (it != copies.end()) return it->second.formula_;
    Cell keep;
    keep.hold(CellFormula::make(f->formula, f->origin), FormulaKind::Normal);
    keep.formula_->array_area = f->array_area;
    formula::remap_sheets(keep.formula_->formula.root, map);
    return copies.emplace(f, std::move(keep)).first->second.formula_;
  };
  auto copy_formula = [&](const formula::FormulaPtr& f) -> formula::FormulaPtr {
    if (!f) return f;
    auto c = std::make_shared<formula::Formula>(*f);
    formula::remap_sheets(c->root, map);
    return c;
  };
  // Styles of another workbook are added to this one's pool.
  std::map<uint32_t, uint32_t> style_ids;
  auto style_of = [&](uint32_t id) -> uint32_t {
    if (&src_wb == &w || id == 0) return id;
    auto it = style_ids.find(id);
    if (it != style_ids.end()) return it->second;
    uint32_t n = w.styles().intern(src_wb.styles().get(id));
    style_ids.emplace(id, n);
    return n;
  };
  CellStore cells;
  source.cells_.each([&](CellPos p, const Cell& c) {
    bool made;
    Cell& n = cells.emplace(p, made);
    n.value = c.value;
    n.set_style(style_of(c.style()));
    if (!c.has_formula()) return;
    n.hold(copy_cell_formula(c.formula_), c.kind());
    n.set_file_result(c.holds_file_result());
    cells.note_formula(p);
  });
  // Sheet-scoped names come along; names this sheet already has stay as they are.
  std::vector<DefinedName> names;
  for (const DefinedName& n : src_wb.names_) {
    if (n.scope_sheet_id != from) continue;
    if (w.find_name_id(formula::ascii_lower(n.name), to) >= 0) continue;
    DefinedName d = n;
    d.scope_sheet_id = to;
    d.refers_to = copy_formula(n.refers_to);
    names.push_back(std::move(d));
  }
  cells_.swap(cells);
  rows_ = source.rows_;
  columns_ = source.columns_;
  for (auto& [k, info] : rows_) info.style = style_of(info.style);
  columns_.change_each([&](ColumnInfo& info) { info.style = style_of(info.style); });
  standard_height_ = source.standard_height_;
  standard_height_matched_ = source.standard_height_matched_;
  rows_hidden_by_default_ = source.rows_hidden_by_default_;
  standard_width_ = source.standard_width_;
  base_width_ = source.base_width_;
  transition_evaluation_ = source.transition_evaluation_;
  transition_entry_ = source.transition_entry_;
  filter_mode_ = source.filter_mode_;
  background_ = source.background_;
  merges_ = source.merges_;
  links_ = source.links_;
  comments_ = source.comments_;
  drop_comment_index();
  text_runs_ = source.text_runs_;
  rules_ = source.rules_.copy();
  bool selected = view_.selected;
  view_ = source.view_;
  view_.selected = selected;
  page_setup_ = source.page_setup_;
  auto_filter_ = source.auto_filter_;
  filter_columns_ = source.filter_columns_;
  auto_filter_buttons_ = source.auto_filter_buttons_;
  sort_state_ = source.sort_state_;
  filter_sort_state_ = source.filter_sort_state_;
  page_breaks_ = source.page_breaks_;
  cell_watches_ = source.cell_watches_.copy();
  protection_ = source.protection_;
  summary_row_below_ = source.summary_row_below_;
  summary_column_right_ = source.summary_column_right_;
  for (DefinedName& d : names) w.names_.push_back(std::move(d));
  used_valid_ = false;
  changed(false);
}

}  // namespace engine
