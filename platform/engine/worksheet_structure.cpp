// A sheet's structure: rows, columns and bands of cells inserted and deleted (the shift of
// sheet_shift.h), checked whole before the first change, with what follows the cells.
#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "engine/formula/references.h"
#include "engine/validation.h"
#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

using formula::Axis;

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

}  // namespace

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
  w.take_moved_formula_cells();  // before the shift moves more: the plan's items as they stand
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
  w.lines_shifted(*this, shift, other_sheets);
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

}  // namespace engine
