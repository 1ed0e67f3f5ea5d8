// A sheet's cells: their values and formulas (normal, array and shared) put and read, cleared, and
// the texts they show.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/formula/references.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"
#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

// Every stored cell pays for each byte of a cell: blocks hold cells side by side.
static_assert(sizeof(Cell) == 24, "a cell keeps its kind and style beside its value's type");

// Allocates from the node pool and constructs in place, so a throwing construction has to hand the
// memory back itself. The holder count starts at 0: the result belongs to nobody until Cell::hold
// takes it, and only the last holder's drop_formula frees it.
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

// Needs a non-null formula_. The destructor is called by hand and the memory goes back to the pool
// because make() built the object with placement new; a plain delete would not match. The cell's
// kind is left as it was.
void Cell::drop_formula() {
  if (--formula_->holders == 0) {
    formula_->~CellFormula();
    NodeAllocator<CellFormula>().deallocate(formula_, 1);
  }
  formula_ = nullptr;
}

// Swaps one counted formula for another. If this cell is the only holder of f, the count goes 1,
// 2, 1 and f survives; releasing first would take it to 0 and free it.
void Cell::hold(CellFormula* f, FormulaKind kind) {
  if (f) ++f->holders;  // first: it may be the one the cell holds now
  release();
  formula_ = f;
  set_kind(kind);
}

// Returns the stored formula itself when the cell needs no shift, which saves a copy, and
// otherwise a shifted copy in scratch. The caller must keep scratch alive, and must not replace
// the cell's formula, while it uses the result.
const formula::Formula& Cell::formula_at(CellPos p, formula::Formula& scratch) const {
  const CellPos d = formula_offset(p);
  if (d.row == 0 && d.column == 0) return formula_->formula;
  scratch = formula_->formula;
  formula::move_relative(scratch.root, d.row, d.column);
  return scratch;
}

// Looks for a neighbour whose formula, moved to p, equals f, so that both cells can hold one tree.
// The cell above is tried first, then the one to the left; null means the caller has to make a new
// formula.
CellFormula* Worksheet::shareable(CellPos p, const formula::Formula& f) const {
  auto fits = [&](const Cell& n) -> CellFormula* {
    const CellFormula* s = n.formula_;
    // Array formulas are tied to their area and are not shared with ordinary cells. The volatile
    // flag and the spacing are compared apart from the tree, so sharing changes neither.
    if (!s || n.in_array() || s->formula.is_volatile != f.is_volatile || !formula::same_spaces(s->formula, f)) return nullptr;
    // The distance runs from the formula's origin, not from the neighbour, since the neighbour may
    // itself be sharing it. With the origin in row 4 and p in row 7 of the same column, the trees
    // are compared under a move of 3 rows and 0 columns.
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

// Stores the formula and empties the old result, but tells nobody: the callers update the used
// area and report the change themselves. The search for a shared formula has to come before f is
// moved into a new one.
void Worksheet::put_formula(CellPos p, Cell& c, formula::Formula f, FormulaKind kind) {
  CellFormula* shared = shareable(p, f);
  give_formula(p, c, shared ? shared : CellFormula::make(std::move(f), p), kind);
  c.value = CellValue();
  c.set_calculated_always(false);
}

const Cell* Worksheet::find_cell(int32_t row, int32_t column) const { return cells_.find({row, column}); }

Cell& Worksheet::slot_for_write(CellPos p) {
  if (Cell* c = cells_.find(p)) return *c;
  return new_cell(p);
}

// Meant for a position with no cell yet. emplace returns an existing cell as it stands, and made
// is not looked at here, so the callers search first. The new cell takes the style its row or
// column gives it, so its look does not change.
Cell& Worksheet::new_cell(CellPos p, CellValue&& v) {
  bool made;
  return cells_.emplace(p, made, std::move(v), inherited_style(p.row, p.column));
}

// An array formula that covers just this one cell passes, since replacing the cell replaces all of
// it. With an array over A1:B2, a write to A1 alone is refused.
void Worksheet::check_cell_not_in_array(const Cell& c, int32_t row, int32_t column, const char* what) const {
  if (c.in_array() && !Area::cell(row, column).contains(c.array_area()))
    throw_invalid(std::string("Cannot ") + what + " part of the array formula in " + area_name(c.array_area()));
}

// A row's style wins over the column's. Style 0 on a row counts as none, so the column is asked
// next.
uint32_t Worksheet::line_style(int32_t row, int32_t column) const {
  const RowInfo* r = row_info(row);
  if (r && r->style) return r->style;
  const ColumnInfo* c = column_info(column);
  return c ? c->style : 0;
}

// Only tells whether some row or column crossing the area carries a style. clear_formats asks it
// to avoid visiting each position for nothing.
bool Worksheet::lines_styled(const Area& area) const {
  for (auto it = rows_.lower_bound(area.first_row); it != rows_.end() && it->first <= area.last_row; ++it)
    if (it->second.style != 0) return true;
  for (auto it = columns_.from(area.first_column); it != columns_.end() && it->first <= area.last_column; ++it)
    if (it->second.info.style != 0) return true;
  return false;
}

// Arrays lying wholly inside the area pass, because the operation takes them whole. For the area
// A1:B2, an array over A1:A3 throws and one over A1:A2 does not. Callers run this before their
// first change, so a refusal leaves the cells as they were.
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

// Calculates before it searches, so the value is up to date; that is why reading is not const.
// Null means that no cell is stored there, while a stored cell without a value gives a pointer to
// an empty one. The pointer leads into the cell store, so use it before the sheet changes.
const CellValue* Worksheet::value_at(int32_t row, int32_t column) {
  check_cell(row, column);
  wb().ensure_calculated();
  const Cell* c = find_cell(row, column);
  return c ? &c->value : nullptr;
}

// A number under a date format that is no valid serial falls through and is read as a plain
// number.
CellValue number_read_as(double v, bool date_format, DateSystem system) {
  if (date_format && is_date_serial(v, system)) return CellValue::date_time(v);
  // The bound is 2^53, beyond which a double can no longer tell neighbouring whole numbers apart.
  // So 3.0 becomes the integer 3, while 3.5 and infinity stay doubles; NaN fails the first
  // comparison and stays one too.
  if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return CellValue::integer(int64_t(v));
  return CellValue::number(v);
}

CellValue Worksheet::typed_value(int32_t row, int32_t column) {
  const CellValue* v = value_at(row, column);
  if (!v) return CellValue();
  if (!v->is_numeric()) return *v;
  return typed(*v, find_cell(row, column)->style());
}

// Returns v itself when its type already agrees with the format, otherwise a converted value held
// in scratch, which must outlive the result. A date under a plain format turns into an integer or
// a double, and a number under a date format turns into a date if its serial allows.
const CellValue& read_by_format(const CellValue& v, bool date_format, DateSystem system, CellValue& scratch) {
  if (!v.is_numeric() || (v.type() == CellType::DateTime) == date_format) return v;
  scratch = number_read_as(v.as_double(), date_format, system);
  return scratch;
}

CellValue Worksheet::typed(const CellValue& v, uint32_t style) const {
  if (!v.is_numeric()) return v;
  CellValue scratch;
  // The result may refer to the local scratch, so it has to be returned by value, as the signature
  // does.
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
    // The serial is read before the value is moved away. The value is stored before the style is
    // touched, so a write that put_value refuses leaves the format alone.
    const double serial = v.as_double();
    put_value(row, column, std::move(v));
    give_date_format(*this, wb(), row, column, serial);
    return;
  }
  put_value(row, column, std::move(v));
}

// The length is kept as a plain number of days and only the format makes it a duration: 1.5 under
// [h]:mm:ss reads 36:00:00.
void Worksheet::set_duration(int32_t row, int32_t column, double days) {
  constexpr int kElapsedTimeFormat = 46;  // [h]:mm:ss
  put_value(row, column, CellValue::number(days));
  const uint32_t style = style_id(row, column);
  const uint32_t elapsed = wb().styles().with_general_format(style, kElapsedTimeFormat);
  if (elapsed != style) set_style_id(row, column, elapsed);
}

// Stores a constant, replacing a formula if there is one. An empty value removes the cell or
// leaves only its style. The array check comes after the search but before an existing cell is
// altered.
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
  // Reached with no cell when an empty value met an empty position, or when the cell was just made
  // complete. Neither case has an old formula or style to deal with, so reporting is all that
  // remains.
  if (!c) {
    value_changed(row, column);
    return;
  }
  check_cell_not_in_array(*c, row, column, "change");
  // Has to be read now: the erase or clear_formula below takes away what it asks about, and the
  // kind of report at the end depends on it.
  const bool had_formula = c->has_formula();
  if (v.is_empty())
    note_unused(Area::cell(row, column));
  else
    note_used(Area::cell(row, column));
  // An empty cell whose style is what its row or column gives anyway tells nothing, so it is
  // dropped. One with a style of its own stays stored to keep that style.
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

// Does for a whole area what set_value does for one cell. The values lie row after row, must
// number exactly the area's cells, and are moved from. All refusals come before the first cell is
// changed.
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
    // The place counts along the rows from 0: in B2:D4, three columns wide, C3 is 1 * 3 + 1 = 4.
    // The reporting loop at the end steps through these places once, so it needs them in rising
    // order.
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
  // Carries the rules for one column to the cell store. They match put_value: an empty value makes
  // no cell and removes one that has only an inherited style, and any stored value replaces the
  // formula.
  struct Policy {
    Worksheet& sheet;
    DateFormats& formats;
    CellValue* column_values;  // the value of the area's first row in this column
    int32_t first_row, column;
    int64_t width;
    // One step down a column is a whole row of values. With a width of 3 and a first row of 1, row
    // 3 reads 6 places past the column's first value.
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
  // at counts places just as had_formula does, and next moves on only at a match. Each cell is
  // thus reported once, as a replaced formula or as a changed value.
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
  // The byte length is a cheap first test, so the cell's name and the message are built only for a
  // text that may be too long. check_formula_units has the last word.
  if (text.size() > kMaxFormulaUnits)
    check_formula_units("the formula of cell " + cell_name(row, column) + " of sheet '" + ws.name() + "'", text);
}

}  // namespace

// A trial run of set_formula: the parsed formula is thrown away and only the errors count. Nothing
// in the sheet changes.
void Worksheet::check_formula(int32_t row, int32_t column, std::string_view text, Syntax syntax) const {
  check_cell(row, column);
  if (const Cell* found = cells_.find({row, column})) check_cell_not_in_array(*found, row, column, "change");
  formula::parse_formula(text, syntax, wb().sheet_names(), {id_, {row, column}});
  check_formula_length(*this, row, column, text);
}

// Makes the refusals put_value would make, in the same order, without writing anything.
void Worksheet::check_value(int32_t row, int32_t column) const {
  check_cell(row, column);
  check_attached();
  if (const Cell* found = cells_.find({row, column})) check_cell_not_in_array(*found, row, column, "change");
}

std::string Worksheet::moved_formula(int32_t row, int32_t column, int32_t to_row, int32_t to_column) const {
  const Cell* cell = cells_.find({row, column});
  if (cell == nullptr || !cell->has_formula()) return "";
  formula::Formula scratch;
  // Copied because formula_at may return the formula the cells share; translating that one in
  // place would change every cell that holds it.
  formula::Formula copy = cell->formula_at({row, column}, scratch);
  const CellPos host = cell->formula_host({row, column});
  // The move is measured from the position the formula is written for, which need not be the cell
  // asked about. A formula =A1 written for B1 and asked for at B3 moves 2 rows and reads =A3.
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
    // Compares the text with the formula above as it would read at p. On a match this cell becomes
    // one more holder of that formula, and no new tree is built. An array's formula is not taken
    // over, since it belongs to its area.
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

void Worksheet::set_array_formula(const Area& area, std::string_view text, Syntax syntax) {
  put_array_formula(area, text, [&] {
    return formula::parse_formula(text, syntax, wb().sheet_names(), {id_, {area.first_row, area.first_column}});
  });
}

// parse is a callback so that the cheaper refusals come first. It also runs before a cell is
// written, so a syntax error leaves the area untouched. Arrays lying wholly inside the area are
// replaced.
void Worksheet::put_array_formula(const Area& area, std::string_view text, const std::function<formula::Formula()>& parse) {
  check_area(area);
  check_formula_length(*this, area.first_row, area.first_column, text);
  if (area.cell_count() > kMaxFormulaArea) throw_out_of_range("The area of an array formula is limited to 1048576 cells");
  check_not_in_array(area, "change");
  const CellPos first{area.first_row, area.first_column};
  Cell keep;  // holds the formula until the cells do
  // All cells of the area hold this single formula, so its area is set once, before they receive
  // it. The hold by keep also means the formula has an owner if a write fails midway.
  keep.hold(CellFormula::make(parse(), first), FormulaKind::ArrayAnchor);
  keep.formula_->array_area = area;
  for (int32_t r = area.first_row; r <= area.last_row; ++r)
    for (int32_t c = area.first_column; c <= area.last_column; ++c) {
      Cell& cell = cell_for_write(r, c);
      // Only the top left cell is the anchor: for A1:B2 that is A1, and the other three are
      // members.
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
  // The cells keep their results as plain values, so these must be current before the formula
  // goes. The area was copied into a for a similar reason: it is still needed after the cells have
  // let go of the formula.
  wb().ensure_calculated();
  for (int32_t r = a.first_row; r <= a.last_row; ++r)
    for (int32_t c = a.first_column; c <= a.last_column; ++c) {
      Cell& cell = cell_for_write(r, c);
      bool anchor = r == a.first_row && c == a.first_column;
      // The anchor can go on as an ordinary formula of one cell, while the other cells keep
      // constants either way.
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
      // Each cell starts from a fresh copy of the first formula, so the offsets do not add up.
      // With =B1 over A1:A3, the last cell moves by 2 rows and gets =B3.
      formula::Formula f = first;
      formula::translate_relative(f.root, r - area.first_row, c - area.first_column);
      // Going row by row, the cell above or to the left already has its formula, so put_formula
      // can find it and share it, and the copy made here is dropped.
      put_formula({r, c}, slot_for_write({r, c}), std::move(f), FormulaKind::Shared);
    }
  note_used(area);
  changed();
}

// Takes away values and formulas but keeps formats. Array formulas only partly inside the area are
// refused before a link or cell is touched.
void Worksheet::clear_contents(const Area& area) {
  check_area(area);
  check_attached();
  check_not_in_array(area, "clear");
  // A link shows its first cell's value: cleared, the link shows nothing.
  for (Hyperlink& l : links_)
    if (area.contains(l.area.first_row, l.area.first_column)) l.text_to_display.clear(), l.shown_when_read.reset();
  cells_.remove_if(area, [&](CellPos p, Cell& c) {
    // True removes the cell. One with a style of its own is emptied instead and stays stored.
    if (c.style() == inherited_style(p.row, p.column)) return true;
    c.value = CellValue();
    c.clear_formula();
    return false;
  });
  note_unused(area);
  changed();
}

void Worksheet::clear(const Area& area) {
  // Contents go first: clear_formats can then remove the emptied cells, where with values still in
  // them it could only reset their style.
  clear_contents(area);
  clear_formats(area);
}

void Worksheet::clear_formats(const Area& area) {
  check_area(area);
  check_attached();
  cells_.remove_if(area, [&](CellPos p, Cell& cell) {
    // An empty cell may go only if nothing shows through from its row or column. Otherwise it
    // stays with style 0, because removing it would bring the line's style back.
    if (cell.value.is_empty() && !cell.has_formula() && inherited_style(p.row, p.column) == 0) return true;
    cell.set_style(0);
    return false;
  });
  // Cells that show a row or column style without being stored get the default style too.
  const bool whole_rows = area.first_column == 0 && area.last_column == kMaxColumn;
  const bool whole_columns = area.first_row == 0 && area.last_row == kMaxRow;
  // For whole lines the style is reset on the line itself, which saves storing a cell at each
  // position.
  if (whole_rows)
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      if (row_style_id(r)) set_row_style_id(r, 0);
  if (whole_columns) columns_.update(area.first_column, area.last_column, [](ColumnInfo& i) { i.style = 0; });
  if (whole_rows || whole_columns || area.cell_count() > kMaxFormulaArea) return;
  if (!lines_styled(area)) return;
  // If column B has a style and B2:B3 is cleared, both positions get stored cells with style 0
  // that hide the column's style there. new_cell starts with the inherited style, so the reset has
  // to follow.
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

// Gives the text of a value under a style. Text in a cell with the quote prefix is shown as it is,
// whatever the number format; errors ignore the format as well.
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
    // Formats 14 and 22 follow the workbook's date order, but only where no custom code replaces
    // them and the day comes first.
    if (st.custom.empty() && (st.number == 14 || st.number == 22) && w.date_order().day_first)
      f = w.short_date_code(true, st.number == 22);
    // An empty code is General, which integers and finite doubles reach directly. A value that is
    // not finite goes on to format_number, and whatever that cannot format is shown as hashes.
    if (v.type() == CellType::Int && f.empty()) return general_text(double(v.as_int()));
    if (v.type() != CellType::Int && f.empty() && std::isfinite(v.as_double())) return general_text(v.as_double());
    std::string out;
    if (!format_number(v.as_double(), f, system, out, true)) return "#######";
    return out;
  }
  }
  return "";
}

// Ignores the cell's format entirely, so a date comes out as its serial number.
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

// Separators are put only into the texts of numbers. Dates and times are returned as formatted,
// whether the value itself is a date or a number shown under a date or time format.
std::string Worksheet::display_string_value(int32_t row, int32_t column) {
  std::string text = string_value(row, column);
  const CellType type = value(row, column).type();
  if (type != CellType::Double && type != CellType::Int) return text;
  const NumberCategory category = number_category(number_format(row, column));
  if (category == NumberCategory::Date || category == NumberCategory::Time) return text;
  return with_separators(text, wb().decimal_separator(), wb().group_separator());
}

// Computed on demand and kept until used_valid_ is reset. Cells that carry only a style do not
// count. When nothing is used the result is false and out is left alone.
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

// Joins the rows that have settings of their own with those that have stored cells in the used
// area; the set sorts them and drops duplicates. Outside the used area, a cell with only a style
// does not bring in its row.
std::vector<int32_t> Worksheet::present_rows() const {
  std::set<int32_t> rows;
  for (const auto& entry : rows_) rows.insert(entry.first);
  Area used;
  if (used_area(used)) for_each_cell(used, [&](int32_t row, int32_t, const Cell&) { rows.insert(row); });
  return std::vector<int32_t>(rows.begin(), rows.end());
}

// Includes cells stored only for their style, as stored_cell_count does, so an entry here need not
// have a value.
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
    // A formula counts as data even while its result is empty; with the flag off, cells with only
    // a style are listed too.
    if (!with_data_only || cell.has_formula() || cell.value.type() != CellType::Empty) out.push_back(column);
  });
  return out;
}

}  // namespace engine
