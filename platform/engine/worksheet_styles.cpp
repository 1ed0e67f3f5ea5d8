// The styles of a sheet's cells, rows and columns: set, applied by flags, and borders around areas.
#include <map>

#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

// A stored cell answers with its own style, even when that is 0; a position with no stored cell
// answers with what it inherits. The two cases can give the same id, so callers can't tell from
// the result whether a cell exists.
uint32_t Worksheet::style_id(int32_t row, int32_t column) const {
  check_cell(row, column);
  const Cell* c = find_cell(row, column);
  return c ? c->style() : inherited_style(row, column);
}

const Style& Worksheet::style(int32_t row, int32_t column) const { return wb().styles().get(style_id(row, column)); }

// Keeps the store sparse: an empty cell without a formula stays stored only while its style
// differs from the one it would inherit. With an inherited style 5, giving an empty cell 7 stores
// it, and giving it 5 again erases it, yet style_id still answers 5.
void Worksheet::set_style_id(int32_t row, int32_t column, uint32_t id) {
  check_cell(row, column);
  Workbook& w = wb();
  // The result is dropped on purpose: the lookup comes before any change, so an id it throws on
  // leaves the cells untouched.
  w.styles().get(id);
  const CellPos p{row, column};
  Cell* c = cells_.find(p);
  if (!c) {
    if (id == inherited_style(row, column)) return;
    new_cell(p).set_style(id);
    return;
  }
  c->set_style(id);
  // Compared with the inherited style, not with 0: an empty cell set to 0 under a styled column
  // must stay, or it would take the column's style again. The erase comes last because c points at
  // the erased cell.
  if (c->value.is_empty() && !c->has_formula() && id == inherited_style(row, column)) cells_.erase(p);
}

void Worksheet::set_style(int32_t row, int32_t column, const Style& s) {
  // set_style_id checks the position again, but checking here first keeps a refused call from
  // interning a style.
  check_cell(row, column);
  set_style_id(row, column, wb().styles().intern(s));
}

void Worksheet::restyle(int32_t row, int32_t column, const std::function<void(Style&)>& edit) {
  StylePool& pool = wb().styles();
  // Edited as a copy, because cells of the same id share the pooled style and an edit in place
  // would restyle them all. The result then goes back through intern for its own id.
  Style s = pool.get(style_id(row, column));
  edit(s);
  set_style_id(row, column, pool.intern(s));
}

void Worksheet::check_style_area(const Area& area) const {
  check_area(area);
  // Areas spanning all rows or all columns escape the limit, since apply_style handles them line
  // by line. For others, 1024 rows by 1024 columns is exactly 1048576 cells and passes, while one
  // more row is refused.
  const bool lines = (area.first_row == 0 && area.last_row == kMaxRow) || (area.first_column == 0 && area.last_column == kMaxColumn);
  if (!lines && area.cell_count() > kMaxFormulaArea)
    throw_out_of_range("A style is applied to at most 1048576 cells at once (" + area_name(area) +
                       " has more); style whole rows or columns instead");
}

void Worksheet::apply_style(const Area& area, const Style& s, const StyleFlags& flags) {
  check_area(area);
  StylePool& pool = wb().styles();
  // With no flag set nothing happens, not even the size check, but a bad area has already been
  // refused.
  if (!flags.any()) return;
  check_style_area(area);
  // A style of a name no named style of the workbook has becomes that named style, which the cells
  // are then based on (as a file keeps them).
  if (flags.all && !s.name.empty() && wb().find_named_style(s.name) == nullptr) wb().add_named_style(s);
  // Whole columns or rows take a column (row) style, which also changes the cells they hold.
  if (area.first_row == 0 && area.last_row == kMaxRow) {
    // This test comes before the one for rows, so an area covering the whole sheet is stored as
    // column styles.
    for (int32_t c = area.first_column; c <= area.last_column; ++c) apply_column_style(c, s, flags);
    return;
  }
  if (area.first_column == 0 && area.last_column == kMaxColumn) {
    for (int32_t r = area.first_row; r <= area.last_row; ++r) apply_row_style(r, s, flags);
    return;
  }
  // Each distinct style of the area is changed once.
  std::map<uint32_t, uint32_t> done;
  // Maps a style id from before the change to the id after it. In an area of 1000 cells with two
  // distinct styles, the flags are applied and the result interned twice, not 1000 times.
  auto changed_id = [&](uint32_t id) {
    auto it = done.find(id);
    if (it != done.end()) return it->second;
    Style t = pool.get(id);
    apply_style_flags(t, s, flags);
    uint32_t n = pool.intern(t);
    done.emplace(id, n);
    return n;
  };
  // Reading and writing can alternate here: set_style_id touches only the one cell, so no later
  // cell's inherited style shifts during the loop.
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

// Changes only the row's own record; cells stored in the row keep their ids. apply_row_style is
// the one that changes both.
void Worksheet::set_row_style_id(int32_t row, uint32_t id) {
  check_row(row);
  wb().styles().get(id);
  rows_[row].style = id;
  // A new id withdraws the mark set by state_row_default_style, so that method has to be called
  // after this one. It sets the mark only while the row's style is 0.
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
  // The new ids are collected first and written after the walk, so no cell is changed while
  // for_each_cell is still going through them. Each is built from the cell's own style, so what
  // the flags leave out stays as that cell had it.
  std::vector<std::pair<int32_t, uint32_t>> cells;
  for_each_cell(Area{row, 0, row, kMaxColumn}, [&](int32_t, int32_t c, const Cell& cell) {
    Style cs = pool.get(cell.style());
    apply_style_flags(cs, s, flags);
    cells.emplace_back(c, pool.intern(cs));
  });
  set_row_style_id(row, pool.intern(t));
  // Written directly and not through set_style_id, which would erase an empty cell whose style now
  // equals the inherited one.
  for (auto& [c, id] : cells) cell_for_write(row, c).set_style(id);
}

// Works as apply_row_style does, down the column: new ids are gathered, the column's style is set,
// and then the stored cells are written.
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
  // Checked up front because the switch's default case would accept any other value and use it to
  // index the borders.
  if (size_t(edge) > size_t(BorderSide::Vertical)) throw_out_of_range("A border side must be between 0 and 7");
  // Counts the whole area even for an edge that touches one row or column, and unlike
  // check_style_area makes no exception for whole rows or columns.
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
  // An inner line is set on both cells that share it. For rows 2 to 4, row 2 gets a bottom, row 3
  // a top and a bottom, row 4 a top; the outer edges stay as they were, and a single row gets
  // nothing.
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
  // The sides not named above belong to a cell by itself, so every cell of the area gets them.
  default:
    for (int32_t r = area.first_row; r <= area.last_row; ++r)
      for (int32_t c = area.first_column; c <= area.last_column; ++c) put(r, c, edge);
  }
}

}  // namespace engine
