// Cells moved to another place of their sheet, with what they carry, every reference to them
// following: checked whole before the first change.
#include <algorithm>
#include <functional>
#include <optional>

#include "engine/text_limits.h"
#include "engine/validation.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// The most places of an area whose rows' or columns' styles a move gives one by one (as clear_formats).
constexpr int64_t kMaxLineStyledCells = 1 << 20;

Area moved_by(const Area& a, int32_t dr, int32_t dc) {
  return {a.first_row + dr, a.first_column + dc, a.last_row + dr, a.last_column + dc};
}

// What a move does to the rules of one kind: a rule keeps what lies outside both places, and takes
// the cells it covers to their new place (after its other areas). Its formula stays the formula of
// each cell it covers, moved there from its first cell, as a copy moves a rule's: re-anchored to its
// new first cell. `as_read`: a formula as it will read when the edits are applied (none: as now).
template <typename Rule>
RuleEdits<Rule> moved_rules_of(const Worksheet& sheet, const std::vector<std::shared_ptr<Rule>>& rules, const Area& from,
                               const Area& to, int32_t dr, int32_t dc, const FormulaAsRead& as_read = nullptr) {
  RuleEdits<Rule> edits;
  for (const auto& rule : rules) {
    std::vector<Area> kept, taken;
    for (const Area& a : rule->areas) {
      std::vector<Area> outside, beside;
      area_without(a, from, outside);
      for (const Area& o : outside) area_without(o, to, beside);
      kept.insert(kept.end(), beside.begin(), beside.end());
      if (a.intersects(from))
        taken.push_back(moved_by({std::max(a.first_row, from.first_row), std::max(a.first_column, from.first_column),
                                  std::min(a.last_row, from.last_row), std::min(a.last_column, from.last_column)},
                                 dr, dc));
    }
    if (taken.empty() && kept == rule->areas) continue;
    kept.insert(kept.end(), taken.begin(), taken.end());
    edits.change(sheet, rule, std::move(kept), as_read);
  }
  return edits;
}

}  // namespace

void Worksheet::move_cells(const Area& from, int32_t row, int32_t column) {
  check_attached();
  make_area(from.first_row, from.first_column, from.last_row, from.last_column);
  const Area to = make_area(row, column, int64_t(row) + from.row_count() - 1, int64_t(column) + from.column_count() - 1);
  if (to == from) return;
  const int id = id_;
  const int32_t dr = to.first_row - from.first_row, dc = to.first_column - from.first_column;

  // --- checks, and everything the move writes, read before the first change ---
  // An array formula moves whole; one that either place cuts refuses the move.
  auto whole_arrays = [&](const Area& place, const Area& also) {
    cells_.each(place, [&](CellPos p, const Cell& c) {
      if (!c.in_array()) return;
      const Area& a = c.array_area();
      if (!place.contains(a) && !also.contains(a))
        throw_invalid("Cannot move the cells: the array formula in " + area_name(a) + " lies partly in " +
                      (&place == &from ? "them" : "their new place") + " (cell " + cell_name(p.row, p.column) + ")");
    });
  };
  whole_arrays(from, from);
  whole_arrays(to, from);
  for (const Area& m : merges_) {
    if (from.contains(m) || to.contains(m)) continue;
    if (m.intersects(from) || m.intersects(to))
      throw_invalid("The merged area " + area_name(m) + " lies partly in the cells to move or in their new place; unmerge it first");
  }
  // The formulas as their references follow (those of the moved cells too: A1 references read
  // alike wherever the formula stands).
  auto follow = [&](formula::Node& root) { return formula::move_references(root, id, from, dr, dc); };
  wb().check_shifted_lengths(id, {}, true, follow, "move");
  const std::function<void()> move_rules = moved_rules(from, to, nullptr);
  // The styles that the source's places without a cell of their own show, from their rows or
  // columns: their new places show them too (as clear_formats, within its bound).
  std::vector<std::pair<CellPos, uint32_t>> line_styles;
  if (lines_styled(from) && from.cell_count() <= kMaxLineStyledCells)
    for (int32_t r = from.first_row; r <= from.last_row; ++r)
      for (int32_t c = from.first_column; c <= from.last_column; ++c)
        if (!cells_.find({r, c}))
          if (const uint32_t s = line_style(r, c)) line_styles.push_back({{r + dr, c + dc}, s});

  // --- the changes ---
  move_cut_cells(from, to, [&] {
    for (auto [at, s] : line_styles) set_style_id(at.row, at.column, s);
    move_rules();
  });
}

std::function<void()> Worksheet::moved_rules(const Area& from, const Area& to, const SheetShift* after) {
  const int id = id_;
  const int32_t dr = to.first_row - from.first_row, dc = to.first_column - from.first_column;
  const formula::SheetNames& names = wb().sheet_names();
  const formula::Host host{id, {0, 0}};
  // The rules as the shift leaves them, on a copy: their areas and first cells as insert_or_delete
  // moves them, their formulas as it rewrites them.
  SheetRules shifted;
  std::function<std::string(const std::string&)> as_read;
  if (after) {
    shifted = rules_.copy();
    follow_rules(shifted, *after);
    as_read = [&](const std::string& text) {
      if (text.empty()) return text;
      formula::Formula f;
      try {
        f = formula::parse_formula(text, Syntax::A1, names, host);
      } catch (const EngineError&) {
        return text;
      }
      if (!formula::shift_references(f.root, id, after->axis, after->at, after->count, after->band)) return text;
      return formula::print_node(f.root, Syntax::A1, names, host, text.find("_xlfn.") != std::string::npos);
    };
  }
  const SheetRules& planned = after ? shifted : rules_;
  RuleEdits<DataValidation> validations = moved_rules_of(*this, planned.validations, from, to, dr, dc, as_read);
  RuleEdits<ConditionalFormat> formats = moved_rules_of(*this, planned.conditional_formats, from, to, dr, dc, as_read);
  // The formulas as they read once every reference to the moved cells has followed them.
  auto check_rule = [&](const std::string& text, const char* rule) {
    if (text.size() <= (kMaxFormulaUnits - 16) / 4) return;
    formula::Formula f;
    try {
      f = formula::parse_formula(text, Syntax::A1, names, host);
    } catch (const EngineError&) {
      return;  // kept as text
    }
    formula::move_references(f.root, id, from, dr, dc);
    refuse_shifted_formula(std::string("the formula of a ") + rule + " of sheet '" + name_ + "'",
                           formula::print_node(f.root, Syntax::A1, names, host), after ? "shift" : "move");
  };
  for (const auto& [text, moved] : validations.formulas.texts) check_rule(moved, "validation");
  for (const auto& [text, moved] : formats.formulas.texts) check_rule(moved, "conditional format");
  if (!after)
    return [this, validations, formats]() mutable {
      validations.apply(rules_.validations);
      formats.apply(rules_.conditional_formats);
    };
  // Planned again on the rules themselves once the shift has moved them, as on the copies.
  return [this, from, to, dr, dc] {
    moved_rules_of(*this, rules_.validations, from, to, dr, dc).apply(rules_.validations);
    moved_rules_of(*this, rules_.conditional_formats, from, to, dr, dc).apply(rules_.conditional_formats);
  };
}

void Worksheet::move_cut_cells(const Area& from, const Area& to, const std::function<void()>& then) {
  const int32_t dr = to.first_row - from.first_row, dc = to.first_column - from.first_column;
  struct Moved {
    CellPos at;
    CellValue value;
    uint32_t style;
    std::optional<formula::Formula> formula;
    Area array;  // of an array formula's cells, moved
    bool in_array = false, member = false;
  };
  std::vector<Moved> cells;
  cells_.each(from, [&](CellPos p, const Cell& c) {
    cells.push_back({{p.row + dr, p.column + dc}, c.value, c.style(), std::nullopt, moved_by(c.array_area(), dr, dc), c.in_array(), c.kind() == FormulaKind::ArrayMember});
    if (c.has_formula() && !cells.back().member) {
      formula::Formula scratch;
      cells.back().formula = c.formula_at(p, scratch);
    }
  });
  std::vector<std::pair<std::pair<int32_t, int32_t>, std::vector<TextRun>>> runs;
  for (auto it = text_runs_.begin(); it != text_runs_.end();) {
    const auto [r, c] = it->first;
    if (from.contains(r, c)) runs.push_back({{r + dr, c + dc}, std::move(it->second)});
    it = from.contains(r, c) || to.contains(r, c) ? text_runs_.erase(it) : std::next(it);
  }
  std::vector<Area> held;
  for (const Area& m : merges_)
    if (from.contains(m)) held.push_back(m);
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [&](const Area& m) { return from.contains(m) || to.contains(m); }),
                merges_.end());
  clear(from);
  clear(to);
  for (Moved& m : cells) {
    if (m.member) continue;
    if (m.formula && m.in_array) {
      // The array's cells all hold its one formula, with the results they had.
      Cell keep;
      keep.hold(CellFormula::make(std::move(*m.formula), m.at), FormulaKind::ArrayAnchor);
      keep.formula_->array_area = m.array;
      Cell& cell = slot_for_write(m.at);
      give_formula(m.at, cell, keep.formula_, FormulaKind::ArrayAnchor);
      cell.value = std::move(m.value);
      note_used(m.array);
    } else if (m.formula) {
      put_formula(m.at, slot_for_write(m.at), std::move(*m.formula), FormulaKind::Normal);
      note_used(Area::cell(m.at.row, m.at.column));
    } else {
      set_value(m.at.row, m.at.column, std::move(m.value));
    }
    set_style_id(m.at.row, m.at.column, m.style);
  }
  // Then the members, which hold the formula of their array's first cell, moved before them.
  for (Moved& m : cells) {
    if (!m.member) continue;
    CellFormula* array = cells_.find({m.array.first_row, m.array.first_column})->formula_;
    Cell& cell = slot_for_write(m.at);
    give_formula(m.at, cell, array, FormulaKind::ArrayMember);
    cell.value = std::move(m.value);
    cell.set_style(m.style);
  }
  for (auto& [at, r] : runs) text_runs_[at] = std::move(r);
  for (const Area& m : held) merges_.push_back(moved_by(m, dr, dc));
  // Comments: those of the new place go, the cut cells' follow them.
  comments_.erase(std::remove_if(comments_.begin(), comments_.end(), [&](const Comment& c) { return to.contains(c.cell.row, c.cell.column) && !from.contains(c.cell.row, c.cell.column); }),
                  comments_.end());
  for (Comment& c : comments_)
    if (from.contains(c.cell.row, c.cell.column)) c.cell = {c.cell.row + dr, c.cell.column + dc};
  drop_comment_index();
  links_.erase(std::remove_if(links_.begin(), links_.end(), [&](const Hyperlink& l) { return to.contains(l.area) && !from.contains(l.area); }),
               links_.end());
  for (Hyperlink& l : links_)
    if (from.contains(l.area)) l.area = moved_by(l.area, dr, dc);
  // The watches of the cut cells, and the print ranges within them, follow them.
  cell_watches_.follow_move(from, dr, dc);
  for (std::string* text : {&page_setup_.print_area, &page_setup_.print_title_rows, &page_setup_.print_title_columns})
    if (!text->empty())
      *text = moved_areas(*text, [&](Area& a) {
        if (from.contains(a)) a = moved_by(a, dr, dc);
        return true;
      });
  if (then) then();
  // Every reference to the cut cells follows them.
  const int id = id_;
  wb().rewrite_formulas([&](formula::Formula& f) { return formula::move_references(f.root, id, from, dr, dc); });
  changed();
}

}  // namespace engine
