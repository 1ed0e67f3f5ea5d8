// The formulas of a sheet's cells and items (rules, names' areas, ...) rewritten by an edit, and
// the lengths they would reach checked before it.
#include <algorithm>

#include "engine/formula/references.h"
#include "engine/text_limits.h"
#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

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
    // A place that now holds a '#' ("#REF!A1", "Sheet1!#REF!") keeps one before it: without it the
    // address reads as a file's up to the '#'.
    l.address.replace(from, std::string::npos, from == 0 && place.find('#') != std::string::npos ? "#" + place : place);
  }
}

}  // namespace engine
