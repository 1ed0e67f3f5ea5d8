// A sheet's view: panes, frozen or split, the selection of each pane, zoom and the rest of the
// window's settings.
#include "engine/workbook.h"

namespace engine {

bool SheetView::operator==(const SheetView& o) const {
  return tab_color == o.tab_color && zoom == o.zoom && gridlines == o.gridlines && headers == o.headers &&
         zeros == o.zeros && right_to_left == o.right_to_left && formulas == o.formulas && ruler == o.ruler &&
         outline_symbols == o.outline_symbols && selected == o.selected && view == o.view && top_left == o.top_left &&
         active_cell == o.active_cell && selection == o.selection && frozen == o.frozen && pane_cell == o.pane_cell &&
         frozen_split == o.frozen_split && frozen_rows == o.frozen_rows && frozen_columns == o.frozen_columns && split_x == o.split_x &&
         split_y == o.split_y && active_pane == o.active_pane && active_area == o.active_area &&
         pane_selections == o.pane_selections && active_selection_at == o.active_selection_at;
}

// Finds which selected area holds the active cell. The result is 0 both when no area holds it and
// when the selection is empty, so a caller must check for an empty selection before indexing.
size_t SheetView::active_area_index() const {
  const auto holds = [&](size_t i) { return selection[i].contains(active_cell.row, active_cell.column); };
  // The stored index matters where areas overlap: with the active cell in areas 0 and 2, a stored
  // 2 gives 2, where the search alone would give 0. An index out of range or pointing at an area
  // without the active cell is ignored. A stored 0 needs no test, as the search starts there.
  if (active_area > 0 && size_t(active_area) < selection.size() && holds(size_t(active_area))) return size_t(active_area);
  for (size_t i = 0; i < selection.size(); ++i)
    if (holds(i)) return i;
  return 0;
}

// Reduces the stored active_pane to one the window really has, since the stored value may name a
// pane that the current split lacks.
Pane SheetView::pane() const {
  const bool rows = frozen ? frozen_rows > 0 : split_y > 0, columns = frozen ? frozen_columns > 0 : split_x > 0;
  const bool bottom = active_pane == Pane::BottomRight || active_pane == Pane::BottomLeft;
  const bool right = active_pane == Pane::BottomRight || active_pane == Pane::TopRight;
  // Beside the split: below it when the window has rows above, right of it when it has columns left.
  if (rows && columns) return active_pane;
  // Without columns split off, the left or right half is dropped: BottomRight becomes BottomLeft
  // and TopRight becomes TopLeft.
  if (rows) return bottom ? Pane::BottomLeft : Pane::TopLeft;
  if (columns) return right ? Pane::TopRight : Pane::TopLeft;
  return Pane::TopLeft;
}

// Uses the same row and column tests as pane(), so the pane that method returns always exists
// here; the two must change together.
bool SheetView::has_pane(Pane p) const {
  const bool rows = frozen ? frozen_rows > 0 : split_y > 0, columns = frozen ? frozen_columns > 0 : split_x > 0;
  switch (p) {
  case Pane::TopLeft: return true;
  case Pane::TopRight: return columns;
  case Pane::BottomLeft: return rows;
  default: return rows && columns;
  }
}

void Worksheet::set_view(const SheetView& v) {
  // Everything is checked before view_ is assigned, so a view that is refused leaves the old one
  // whole.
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
  // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
  if (!(v.split_x >= 0 && v.split_x <= kMaxSplit) || !(v.split_y >= 0 && v.split_y <= kMaxSplit))
    throw_out_of_range("A split of the window must be 0 to " + std::to_string(int(kMaxSplit)) + " twentieths of a point");
  if (v.active_pane > Pane::TopLeft) throw_out_of_range("The pane " + std::to_string(int(v.active_pane)) + " is none");
  // Shared by the main selection and those of the other panes. An empty list passes, and so does a
  // single cell, whose first and last corners are equal.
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
  // This is a place among the other panes' selections, so the size itself is allowed: with two
  // others, 0, 1 and 2 are valid and 3 is refused.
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
  // Makes the stored view either frozen or split, not both. Frozen with 0 rows and 0 columns
  // counts as not frozen, so a split given with it survives; a real freeze sets the split to 0.
  if (!view_.frozen || (view_.frozen_rows == 0 && view_.frozen_columns == 0)) {
    view_.frozen = view_.frozen_split = false;
    view_.frozen_rows = view_.frozen_columns = 0;
  } else {
    view_.split_x = view_.split_y = 0;
  }
  // Has to follow the step above, which may just have removed the frozen rows and columns that
  // made up the panes.
  if (!view_.has_panes()) {
    view_.pane_cell = {0, 0};
    view_.pane_selections.clear();
    view_.active_selection_at = 0;
  }
}

// Edits a copy and leaves checks and clean-up to set_view, so a refused call changes nothing. An
// existing split is lost, and 0 rows with 0 columns ends up unfrozen.
void Worksheet::freeze_panes(int32_t row, int32_t column, int32_t rows, int32_t columns) {
  SheetView v = view_;
  v.frozen = true;
  v.frozen_split = false;
  v.pane_cell = {row, column};
  v.frozen_rows = rows;
  v.frozen_columns = columns;
  set_view(v);
}

// Clearing the flag is enough, as set_view then sets the frozen counts to 0. A window that is
// split but not frozen keeps its split.
void Worksheet::unfreeze_panes() {
  SheetView v = view_;
  v.frozen = false;
  set_view(v);
}

}  // namespace engine
