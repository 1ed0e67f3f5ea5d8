// A sheet itself: its making, its name, place, visibility and identities in the workbook, and the
// notes it gives the workbook of its changes.
#include <algorithm>
#include <functional>

#include "engine/ascii.h"
#include "engine/workbook.h"

namespace engine {

// Keeps a sheet's identity within its workbook and reports its changes there. Setters reach the
// workbook through wb() or check_attached(), so a removed sheet throws, and each checks its
// argument before it assigns. Several also touch state shared with the other sheets: the sheet
// list, the active index, the next tab id and the index of names. The last functions pass edits on
// to calculation and maintain the cached used area.
Worksheet::Worksheet(MadeByWorkbook, Workbook* wb, int id, std::string name) : workbook_(wb), id_(id), name_(std::move(name)) {}

void Worksheet::throw_detached() const {
  throw_invalid("The worksheet \"" + name_ + "\" has been removed from its workbook");
}

Workbook& Worksheet::workbook() const { return wb(); }

void Worksheet::set_code_name(std::string name) {
  // An empty name is stored as nullopt here, while set_code_name_given can keep an empty name as
  // one that was given.
  set_code_name_given(name.empty() ? std::nullopt : std::optional<std::string>(std::move(name)));
}

void Worksheet::set_code_name_given(std::optional<std::string> name) {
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
  // Empty bytes skip the check, which is how a background is removed.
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
  // Keeps the next id above this one: with 5 next, setting 7 makes it 8, and setting 3 leaves 5.
  // INT32_MAX is kept as it is, since adding one would overflow.
  if (id >= w.next_tab_id_) w.next_tab_id_ = id == INT32_MAX ? id : id + 1;
}

void Worksheet::set_unique_id(std::string_view id) {
  check_attached();
  if (id.empty()) {
    unique_id_.clear();
    return;
  }
  std::string_view digits = id;
  // Braces come off only as a pair; a lone one leaves the wrong length and is refused below.
  if (digits.size() == 38 && digits.front() == '{' && digits.back() == '}') digits = digits.substr(1, 36);
  bool ok = digits.size() == 36;
  std::string out = "{";
  for (size_t i = 0; ok && i < digits.size(); ++i) {
    const char c = digits[i];
    // The dashes of the 8-4-4-4-12 grouping stand at these places.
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

int Worksheet::index() const {
  Workbook& w = wb();
  // The hint is checked against the sheet itself, so one gone stale after a move costs a scan, not
  // a wrong answer.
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
    // Names are still looked up as the workbook knows them, so the old name resolves while texts
    // are read; only printing uses the new one.
    int sheet_id(std::string_view n) const override { return names.sheet_id(n); }
    std::string sheet_name(int sheet) const override { return sheet == id ? name : names.sheet_name(sheet); }
  } renamed(w.sheet_names(), id_, name);
  // So do a reference whose cells were deleted ("Sheet1!#REF!") and a name of the sheet ("Sheet1!Name").
  const std::function<bool(const formula::Node&)> names_node = [&](const formula::Node& n) {
    const formula::Ref& r = n.ref;
    // A reference without an explicit sheet prints no name, so it needs no rewriting. The second
    // test catches the sheet as the end of a range of sheets.
    if (n.kind == formula::NodeKind::Ref && !r.sheet_deleted &&
        ((r.explicit_sheet && r.sheet_id == id_) || r.last_sheet_id == id_))
      return true;
    if (n.kind == formula::NodeKind::Name && n.name_sheet_id == id_) return true;
    return std::any_of(n.children.begin(), n.children.end(), names_node);
  };
  // The tree itself is not edited: returning true is enough to have the text printed again with
  // the new name.
  const auto names_this = [&](formula::Formula& f) { return names_node(f.root); };
  // Runs before name_ changes, because the texts still hold the old name.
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
    // Only hiding a visible sheet lowers the count, so going from Hidden to VeryHidden passes even
    // with one visible sheet left.
    if (visibility_ == SheetVisibility::Visible && visible <= 1)
      throw_invalid("Cannot hide \"" + name_ + "\": a workbook keeps at least one visible worksheet");
  }
  // Set before the search below, so that this sheet cannot be picked as the next visible one.
  visibility_ = v;
  if (v != SheetVisibility::Visible && w.sheets_[w.active_].get() == this) {
    // The active sheet moves to the next visible one.
    const size_t n = w.sheets_.size();
    // With sheet 2 of 0..2 active, tries 0, then 1.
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
  // With nothing used yet, used_ holds no meaningful bounds, so the area replaces it instead of
  // widening it.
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
  // Only cells on an edge can shrink the area. With rows 0..9 and columns 0..4 used, emptying row
  // 5, columns 1..2 changes nothing, while emptying a cell of row 9 drops the cache, as other
  // cells may still hold that edge.
  if (a.first_row <= used_.first_row || a.last_row >= used_.last_row || a.first_column <= used_.first_column ||
      a.last_column >= used_.last_column)
    used_valid_ = false;
}

void Worksheet::calculate() { wb().calculate(); }

}  // namespace engine
