/*
 * Holds a workbook together: the ordered list of sheets, the defined names, links to other
 * workbooks, styles and colours, and the formulas that refer to them. Formulas and names point at
 * sheets by id, while callers pass positions, so a sheet can move without any reference being
 * rewritten; removing a sheet or renaming a name goes through rewrite_formulas instead. Edits to
 * sheets and names check their arguments first, change the lists, and then call formulas_changed.
 * Sheet names and defined names are found through indexes filled on first lookup, which code that
 * reorders or replaces those lists has to update or drop. Sheets are shared pointers with a plain
 * pointer back to the workbook, which is cleared whenever a sheet leaves it. Copying a whole
 * workbook builds a fresh one, then moves its content over with take_content.
 */
#include "engine/workbook.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "engine/formula/evaluator.h"
#include "engine/formula/references.h"

namespace engine {

// Gives -1 for a name no sheet has, the same value that stands for "no sheet" in scopes and
// remapped ids.
int Workbook::SheetNameView::sheet_id(std::string_view name) const {
  Worksheet* s = wb_.find_sheet(name);
  return s ? s->id() : -1;
}

std::string Workbook::SheetNameView::sheet_name(int id) const {
  Worksheet* s = wb_.sheet_by_id(id);
  return s ? s->name() : "#REF";
}

// The two ends may come in either order, and both are included: with sheets A, B, C, D, the ends C
// and A give the ids of A, B, C. If either end is no longer in the workbook, `out` stays empty.
void Workbook::SheetNameView::span_sheets(int first_id, int last_id, std::vector<int>& out) const {
  out.clear();
  const Worksheet* a = wb_.sheet_by_id(first_id);
  const Worksheet* b = wb_.sheet_by_id(last_id);
  if (!a || !b) return;
  const size_t i = std::min(a->index(), b->index()), j = std::max(a->index(), b->index());
  for (size_t k = i; k <= j; ++k) out.push_back(wb_.sheets_[k]->id());
}

// `place` counts from 1, so place 1 is links_[0] and place 0 is refused. An empty `sheet` asks for
// the link as a whole and gets the link's own id; a named one gets the id of that sheet within the
// link.
int Workbook::SheetNameView::external_id(size_t place, std::string_view sheet) const {
  if (place < 1 || place > wb_.links_.size()) return -1;
  const ExternalLink& link = *wb_.links_[place - 1];
  if (sheet.empty()) return link.id;
  const ExternalSheet* s = link.find_sheet(sheet);
  return s ? s->id : -1;
}

// The reverse of external_id: 0 means that no link owns the id, which is free to use because
// places start at 1. `index` stays negative when the id is the link's own, and then `sheet` is set
// to an empty string.
size_t Workbook::SheetNameView::external_place(int id, std::string* sheet) const {
  int index = -1;
  const ExternalLink* link = wb_.external_of_id(id, &index);
  if (!link) return 0;
  if (sheet) *sheet = index >= 0 ? link->sheets[size_t(index)].name : std::string();
  for (size_t i = 0; i < wb_.links_.size(); ++i)
    if (wb_.links_[i].get() == link) return i + 1;
  return 0;
}

bool Workbook::SheetNameView::external_object(int id) const {
  const ExternalLink* link = wb_.external_of_id(id);
  return link && link->ole;
}

namespace {

// The longest start of `s` that holds at most `max` UTF-16 units, never splitting a character.
std::string truncate_utf16(std::string_view s, size_t max) { return std::string(s.substr(0, prefix_within_units(s, max))); }

}  // namespace

namespace {

// The named style "Normal" over the default style that every new pool shares: made once.
const Style& new_normal_style() {
  // Allocated once and not deleted, so the reference stays good until the program ends, also for
  // workbooks destroyed late during shutdown. C++ guarantees that the initialisation of a
  // function's static runs once even when threads make workbooks at the same time.
  static const Style* const normal = [] {
    Style style = StylePool().get(0);
    style.name = "Normal";
    style.parent_name.clear();
    return new Style(std::move(style));
  }();
  return *normal;
}

}  // namespace

// A new workbook starts with one sheet, because remove_sheet and the active index count on at
// least one being there.
Workbook::Workbook() : normal_style_(new_normal_style()) {
  sheets_.push_back(make_sheet("Sheet1"));
  properties_.created = int64_t(std::time(nullptr));
  calc_settings_.full_calc_on_load = true;  // as a new workbook's saves always asked for
}

// Stored runs are checked against the cell on each read, so a change of the cell's value need not
// clear them. The runs "Hel" and "lo" fit the text "Hello"; once the cell holds "Help" or a
// formula, the answer is null although the runs are still stored.
const std::vector<TextRun>* Worksheet::text_runs(int32_t row, int32_t column) const {
  auto it = text_runs_.find({row, column});
  if (it == text_runs_.end()) return nullptr;
  const Cell* cell = find_cell(row, column);
  if (!cell || cell->has_formula() || cell->value.type() != CellType::String) return nullptr;
  const std::string_view text = cell->value.as_string();
  size_t at = 0;
  for (const TextRun& run : it->second) {
    // A run that reaches past the end of the text compares unequal, as compare clips its range. So
    // `at` never passes text.size(), where compare would throw.
    if (text.compare(at, run.text.size(), run.text) != 0) return nullptr;
    at += run.text.size();
  }
  // Runs that cover only the start of the text do not count as a match.
  return at == text.size() ? &it->second : nullptr;
}

// An empty list removes the entry. Whether the runs spell the cell's text is not checked here but
// in text_runs.
void Worksheet::set_text_runs(int32_t row, int32_t column, std::vector<TextRun> runs) {
  check_cell(row, column);
  if (runs.empty())
    text_runs_.erase({row, column});
  else
    text_runs_[{row, column}] = std::move(runs);
}

// Both characters are checked before either is stored, so a refused call leaves the old pair in
// place. Besides digits, signs and control characters, the check refuses surrogate halves and
// values above U+10FFFF, which are no characters. The digit 5, for example, is reported as U+0035.
void Workbook::set_number_separators(char32_t decimal, char32_t group) {
  auto check = [](char32_t c, const char* what) {
    if (c < 0x20 || (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      throw_argument(std::string("The ") + what + " separator cannot be U+" + [&] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
        return std::string(buf);
      }() + "; expected a character that is no digit, sign or control character.");
  };
  check(decimal, "decimal");
  check(group, "group");
  if (decimal == group) throw_argument("The decimal and the group separator cannot be the same character.");
  decimal_separator_ = decimal;
  group_separator_ = group;
}

// The first sheet's setting speaks for the workbook. The member is what answers while there are no
// sheets, as when the constructor makes the first one or copy_of has emptied its fresh workbook.
int32_t Workbook::memory_setting() const { return sheets_.empty() ? memory_setting_ : sheets_.front()->memory_setting(); }

void Workbook::set_memory_setting(int32_t setting) {
  memory_setting_ = setting;
  for (auto& s : sheets_) s->set_memory_setting(setting);
}

// Without a date the code is the time alone, whatever `time` says. With day_first and the
// separator '.', a date with a time gives "dd.mm.yyyy h:mm"; otherwise it gives "m/d/yyyy h:mm".
std::string Workbook::short_date_code(bool date, bool time) const {
  if (!date) return "h:mm:ss";
  std::string code = date_order_.day_first ? std::string("dd") + date_order_.separator + "mm" + date_order_.separator + "yyyy"
                                           : "m/d/yyyy";
  return time ? code + " h:mm" : code;
}

// Takes one id per sheet in sheet order and checks all of them before it sets the first, so a
// refused list changes nothing.
void Workbook::assign_tab_ids(const std::vector<int32_t>& ids) {
  if (ids.size() != sheets_.size())
    throw_argument(std::to_string(ids.size()) + " tab ids for " + std::to_string(sheets_.size()) + " sheets");
  std::set<int32_t> seen;
  for (int32_t id : ids)
    if (id < 1 || !seen.insert(id).second) throw_argument("The tab id " + std::to_string(id) + " is below 1 or given twice");
  for (size_t i = 0; i < ids.size(); ++i) sheets_[i]->tab_id_ = ids[i];
  // The counter has to stay above every id given here, or make_sheet would hand one out twice: ids
  // 3, 1, 7 raise a lower counter to 8. At INT32_MAX it stops instead of overflowing, and
  // make_sheet then searches for a free number.
  if (!seen.empty() && *seen.rbegin() >= next_tab_id_) next_tab_id_ = *seen.rbegin() == INT32_MAX ? INT32_MAX : *seen.rbegin() + 1;
}

// Callers can hold a sheet through sheet_ptr and outlive the workbook, so its pointer back is
// cleared rather than left dangling.
Workbook::~Workbook() {
  for (auto& s : sheets_) s->workbook_ = nullptr;
}

namespace {

using WorkbookBlocks = standin::BlockShelf<sizeof(Workbook), Workbook::kKeptBlocks>;
using SheetAllocator = standin::RecycledAllocator<Worksheet, Workbook::kKeptBlocks>;

}  // namespace

// The shelf deals in blocks of exactly sizeof(Workbook). A derived class of another size has to go
// to the global allocator, and operator delete makes the same choice by size so that each block
// returns to where it came from.
void* Workbook::operator new(size_t size) { return size == sizeof(Workbook) ? WorkbookBlocks::take() : ::operator new(size); }

void Workbook::operator delete(void* block, size_t size) noexcept {
  if (size == sizeof(Workbook))
    WorkbookBlocks::give(block);
  else
    ::operator delete(block);
}

const formula::SheetNames& Workbook::sheet_names() const { return sheet_names_; }

// Makes a sheet that knows this workbook but is not yet in sheets_; the caller puts it there. The
// id comes from a counter that only moves on, so the id of a removed sheet is not given to a new
// one.
std::shared_ptr<Worksheet> Workbook::make_sheet(std::string name) {
  auto sheet = std::allocate_shared<Worksheet>(SheetAllocator(), Worksheet::MadeByWorkbook(), this, next_id_++, std::move(name));
  if (next_tab_id_ == INT32_MAX) {
    // Every number was given once: the first one no sheet has.
    std::set<int32_t> taken;
    // The new sheet is not in sheets_ yet, so its own tab id does not get in the way. With 1, 2
    // and INT32_MAX taken, the search ends at 3.
    for (const auto& s : sheets_) taken.insert(s->tab_id_);
    int32_t id = 1;
    while (taken.count(id)) ++id;
    sheet->tab_id_ = id;
  } else {
    sheet->tab_id_ = next_tab_id_++;
  }
  sheet->set_memory_setting(memory_setting());
  return sheet;
}

// --- sheets -----------------------------------------------------------------------------------

namespace {

// Callers run this before they index a vector, whose operator[] does no check of its own.
void check_index(size_t index, size_t count, const char* what) {
  if (index >= count)
    throw_out_of_range(std::string(what) + " index " + std::to_string(index) + " is out of range: there " +
                       (count == 1 ? "is 1 sheet" : "are " + std::to_string(count) + " sheets"));
}

}  // namespace

Worksheet& Workbook::sheet(size_t index) const {
  check_index(index, sheets_.size(), "Sheet");
  return *sheets_[index];
}

std::shared_ptr<Worksheet> Workbook::sheet_ptr(size_t index) const {
  check_index(index, sheets_.size(), "Sheet");
  return sheets_[index];
}

// Names are compared with ASCII case folded, so "DATA" finds "Data". The index is built on the
// first lookup and holds plain pointers, so it must be updated or marked as not made whenever a
// sheet leaves or the list is replaced.
Worksheet* Workbook::find_sheet(std::string_view name) const {
  if (!sheet_index_made_) {
    sheet_index_.clear();
    for (const auto& s : sheets_) sheet_index_.emplace(ascii_lower(s->name()), s.get());
    sheet_index_made_ = true;
  }
  auto it = sheet_index_.find(ascii_lower(name));
  return it == sheet_index_.end() ? nullptr : it->second;
}

// `s` now holds its name under `old_name` ("" for a sheet added), or leaves the workbook when null.
void Workbook::index_sheet_name(const std::string& old_name, Worksheet* s) {
  // An index not built yet needs no update, since find_sheet will read the current names from
  // sheets_.
  if (!sheet_index_made_) return;
  // The old key goes before the new one is written. In a rename from "data" to "Data" both fold to
  // the same key, and the other order would erase the entry just made.
  if (!old_name.empty()) sheet_index_.erase(ascii_lower(old_name));
  if (s) sheet_index_[ascii_lower(s->name())] = s;
}

Worksheet* Workbook::sheet_by_id(int id) const {
  for (const auto& s : sheets_)
    if (s->id() == id) return s.get();
  return nullptr;
}

void Workbook::check_sheet_name(std::string_view name) {
  if (name.empty()) throw_argument("A sheet name cannot be empty");
  if (utf16_units(name) > kMaxSheetNameUnits)
    throw_argument("The sheet name \"" + std::string(name) + "\" is longer than 31 UTF-16 units");
  // Going byte by byte is sound for UTF-8, because the bytes of a character outside ASCII are all
  // 0x80 or above and cannot equal one of these signs.
  for (char c : name)
    if (std::string_view("\\/?*[]:").find(c) != std::string_view::npos)
      throw_argument("The sheet name \"" + std::string(name) + "\" holds '" + std::string(1, c) +
                     "': sheet names cannot hold \\ / ? * [ ] :");
  if (name.front() == '\'' || name.back() == '\'')
    throw_argument("The sheet name \"" + std::string(name) + "\" cannot start or end with an apostrophe");
}

// `except` is the sheet being renamed, which may keep its own name or change only its case. Pass
// null for a new sheet.
void Workbook::check_sheet_name_free(std::string_view name, const Worksheet* except) const {
  Worksheet* s = find_sheet(name);
  if (s && s != except) throw_invalid("A sheet named \"" + s->name() + "\" already exists (names ignore case)");
}

// Starts one above the number of sheets: with three sheets it tries "Sheet4" first, then "Sheet5"
// if that is taken.
std::string Workbook::unique_sheet_name(std::string_view base) const {
  for (size_t n = sheets_.size() + 1;; ++n) {
    std::string name = std::string(base) + std::to_string(n);
    if (!find_sheet(name)) return name;
  }
}

Worksheet& Workbook::add_sheet() { return insert_sheet(sheets_.size(), unique_sheet_name("Sheet")); }

Worksheet& Workbook::add_sheet(std::string_view name) { return insert_sheet(sheets_.size(), name); }

// An index equal to the number of sheets appends. All checks come before make_sheet, so a refused
// name uses up no id.
Worksheet& Workbook::insert_sheet(size_t index, std::string_view name) {
  if (index > sheets_.size())
    throw_out_of_range("Sheet index " + std::to_string(index) + " is out of range: a sheet can be inserted at 0 to " +
                       std::to_string(sheets_.size()));
  check_sheet_name(name);
  check_sheet_name_free(name, nullptr);
  auto s = make_sheet(std::string(name));
  sheets_.insert(sheets_.begin() + long(index), s);
  index_sheet_name("", s.get());
  s->index_hint_ = index;
  // A sheet put at or before the active one pushes it right: with active_ 2, an insert at 1 makes
  // it 3, still the same sheet. The first sheet of an empty list pushes nothing, so active_ stays
  // 0.
  if (index <= active_ && sheets_.size() > 1) ++active_;
  formulas_changed(false);
  return *s;
}

void Workbook::remove_sheet(size_t index) {
  check_index(index, sheets_.size(), "Sheet");
  if (sheets_.size() == 1) throw_invalid("Cannot remove the only worksheet of a workbook");
  // This copy of the pointer keeps the sheet alive after the erase below, where its name and
  // address are still needed.
  std::shared_ptr<Worksheet> s = sheets_[index];
  if (s->visibility() == SheetVisibility::Visible) {
    size_t visible = 0;
    for (const auto& t : sheets_) visible += t->visibility() == SheetVisibility::Visible;
    if (visible == 1) throw_invalid("Cannot remove \"" + s->name() + "\": a workbook keeps at least one visible worksheet");
  }
  // Comes while the sheet and the references to it are still in place; the steps below take both
  // apart.
  ensure_calculated();
  const int id = s->id();
  // Names scoped to the sheet go with it. That shifts the positions of the names behind them, so
  // the name index is dropped as well.
  names_.erase(std::remove_if(names_.begin(), names_.end(), [&](const DefinedName& n) { return n.scope_sheet_id == id; }),
               names_.end());
  drop_name_index();
  // The sheet next to `gone` toward `other`, in the workbook's order.
  const auto inward = [&](int gone, int other) {
    const Worksheet* a = sheet_by_id(gone);
    const Worksheet* b = sheet_by_id(other);
    if (!a || !b || a == b) return -1;
    // Needs the sheet still in sheets_, which is why the formulas are rewritten before the erase.
    // With sheets A, B, C, removing C seen from A has i = 2 and j = 0 and gives B; removing A seen
    // from C gives B too. When both ends are the removed sheet there is nothing inward, hence the
    // -1 above.
    const size_t i = a->index(), j = b->index();
    return sheets_[i < j ? i + 1 : i - 1]->id();
  };
  rewrite_formulas([&](formula::Formula& f) {
    return formula::remap_sheets(
      f.root, [&](int sid) { return sid == id ? -1 : sid; }, inward);
  });
  // Remembered by address, since the erase can change the position of the active sheet.
  Worksheet* active = sheets_[active_].get();
  sheets_.erase(sheets_.begin() + long(index));
  index_sheet_name(s->name(), nullptr);
  s->workbook_ = nullptr;
  if (active == s.get()) {
    // The sheet that slides into the gap becomes active, or the last one when the end was removed:
    // of three sheets, removing index 2 gives min(2, 1) = 1. The loop then steps right past hidden
    // sheets, wrapping round, and the bound on k ends it after one full turn.
    active_ = std::min(index, sheets_.size() - 1);
    for (size_t k = 0; k < sheets_.size() && sheets_[active_]->visibility() != SheetVisibility::Visible; ++k)
      active_ = (active_ + 1) % sheets_.size();
  } else {
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i].get() == active) active_ = i;
  }
  formulas_changed();
}

// `to` is the position in the finished order, because the sheet is taken out before it is put
// back: moving 0 to 2 in A, B, C gives B, C, A. The active sheet stays the same sheet, so its
// position is looked up again.
void Workbook::move_sheet(size_t from, size_t to) {
  check_index(from, sheets_.size(), "Sheet");
  check_index(to, sheets_.size(), "Target");
  Worksheet* active = sheets_[active_].get();
  auto s = sheets_[from];
  sheets_.erase(sheets_.begin() + long(from));
  sheets_.insert(sheets_.begin() + long(to), s);
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == active) active_ = i;
  formulas_changed();  // spans of sheets hold others now
}

void Workbook::swap_sheets(size_t a, size_t b) {
  check_index(a, sheets_.size(), "Sheet");
  check_index(b, sheets_.size(), "Sheet");
  Worksheet* active = sheets_[active_].get();
  std::swap(sheets_[a], sheets_[b]);
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == active) active_ = i;
  formulas_changed();  // spans of sheets hold others now
}

// Shortens the base so that the suffix still fits: " (2)" takes 4 of the 31 units and leaves 27.
// The suffix is ASCII, so its byte count is also its UTF-16 count. At " (10)" the base loses one
// unit more, which is why it is cut afresh on each turn.
std::string Workbook::copy_name(const std::string& base) const {
  for (int n = 2;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    std::string candidate = truncate_utf16(base, kMaxSheetNameUnits - suffix.size()) + suffix;
    if (!find_sheet(candidate)) return candidate;
  }
}

// The copy goes to the end, so `source` still names the same sheet after the insert. An empty name
// asks for one made by copy_name.
Worksheet& Workbook::copy_sheet(size_t source, std::string_view name) {
  check_index(source, sheets_.size(), "Sheet");
  std::string new_name = name.empty() ? copy_name(sheets_[source]->name()) : std::string(name);
  Worksheet& copy = insert_sheet(sheets_.size(), new_name);
  copy.copy_from(*sheets_[source]);
  return copy;
}

void Workbook::set_active_sheet_index(size_t index) {
  check_index(index, sheets_.size(), "Sheet");
  if (sheets_[index]->visibility() != SheetVisibility::Visible)
    throw_invalid("The hidden sheet \"" + sheets_[index]->name() + "\" cannot be the active sheet");
  active_ = index;
}

void Workbook::set_date_system(DateSystem s) {
  if (s != date_system_) mark_dirty();
  date_system_ = s;
}

// --- names ------------------------------------------------------------------------------------

void Workbook::check_defined_name(std::string_view name) {
  std::string shown = "\"" + std::string(name) + "\"";
  if (name.empty()) throw_argument("A defined name cannot be empty");
  if (utf16_units(name) > kMaxDefinedNameUnits) throw_argument("The name " + shown + " is longer than 255 UTF-16 units");
  // Every byte of a character outside ASCII counts as a letter, so any such character in UTF-8 is
  // accepted without being decoded.
  auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) >= 0x80);
  };
  if (!letter(name[0]) && name[0] != '_' && name[0] != '\\')
    throw_argument("The name " + shown + " must start with a letter, '_' or '\\'");
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.' && c != '\\')
      throw_argument("The name " + shown + " holds '" + std::string(1, c) +
                     "': names hold letters, digits, '_', '.' and '\\'");
  std::string l = ascii_lower(name);
  CellPos p;
  bool r1c1 = false;
  {
    // Reads an optional "r" with digits, then an optional "c" with digits, and takes the name for
    // an R1C1 reference if nothing is left over. So "R", "c", "RC" and "r12c3" are refused, while
    // "rate" stops at the "a" and passes. An empty name, which would match, was refused above.
    size_t i = 0;
    if (i < l.size() && l[i] == 'r') {
      ++i;
      while (i < l.size() && l[i] >= '0' && l[i] <= '9') ++i;
    }
    if (i < l.size() && l[i] == 'c') {
      ++i;
      while (i < l.size() && l[i] >= '0' && l[i] <= '9') ++i;
    }
    r1c1 = i == l.size();
  }
  if (try_parse_cell_name(name, p) || r1c1) throw_argument("The name " + shown + " would read as a cell reference");
  if (l == "true" || l == "false") throw_argument("The name " + shown + " would read as a logical value");
}

// Turns a sheet position into the id that names store, so that a scope survives the moving of
// sheets. Any negative position means the workbook's scope, -1.
int Workbook::scope_id(int scope_sheet) const {
  if (scope_sheet < 0) return -1;
  check_index(size_t(scope_sheet), sheets_.size(), "Sheet");
  return sheets_[size_t(scope_sheet)]->id();
}

const DefinedName& Workbook::name(size_t index) const {
  if (index >= names_.size())
    throw_out_of_range("Name index " + std::to_string(index) + " is out of range: the workbook has " +
                       std::to_string(names_.size()) + " names");
  return names_[index];
}

formula::FormulaPtr Workbook::parse_name_formula(std::string_view text, int scope, Syntax syntax) const {
  // The formula is read as if it stood in cell A1 of the scope's sheet, or of the active sheet for
  // a name of the workbook. The references are then tied to explicit sheets, so a later change of
  // the active sheet does not alter what the name means.
  formula::Host host{scope >= 0 ? scope : sheets_[active_]->id(), {0, 0}};
  auto f = std::make_shared<formula::Formula>(formula::parse_formula(text, syntax, sheet_names(), host, true));
  formula::make_sheets_explicit(f->root);
  return f;
}

// A name has to be unique only within its scope, so "Rate" can exist for the workbook and again on
// a sheet. Parsing and the length check can throw and come before the push_back, so names_ is
// untouched when they do.
size_t Workbook::add_name(std::string_view name, std::string_view refers_to, int scope_sheet, Syntax syntax) {
  check_defined_name(name);
  int scope = scope_id(scope_sheet);
  if (find_name(name, scope_sheet) >= 0) {
    throw_invalid("The name \"" + std::string(name) + "\" already exists in " +
                  (scope < 0 ? std::string("the workbook") : "the sheet \"" + sheets_[size_t(scope_sheet)]->name() + "\""));
  }
  DefinedName d;
  d.name = std::string(name);
  d.scope_sheet_id = scope;
  d.refers_to = parse_name_formula(refers_to, scope, syntax);
  check_formula_units("the formula of the name \"" + d.name + "\"", refers_to);  // after the parse, whose errors say more
  names_.push_back(std::move(d));
  formulas_changed();
  return names_.size() - 1;
}

long Workbook::find_name(std::string_view name, int scope_sheet) const {
  return find_name_id(ascii_lower(name), scope_id(scope_sheet));
}

// Mixes the scope into the hash so that equal names of different scopes usually land apart. Equal
// hashes can still occur, so a hit counts only after the comparison in find_name_id.
uint64_t Workbook::name_hash(int scope_id, std::string_view lower_name) {
  return KeyedHash()(lower_name) ^ (uint64_t(uint32_t(scope_id)) * 0x9e3779b97f4a7c15ull);
}

// `lower_name` must already be lower case. indexed_names_ counts the names at the front of names_
// that the index holds, so appended names need no bookkeeping and are added here on the next
// lookup. If the list has become shorter than that count, the index is rebuilt from the start.
// Callers test the result for >= 0.
long Workbook::find_name_id(const std::string& lower_name, int scope_id) const {
  if (indexed_names_ > names_.size()) drop_name_index();
  for (; indexed_names_ < names_.size(); ++indexed_names_) {
    const DefinedName& n = names_[indexed_names_];
    name_index_.insert(name_hash(n.scope_sheet_id, ascii_lower(n.name)), indexed_names_);
  }
  return name_index_.find(name_hash(scope_id, lower_name), [&](size_t i) {
    const DefinedName& n = names_[i];
    return n.scope_sheet_id == scope_id && n.name.size() == lower_name.size() &&
           std::equal(n.name.begin(), n.name.end(), lower_name.begin(),
                      [](char a, char b) { return ascii_lower(a) == b; });
  });
}

void Workbook::remove_name(size_t index) {
  const DefinedName& d = name(index);
  // The index stores positions, and those of the names behind this one drop by one: removing 1 of
  // 0 to 3 turns 2 and 3 into 1 and 2. A name past indexed_names_ was never entered and needs no
  // such step. The hash has to be taken before the erase, as `d` refers into names_.
  if (index < indexed_names_) {
    name_index_.erase(name_hash(d.scope_sheet_id, ascii_lower(d.name)), index);
    name_index_.close_up(index);
    --indexed_names_;
  }
  names_.erase(names_.begin() + long(index));
  formulas_changed();
}

void Workbook::rename_name(size_t index, std::string_view new_name) {
  const DefinedName& d = name(index);
  check_defined_name(new_name);
  std::string old = ascii_lower(d.name), lower = ascii_lower(new_name);
  int scope = d.scope_sheet_id;
  // This lookup also brings the index up to date with all names, which the erase and insert at the
  // end rely on. Finding the name itself is no clash, so a change of case alone is allowed.
  long existing = find_name_id(lower, scope);
  if (existing >= 0 && size_t(existing) != index)
    throw_invalid("The name \"" + std::string(new_name) + "\" already exists");
  // Formulas that use the name keep using it under its new name.
  std::string replacement(new_name);
  rewrite_formulas([&](formula::Formula& f) {
    bool changed = false;
    // Walks the formula tree with its own stack instead of recursion, so a deeply nested formula
    // cannot exhaust the call stack. The pointers stay good because only the text of nodes is
    // changed, not their children.
    std::vector<formula::Node*> stack{&f.root};
    while (!stack.empty()) {
      formula::Node* n = stack.back();
      stack.pop_back();
      if (n->kind == formula::NodeKind::Name && ascii_lower(n->text) == old &&
          (n->name_sheet_id < 0 || n->name_sheet_id == scope)) {
        n->text = replacement;
        changed = true;
      }
      for (formula::Node& c : n->children) stack.push_back(&c);
    }
    return changed;
  });
  names_[index].name = replacement;
  name_index_.erase(name_hash(scope, old), index);
  name_index_.insert(name_hash(scope, lower), index);
  formulas_changed();
}

// The new formula is parsed and measured before it is stored, so the name keeps its old formula
// when either step throws.
void Workbook::set_refers_to(size_t index, std::string_view text, Syntax syntax) {
  const DefinedName& d = name(index);
  formula::FormulaPtr f = parse_name_formula(text, d.scope_sheet_id, syntax);
  check_formula_units("the formula of the name \"" + d.name + "\"", text);
  names_[index].refers_to = f;
  formulas_changed();
}

// Prints from the same place that parse_name_formula reads from, cell A1 of the scope's sheet or
// of the active sheet, so that relative references come out as they went in.
std::string Workbook::refers_to(size_t index, Syntax syntax, bool file_form) const {
  const DefinedName& d = name(index);
  formula::Host host{d.scope_sheet_id >= 0 ? d.scope_sheet_id : sheets_[active_]->id(), {0, 0}};
  return formula::print_formula(*d.refers_to, syntax, sheet_names(), host, file_form);
}

void Workbook::set_name_comment(size_t index, std::string comment) {
  check_units("the comment of the name \"" + name(index).name + "\"", comment, kMaxNameCommentUnits);
  names_[index].comment = std::move(comment);
}

void Workbook::set_name_visible(size_t index, bool visible) {
  name(index);
  names_[index].visible = visible;
}

// Gives pairs of sheet position and area, with relative references moved as if the name were used
// at `at`. `sheet`, when it is a valid position, replaces the sheet of references that name none
// explicitly. A formula such as (Sheet1!A1:B2,Sheet1!D4) gives two areas. Deleted references,
// spans of several sheets and any other kind of formula make the whole call fail.
bool Workbook::name_areas(size_t index, std::vector<std::pair<int, Area>>& out, CellPos at, int sheet) const {
  const DefinedName& d = name(index);
  out.clear();
  // One reference, or references joined by unions.
  std::function<bool(const formula::Node*)> add = [&](const formula::Node* n) {
    while (n->kind == formula::NodeKind::Paren) n = &n->children[0];
    if (n->kind == formula::NodeKind::Binary && n->op == formula::Op::Union)
      return add(&n->children[0]) && add(&n->children[1]);
    if (n->kind != formula::NodeKind::Ref || n->ref.deleted || n->ref.sheet_deleted || n->ref.last_sheet_id >= 0)
      return false;
    Worksheet* s = sheet >= 0 && !n->ref.explicit_sheet && size_t(sheet) < sheets_.size() ? sheets_[size_t(sheet)].get()
                                                                                          : sheet_by_id(n->ref.sheet_id);
    if (!s) return false;
    const Area a = formula::moved_area(n->ref, at.row, at.column);
    // Moving a relative reference can carry it over the edge of the sheet, which is refused here
    // rather than wrapped or clipped.
    if (a.first_row < 0 || a.first_column < 0 || a.last_row > kMaxRow || a.last_column > kMaxColumn) return false;
    out.emplace_back(s->index(), a);
    return true;
  };
  if (add(&d.refers_to->root)) return true;
  // A union can fail at its second part after the first was added, so the partial result is thrown
  // away.
  out.clear();
  return false;
}

// --- formulas everywhere ----------------------------------------------------------------------

void Workbook::rewrite_formulas(const std::function<bool(formula::Formula&)>& edit, const FormulaShift* shift,
                                bool other_sheets) {
  // With no shift, the formulas of all sheets and names are edited. With one, the cells of the
  // shifted sheet itself are skipped here and those of other sheets are done only if other_sheets
  // is set, while the items of the shifted sheet are done in any case.
  for (auto& s : sheets_)
    if (!shift || (other_sheets && s->id() != shift->sheet)) s->rewrite_cell_formulas(edit, shift);
  for (auto& s : sheets_)
    if (other_sheets || !shift || s->id() == shift->sheet) s->rewrite_item_formulas(edit);
  for (DefinedName& n : names_) {
    if (!n.refers_to) continue;
    // The formula is held by a shared pointer, so it is edited as a copy: other holders keep the
    // one they have. The copy is dropped when `edit` reports no change, so `edit` must return true
    // whenever it altered something.
    auto copy = std::make_shared<formula::Formula>(*n.refers_to);
    if (edit(*copy)) n.refers_to = std::move(copy);
  }
}

void Workbook::check_shifted_lengths(int sheet, const std::vector<SheetShift>& shifts, bool other_sheets,
                                     const std::function<bool(formula::Node&)>& then, const char* edit) const {
  for (const auto& s : sheets_)
    if (other_sheets || s->id() == sheet) s->check_shifted_lengths(sheet, shifts, s->id() == sheet, then, edit);
  for (const DefinedName& n : names_) {
    // A cheap upper bound on the printed length comes first, and only names that might pass the
    // limit are copied, shifted and printed.
    if (!n.refers_to || formula::printed_units_bound(*n.refers_to, 4 * kMaxSheetNameUnits) <= kMaxFormulaUnits) continue;
    formula::Formula f = *n.refers_to;
    bool changed = false;
    for (const SheetShift& sh : shifts)
      changed = formula::shift_references(f.root, sheet, sh.axis, sh.at, sh.count, sh.band) || changed;
    if (then) changed = then(f.root) || changed;
    if (!changed) continue;
    const std::string text = formula::print_formula(f, Syntax::A1, sheet_names(), {-1, CellPos{}});
    // size() counts bytes, which for UTF-8 is never fewer than the UTF-16 units, so a text that
    // passes here is short enough in units too.
    if (text.size() > kMaxFormulaUnits + 1) refuse_shifted_formula("the formula of the name " + n.name, text, edit);
  }
}

// --- calculation ------------------------------------------------------------------------------

void Workbook::set_clock(std::function<double()> clock) {
  clock_ = std::move(clock);
  mark_dirty(false);
}

// A clock given to set_clock replaces the system time and must return a serial number itself.
// Otherwise the local time is used, with the serial counted in the workbook's date system.
double Workbook::now_serial() const {
  if (clock_) return clock_();
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  // tm_sec can be 60 in a leap second; it is taken as 59 so that the parts form an ordinary time.
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return serial_from_parts(p, date_system_);
}

// --- styles ---------------------------------------------------------------------------------

// A named style whose format changes no longer holds what a file's apply flags said of it.
void Workbook::forget_style_applies(const std::string& lower_name, const Style* before, const Style& now) {
  if (before == nullptr || !before->same_format(now)) file_info_.style_applies.erase(lower_name);
}

// Keeps two things in step: entry 0 of the pool, which has no name and has "Normal" as its parent,
// and the named style "Normal" with the same format and no parent. The old format must be compared
// before normal_style_ is set, or it would be compared with itself.
void Workbook::set_default_style(const Style& s) {
  Style d = s;
  d.name.clear();
  d.parent_name = "Normal";
  forget_style_applies("normal", &normal_style_.get(), d);
  styles_.set_default(d);
  Style normal = d;
  normal.name = "Normal";
  normal.parent_name.clear();
  normal_style_.set(std::move(normal));
}

Style Workbook::create_style() const {
  Style s = styles_.get(0);
  s.name.clear();
  s.parent_name = "Normal";
  return s;
}

const Style& Workbook::named_style(size_t index) const {
  if (index >= named_style_count())
    throw_out_of_range("Named style index " + std::to_string(index) + " is out of range: the workbook has " +
                       std::to_string(named_style_count()) + " named styles");
  // Position 0 is "Normal", which is kept apart from the list, so position 3 is named_styles_[2].
  return index == 0 ? normal_style_.get() : *named_styles_[index - 1];
}

// A name that exists in any case is overwritten in place and keeps its old spelling. "Normal" goes
// to set_default_style, since it also decides the pool's default. Each style has its own
// allocation, so the reference returned survives growth of the list.
const Style& Workbook::add_named_style(const Style& s) {
  if (s.name.empty()) throw_argument("A named style needs a name");
  std::string l = ascii_lower(s.name);
  if (l == "normal") {
    set_default_style(s);
    return normal_style_.get();
  }
  for (auto& n : named_styles_)
    if (ascii_lower(n->name) == l) {
      forget_style_applies(l, n.get(), s);
      std::string name = n->name;
      *n = s;
      n->name = name;
      return *n;
    }
  forget_style_applies(l, nullptr, s);
  named_styles_.push_back(std::make_unique<Style>(s));
  named_styles_.back()->parent_name.clear();
  return *named_styles_.back();
}

void Workbook::update_named_style(const Style& s) {
  const Style* old = find_named_style(s.name);
  // A copy, because add_named_style overwrites the existing style in place and the old format is
  // needed to tell which cells still follow it.
  Style before = old != nullptr ? *old : Style();
  const Style& now = add_named_style(s);
  for (size_t i = 0; i < sheet_count(); ++i) {
    Worksheet& ws = sheet(i);
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> changes;
    ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
      const Style& shown = styles_.get(cell.style());
      // Only cells that have this parent and show exactly its old format move to the new one; a
      // cell with formatting of its own is left alone. If the style was bold and a cell under it
      // is bold and red, the cell stays as it is.
      if (shown.same_format(before) && shown.parent_name == now.name) {
        Style next = now;
        next.name.clear();
        next.parent_name = now.name;
        // The changes are gathered and applied after the walk, so that the cells are not altered
        // while they are being visited.
        changes.push_back({{r, c}, styles_.intern(next)});
      }
    });
    for (auto& change : changes) ws.set_style_id(change.first.first, change.first.second, change.second);
  }
}

const Style* Workbook::named_style_of_lower(const std::string& lower_name) const {
  if (ascii_lower(normal_style_.get().name) == lower_name) return &normal_style_.get();
  for (const auto& n : named_styles_)
    if (ascii_lower(n->name) == lower_name) return n.get();
  return nullptr;
}

// Not const, because asking for a built-in style that the workbook lacks adds it to the named
// styles.
const Style* Workbook::find_named_style(std::string_view name) {
  std::string l = ascii_lower(name);
  if (const Style* n = named_style_of_lower(l)) return n;
  BuiltinStyle b;
  if (find_builtin_style(name, b)) return &builtin_style(b);
  return nullptr;
}

const Style& Workbook::builtin_style(BuiltinStyle type) {
  std::string l = ascii_lower(builtin_style_name(type));
  if (const Style* n = named_style_of_lower(l)) return *n;
  named_styles_.push_back(std::make_unique<Style>(make_builtin_style(type, styles_.get(0))));
  return *named_styles_.back();
}

// Builds a new pool from the styles that cells, rows and columns use, rewrites their ids, and then
// drops the named styles that nothing is based on. Style ids held elsewhere are no longer valid
// afterwards.
void Workbook::remove_unused_styles() {
  std::vector<bool> used(styles_.size(), false);
  used[0] = true;
  for (const auto& s : sheets_) {
    s->cells_.each([&](CellPos, const Cell& c) { used[c.style()] = true; });
    for (const auto& [row, info] : s->rows_) used[info.style] = true;
    for (const auto& [first, run] : s->columns_) used[run.info.style] = true;
  }
  StylePool kept;
  kept.set_default(styles_.get(0));
  // Maps old ids to new ones. Id 0, the default, stays 0; an unused id also maps to 0, but nothing
  // refers to it. The map has to be applied to cells, rows and columns alike before the new pool
  // replaces the old, or they would show other styles.
  std::vector<uint32_t> ids(used.size(), 0);
  for (uint32_t id = 1; id < used.size(); ++id)
    if (used[id]) ids[id] = kept.intern(styles_.get(id));
  for (const auto& s : sheets_) {
    s->cells_.each([&](CellPos, Cell& c) { c.set_style(ids[c.style()]); });
    for (auto& [row, info] : s->rows_) info.style = ids[info.style];
    s->columns_.change_each([&](ColumnInfo& info) { info.style = ids[info.style]; });
  }
  styles_ = std::move(kept);
  std::vector<std::string> parents;
  for (uint32_t id = 0; id < styles_.size(); ++id) parents.push_back(ascii_lower(styles_.get(id).parent_name));
  // Runs from the back, so that an erase moves only entries already looked at. "Normal" is not in
  // this list and therefore stays.
  for (size_t i = named_styles_.size(); i-- > 0;)
    if (std::find(parents.begin(), parents.end(), ascii_lower(named_styles_[i]->name)) == parents.end())
      named_styles_.erase(named_styles_.begin() + long(i));
}

// Gives positions in names_, not the names, and changes nothing. The order is by lower-case name,
// then the workbook's own name, then those of sheets in sheet order: "Tax" on the second sheet has
// the key ("tax", 2) and follows the workbook's "tax" with ("tax", 0). A scope whose sheet is not
// found sorts after all sheets.
std::vector<size_t> Workbook::name_order() const {
  std::map<int, size_t> position;  // of each sheet id
  for (size_t i = 0; i < sheets_.size(); ++i) position[sheets_[i]->id()] = i;
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(names_.size());
  for (const DefinedName& d : names_) {
    auto it = position.find(d.scope_sheet_id);
    keys.emplace_back(ascii_lower(d.name), d.scope_sheet_id < 0 ? size_t(0) : (it == position.end() ? sheets_.size() : it->second) + 1);
  }
  std::vector<size_t> order(names_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

void Workbook::sort_names() {
  std::vector<DefinedName> sorted;
  sorted.reserve(names_.size());
  for (size_t i : name_order()) sorted.push_back(std::move(names_[i]));
  names_ = std::move(sorted);
  // The index maps hashes to positions, and sorting has changed those.
  drop_name_index();
  formulas_changed(false);
}

bool Workbook::name_is_referred(size_t index) const {
  const DefinedName& target = name(index);
  const std::string lower = ascii_lower(target.name);
  // Whether a formula written in a scope (a sheet id, -1 for the workbook's names) uses the name:
  // a name without a sheet is the scope's own name of that text when there is one, else the
  // workbook's.
  auto uses = [&](const formula::Node& root, int scope) {
    std::vector<const formula::Node*> stack{&root};
    while (!stack.empty()) {
      const formula::Node* n = stack.back();
      stack.pop_back();
      if (n->kind == formula::NodeKind::Name && ascii_lower(n->text) == lower) {
        int named = n->name_sheet_id >= 0 ? n->name_sheet_id : scope;
        // For example, "Rate" written on a sheet that has no "Rate" of its own means the
        // workbook's, so the scope falls back to -1 before it is compared with the target's.
        if (named >= 0 && find_name_id(lower, named) < 0) named = -1;
        if (named == target.scope_sheet_id) return true;
      }
      for (const formula::Node& c : n->children) stack.push_back(&c);
    }
    return false;
  };
  for (size_t i = 0; i < names_.size(); ++i)
    if (i != index && names_[i].refers_to && uses(names_[i].refers_to->root, names_[i].scope_sheet_id)) return true;
  for (const auto& s : sheets_) {
    bool found = false;
    s->cells_.each([&](CellPos, const Cell& c) {
      // The walk has no early exit, so `found` spares the remaining cells the search through their
      // formulas.
      if (!found && c.formula_ && uses(c.formula_->formula.root, s->id())) found = true;
    });
    if (found) return true;
  }
  return false;
}

// The palette is the part of the indexed colours that starts at 8, so palette position 0 is
// indexed colour 8.
uint32_t Workbook::palette_color(size_t index) const {
  check_index(index, kPaletteSize, "Palette");
  return indexed_color(index + 8);
}

void Workbook::set_palette_color(size_t index, uint32_t argb) {
  check_index(index, kPaletteSize, "Palette");
  // An empty palette_ stands for the standard colours. The first change fills in the whole list,
  // so that the other entries keep their standard values.
  if (palette_.empty())
    for (size_t i = 0; i < kIndexedColors; ++i) palette_.push_back(palette_argb(int(i)));
  palette_[index + 8] = argb | 0xFF000000u;
}

uint32_t Workbook::indexed_color(size_t index) const {
  check_index(index, kIndexedColors, "Indexed colours");
  return palette_.empty() ? palette_argb(int(index)) : palette_[index];
}

// An empty list goes back to the standard colours; any other must have exactly kIndexedColors
// entries. The top byte, alpha, is forced to FF, so 0x00112233 is stored as 0xFF112233.
void Workbook::set_indexed_colors(std::vector<uint32_t> argb) {
  if (!argb.empty() && argb.size() != kIndexedColors)
    throw_argument("An indexed list holds " + std::to_string(kIndexedColors) + " colours, not " + std::to_string(argb.size()));
  for (uint32_t& c : argb) c |= 0xFF000000u;
  palette_ = std::move(argb);
}

// The theme holds only the first kColors types; the rest are answered by theme_argb and cannot be
// set.
uint32_t Workbook::theme_color(ThemeColorType type) const {
  const size_t i = size_t(type);
  return i < Theme::kColors ? theme_.colors[i] : theme_argb(type);
}

void Workbook::set_theme_color(ThemeColorType type, uint32_t argb) {
  const size_t i = size_t(type);
  if (i >= Theme::kColors)
    throw_argument("A theme holds the colours of the types 0 to " + std::to_string(Theme::kColors - 1) + ", not " +
                   std::to_string(i));
  theme_.colors[i] = argb | 0xFF000000u;  // a theme's colours are opaque
}

uint32_t Workbook::shown_argb(const Color& c) const { return engine::shown_argb(c, theme_, palette_); }

// Adds the sheets, links, workbook names and named styles of `other` behind those already here.
// Where a defined name or named style exists in both, this workbook's stays; a sheet whose name is
// taken gets a new one, such as "Data (2)".
void Workbook::append_copy_of(const Workbook& other) {
  if (&other == this) throw_argument("A workbook cannot be combined with itself");
  // From ids in `other` to ids here, for sheets, links and the sheets of links in one map, since
  // references use the same kind of id for all of them. Ids missing from it are remapped to -1.
  std::map<int, int> ids;
  // The links come along under ids of this workbook, so that the copied references keep them.
  for (const auto& l : other.links_) {
    auto link = std::make_shared<ExternalLink>(*l);
    ids[l->id] = link->id = new_external_id();
    for (ExternalSheet& s : link->sheets) {
      const int was = s.id;
      ids[was] = s.id = new_external_id();
    }
    links_.push_back(std::move(link));
  }
  const auto link_id = [&](int id) {
    auto it = ids.find(id);
    return it == ids.end() ? -1 : it->second;
  };
  // Only the links just added, which are the last other.links_.size() entries. This comes after
  // the loop above so that the ids of all links are known.
  for (size_t i = links_.size() - other.links_.size(); i < links_.size(); ++i)
    for (ExternalName& n : links_[i]->names)
      if (n.parsed) {
        auto f = std::make_shared<formula::Formula>(*n.parsed);
        formula::remap_sheets(f->root, link_id);
        n.parsed = std::move(f);
      }
  external_ids_made_ = false;
  std::vector<std::pair<Worksheet*, const Worksheet*>> copies;
  // All sheets are inserted before any is filled, so that a formula on the first sheet that refers
  // to the third finds the new id in `ids`.
  for (const auto& s : other.sheets_) {
    Worksheet& copy = insert_sheet(sheets_.size(), find_sheet(s->name()) ? copy_name(s->name()) : s->name());
    ids[s->id()] = copy.id();
    copies.emplace_back(&copy, s.get());
  }
  for (auto& [copy, source] : copies) {
    copy->copy_from(*source, &ids);
    if (source->visibility() != SheetVisibility::Visible) copy->set_visibility(source->visibility());
  }
  for (const DefinedName& n : other.names_) {
    // Names scoped to a sheet are not handled by this loop, only those of the workbook.
    if (n.scope_sheet_id >= 0 || find_name_id(ascii_lower(n.name), -1) >= 0) continue;
    DefinedName d = n;
    if (n.refers_to) {
      auto f = std::make_shared<formula::Formula>(*n.refers_to);
      formula::remap_sheets(f->root, [&](int id) {
        auto it = ids.find(id);
        return it == ids.end() ? -1 : it->second;
      });
      d.refers_to = std::move(f);
    }
    names_.push_back(std::move(d));
  }
  for (const auto& n : other.named_styles_)
    if (!named_style_of_lower(ascii_lower(n->name))) add_named_style(*n);
  formulas_changed();
}

// The copy is built in a separate workbook and moved over at the end, so an exception on the way
// leaves this one as it was.
void Workbook::copy_of(const Workbook& other) {
  if (&other == this) return;
  Workbook fresh;
  // The sheet every new workbook starts with must go first; otherwise a sheet "Sheet1" of `other`
  // would arrive as "Sheet1 (2)". The name index is marked as not made because it may still point
  // at the dropped sheet.
  for (auto& s : fresh.sheets_) s->workbook_ = nullptr;
  fresh.sheets_.clear();
  fresh.sheet_index_made_ = false;
  fresh.append_copy_of(other);
  // Set after the sheets are in place. They were appended in the order of `other`, so the same
  // position is the same sheet.
  fresh.active_ = other.active_;
  fresh.date_system_ = other.date_system_;
  fresh.protection_ = other.protection_;
  fresh.file_sharing_ = other.file_sharing_;
  fresh.calc_settings_ = other.calc_settings_;
  fresh.view_ = other.view_;
  fresh.options_ = other.options_;
  fresh.properties_ = other.properties_;
  fresh.file_info_ = other.file_info_;
  fresh.decimal_separator_ = other.decimal_separator_;
  fresh.group_separator_ = other.group_separator_;
  fresh.date_order_ = other.date_order_;
  fresh.memory_setting_ = other.memory_setting_;
  fresh.palette_ = other.palette_;
  fresh.theme_ = other.theme_;
  fresh.set_default_style(other.default_style());
  take_content(fresh);
  formulas_changed();
}

// Moves everything over and leaves `other` without sheets, fit for little more than destruction. A
// new content member has to be added here and in copy_of, or it is lost when a workbook is copied.
// The clock is not taken, so this workbook keeps its own.
void Workbook::take_content(Workbook& other) {
  if (&other == this) return;
  // Sheets of the old content that a caller still holds are cut loose, so they do not point at a
  // workbook they are no longer in.
  for (auto& s : sheets_) s->workbook_ = nullptr;
  sheets_ = std::move(other.sheets_);
  for (auto& s : sheets_) s->workbook_ = this;
  // The destructor clears the back pointer of every sheet in its list, so none of the moved sheets
  // may remain in the one of `other`.
  other.sheets_.clear();
  sheet_index_made_ = other.sheet_index_made_ = false;
  names_ = std::move(other.names_);
  links_ = std::move(other.links_);
  // The counters travel with the content, here and for sheet and tab ids below, so that new ids do
  // not repeat ones the moved sheets and links already have.
  next_external_id_ = other.next_external_id_;
  external_ids_made_ = false;
  drop_name_index();
  other.drop_name_index();
  active_ = other.active_;
  next_id_ = other.next_id_;
  next_tab_id_ = other.next_tab_id_;
  date_system_ = other.date_system_;
  protection_ = std::move(other.protection_);
  file_sharing_ = std::move(other.file_sharing_);
  calc_settings_ = std::move(other.calc_settings_);
  view_ = other.view_;
  options_ = std::move(other.options_);
  properties_ = std::move(other.properties_);
  file_info_ = std::move(other.file_info_);
  palette_ = std::move(other.palette_);
  theme_ = std::move(other.theme_);
  decimal_separator_ = other.decimal_separator_;
  group_separator_ = other.group_separator_;
  date_order_ = other.date_order_;
  memory_setting_ = other.memory_setting_;
  dirty_ = other.dirty_;
  all_changed_ = other.all_changed_;
  changed_ = std::move(other.changed_);
  uncalculated_ = std::move(other.uncalculated_);
  file_results_ = other.file_results_;
  // Both belong to the content just replaced and are not taken from `other`, so they have to be
  // made anew.
  plan_.reset();
  lookups_.reset();
  auto_calculate_ = other.auto_calculate_;
  circular_ = std::move(other.circular_);
  styles_ = std::move(other.styles_);
  normal_style_ = std::move(other.normal_style_);
  named_styles_ = std::move(other.named_styles_);
}

}  // namespace engine
