// Checks and tidying that several of the worksheet_*.cpp files share, and the formula cells of a
// sheet met in order for an edit; not part of the engine's interface.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/formula/references.h"
#include "engine/workbook.h"

namespace engine {

inline void check_area(const Area& a) { make_area(a.first_row, a.first_column, a.last_row, a.last_column); }

constexpr int64_t kMaxFormulaArea = 1 << 20;

inline void check_span(int64_t first, int64_t count, bool rows) {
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
inline bool is_default(const Info& i) {
  return i.hidden == false && i.outline_level == 0 && !i.collapsed && i.style == 0 && [&] {
    if constexpr (std::is_same_v<Info, RowInfo>)
      return i.height < 0 && !i.default_style_stated;
    else
      return i.width < 0;
  }();
}

template <class Map>
inline void tidy(Map& m, int32_t key) {
  auto it = m.find(key);
  if (it != m.end() && is_default(it->second)) m.erase(it);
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

}  // namespace engine
