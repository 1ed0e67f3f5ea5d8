// A sheet made a copy of another.
#include <map>

#include "engine/ascii.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/references.h"
#include "engine/workbook.h"

namespace engine {

// Turns this sheet into a copy of another, from the same workbook or a different one, and does
// nothing when given itself. The source's workbook is calculated first, as cell values are copied
// along with formulas. Cells, their formula trees and the sheet-scoped names are built in locals
// with sheet ids and styles translated; then the cells are swapped in and the settings
// overwritten.
void Worksheet::copy_from(const Worksheet& source, const std::map<int, int>* sheet_ids) {
  Workbook& w = wb();
  Workbook& src_wb = source.wb();
  if (&source == this) return;
  src_wb.ensure_calculated();
  // The copy's formulas make this workbook's order of calculation again (changed() below): the
  // plan goes before the copied cells take their room.
  if (&src_wb == &w) w.plan_.reset();
  const int from = source.id_, to = id_;
  // The source's own id is tested first, so a formula about its own sheet speaks of the copy even
  // within one workbook: copying sheet 3 to sheet 7 turns 3 into 7 and leaves 5 alone. Between
  // workbooks sheet_ids goes before a match by name, and a sheet found neither way becomes -1.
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
    // make is given only the formula and its origin, so the array's area is carried over apart.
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
    // Style 0 keeps its number in any workbook and is never interned.
    if (&src_wb == &w || id == 0) return id;
    auto it = style_ids.find(id);
    if (it != style_ids.end()) return it->second;
    uint32_t n = w.styles().intern(src_wb.styles().get(id));
    style_ids.emplace(id, n);
    return n;
  };
  // Filled apart from cells_, so an exception while copying leaves this sheet's own cells in
  // place.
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
  // Names are gathered here and added at the end: within one workbook this loop walks the same
  // list that they join.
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
  // The index still holds positions in the replaced list. comment_index notices by itself only a
  // list that became shorter than the indexed count.
  drop_comment_index();
  text_runs_ = source.text_runs_;
  rules_ = source.rules_.copy();
  // Whether the sheet is selected stays its own; the rest of the view is the source's.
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
  protected_ranges_.clear();
  // Each range becomes an object of its own; with shared pointers, changing a range on one sheet
  // would change it on the other.
  for (const auto& r : source.protected_ranges_) protected_ranges_.push_back(std::make_shared<ProtectedRange>(*r));
  summary_row_below_ = source.summary_row_below_;
  summary_column_right_ = source.summary_column_right_;
  for (DefinedName& d : names) w.names_.push_back(std::move(d));
  used_valid_ = false;
  changed(false);
}

}  // namespace engine
