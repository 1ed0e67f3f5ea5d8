// A sheet's window as the sheet part holds it: sheetViews, its sheetView, pane and selections (read
// in sheet_view_read.cpp).
#include "engine/number_format.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace bound {

void write_tab_selected(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&) {
  if (v.selected) out.attr(b.name, "1");
}

void write_top_left(XmlWriter& out, const BoundSpec& b, const SheetView& v, const NoContext&) {
  if (v.top_left != CellPos{0, 0}) out.attr(b.name, cell_name(v.top_left.row, v.top_left.column));
}

// Each view's own zoom as read; the current view's is the zoom where that is not the default.
void write_own_zoom(XmlWriter& out, const BoundSpec& b, const SheetView& v, ViewType kind) {
  const bool zoomed = !at_declared_default(bound_spec(kSheetViewBinding, "zoomScale"), v.zoom);
  const int zoom = kind == v.view && zoomed ? v.zoom : v.view_zooms[int(kind)];
  if (!at_declared_default(b, zoom)) out.int_attr(b.name, zoom);
}

void write_window_id(XmlWriter& out, const BoundSpec& b, const SheetView&, const NoContext&) { out.attr(b.name, "0"); }

}  // namespace bound

namespace {

// The panes as files name them, by Pane.
constexpr const char* kPaneNames[] = {"bottomRight", "topRight", "bottomLeft", "topLeft"};

// The pane the cursor is in, as files name it.
const char* active_pane(const SheetView& v) { return kPaneNames[int(v.pane())]; }

void write_selection(XmlWriter& out, const SelectionTexts& texts) {
  out.start("selection");
  write_bound(out, kSelectionBinding, texts);
  out.end();
}

}  // namespace

void write_views(XmlWriter& out, const SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
  const SheetView& v = ws.view();
  const bool active = ctx.sheet_index == ctx.workbook.active_sheet_index();
  out.start("sheetViews").start("sheetView");
  // The active sheet's tab is selected, and a hidden sheet's is not.
  SheetView shown = v;
  shown.selected = active || (v.selected && ws.visibility() == SheetVisibility::Visible);
  write_bound(out, kSheetViewBinding, shown);
  const bool panes = v.has_panes();
  if (panes) {
    PaneTexts pane;
    if (v.frozen) {
      if (v.frozen_columns > 0) pane.x_split = std::to_string(v.frozen_columns);
      if (v.frozen_rows > 0) pane.y_split = std::to_string(v.frozen_rows);
    } else {
      if (v.split_x > 0) pane.x_split = number_to_exact_text(v.split_x);
      if (v.split_y > 0) pane.y_split = number_to_exact_text(v.split_y);
    }
    pane.top_left = cell_name(v.pane_cell.row, v.pane_cell.column);
    pane.active_pane = active_pane(v);
    pane.state = v.frozen ? (v.frozen_split ? "frozenSplit" : "frozen") : "split";
    out.start(kPaneElement);
    write_bound(out, kPaneBinding, pane);
    out.end();
  }
  // The other panes' selections around the active one's, in their order, each of a pane the window has.
  const auto others = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < v.pane_selections.size(); ++i) {
      const PaneSelection& s = v.pane_selections[i];
      if (!panes || !v.has_pane(s.pane) || s.pane == v.pane()) continue;
      SelectionTexts texts;
      if (s.pane != Pane::TopLeft) texts.pane = kPaneNames[int(s.pane)];
      if (s.active_cell) texts.active_cell = cell_name(s.active_cell->row, s.active_cell->column);
      if (s.active_area) texts.active_cell_id = std::to_string(s.active_area);
      if (!s.areas.empty()) texts.sqref = areas_text(s.areas);
      write_selection(out, texts);
    }
  };
  others(0, v.active_selection_at);
  if (panes || v.active_cell != CellPos{0, 0} || !v.selection.empty()) {
    const std::string cell = cell_name(v.active_cell.row, v.active_cell.column);
    SelectionTexts texts;
    if (panes && v.pane() != Pane::TopLeft) texts.pane = active_pane(v);
    texts.active_cell = cell;
    if (const size_t area = v.active_area_index()) texts.active_cell_id = std::to_string(area);
    texts.sqref = v.selection.empty() ? cell : areas_text(v.selection);
    write_selection(out, texts);
  }
  others(v.active_selection_at, v.pane_selections.size());
  out.end().end();
}

}  // namespace engine::files::xlsx
