// A sheet part of the XLSX writer: its elements in the schema's order (CT_Worksheet), in one pass.
// This file writes the settings before the cells (sheetPr, dimension, sheetViews, sheetFormatPr,
// cols) and the tail's elements of no other file (sheetProtection, protectedRanges, mergeCells,
// hyperlinks, legacyDrawing, picture); the cells, the rules and the page setup have files of their own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/number_format.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

std::string sheet_item(const Worksheet& ws, std::string_view what) {
  std::string out(what);
  return out.append(" of sheet '").append(ws.name()).append("'");
}

std::string cell_item(const Worksheet& ws, std::string_view what, int32_t row, int32_t column) {
  std::string out(what);
  return out.append(" of cell ").append(cell_name(row, column)).append(" of sheet '").append(ws.name()).append("'");
}

std::string areas_text(const std::vector<Area>& areas) {
  std::string out;
  for (const Area& a : areas) {
    if (!out.empty()) out += ' ';
    out += area_name(a);
  }
  return out;
}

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

void write_default_width(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (f.default_width >= 0) out.double_attr(b.name, f.default_width);
}

void write_row_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (!at_declared_default(b, f.row_levels)) out.int_attr(b.name, f.row_levels);
}

void write_column_levels(XmlWriter& out, const BoundSpec& b, const SheetFormat& f, const NoContext&) {
  if (!at_declared_default(b, f.column_levels)) out.int_attr(b.name, f.column_levels);
}

}  // namespace bound

namespace {

void write_properties(XmlWriter& out, const Worksheet& ws) {
  const bool tab = !ws.view().tab_color.is_automatic();
  const bool fit = ws.page_setup().fit_to_pages;
  const SheetProperties properties{ws.code_name_given(), ws.transition_evaluation(), ws.transition_entry(),
                                   ws.filter_mode(), ws.summary_row_below(), ws.summary_column_right()};
  const bool outline = bound_set(kOutlinePrBinding, properties);
  if (!tab && !fit && !outline && !bound_set(kSheetPrBinding, properties)) return;
  out.start("sheetPr");
  write_bound(out, kSheetPrBinding, properties, sheet_item(ws, "the code name"));
  if (tab) write_color(out, "tabColor", ws.view().tab_color);
  if (outline) {
    out.start("outlinePr");
    write_bound(out, kOutlinePrBinding, properties);
    out.end();
  }
  if (fit) {
    out.start("pageSetUpPr");
    write_bound(out, kPageSetUpPrBinding, ws.page_setup());
    out.end();
  }
  out.end();
}

void write_dimension(XmlWriter& out, const Worksheet& ws) {
  Area used;
  out.start("dimension").attr("ref", ws.used_area(used) ? area_name(used) : std::string("A1")).end();
}

// The panes as files name them, by Pane.
constexpr const char* kPaneNames[] = {"bottomRight", "topRight", "bottomLeft", "topLeft"};

// The pane the cursor is in, as files name it.
const char* active_pane(const SheetView& v) { return kPaneNames[int(v.pane())]; }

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
    out.start("pane");
    if (v.frozen) {
      if (v.frozen_columns > 0) out.int_attr("xSplit", v.frozen_columns);
      if (v.frozen_rows > 0) out.int_attr("ySplit", v.frozen_rows);
    } else {
      if (v.split_x > 0) out.double_attr("xSplit", v.split_x);
      if (v.split_y > 0) out.double_attr("ySplit", v.split_y);
    }
    out.attr("topLeftCell", cell_name(v.pane_cell.row, v.pane_cell.column));
    out.attr("activePane", active_pane(v)).attr("state", v.frozen ? (v.frozen_split ? "frozenSplit" : "frozen") : "split").end();
  }
  // The other panes' selections around the active one's, in their order, each of a pane the window has.
  const auto others = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < v.pane_selections.size(); ++i) {
      const PaneSelection& s = v.pane_selections[i];
      if (!panes || !v.has_pane(s.pane) || s.pane == v.pane()) continue;
      out.start("selection");
      if (s.pane != Pane::TopLeft) out.attr("pane", kPaneNames[int(s.pane)]);
      if (s.active_cell) out.attr("activeCell", cell_name(s.active_cell->row, s.active_cell->column));
      if (s.active_area) out.int_attr("activeCellId", s.active_area);
      if (!s.areas.empty()) out.attr("sqref", areas_text(s.areas));
      out.end();
    }
  };
  others(0, v.active_selection_at);
  if (panes || v.active_cell != CellPos{0, 0} || !v.selection.empty()) {
    const std::string cell = cell_name(v.active_cell.row, v.active_cell.column);
    out.start("selection");
    if (panes && v.pane() != Pane::TopLeft) out.attr("pane", active_pane(v));
    out.attr("activeCell", cell);
    if (const size_t area = v.active_area_index()) out.int_attr("activeCellId", int64_t(area));
    out.attr("sqref", v.selection.empty() ? cell : areas_text(v.selection)).end();
  }
  others(v.active_selection_at, v.pane_selections.size());
  out.end().end();
}

void write_format(XmlWriter& out, const Worksheet& ws) {
  SheetFormat format;
  format.base_width = ws.base_column_width();
  // The standard width, 8.43, is the width of the default base's.
  if (ws.standard_column_width() != 8.43) format.default_width = file_column_width(ws.standard_column_width());
  format.default_height = ws.standard_row_height();
  format.custom_height = !ws.standard_height_matched();
  format.zero_height = ws.rows_hidden_by_default();
  format.row_levels = ws.max_row_outline_level(), format.column_levels = ws.max_column_outline_level();
  out.start("sheetFormatPr");
  write_bound(out, kSheetFormatPrBinding, format);
  out.end();
}

// The columns with settings: a `<col>` for each run of equal ones.
void write_columns(XmlWriter& out, SheetWriteContext& ctx) {
  const auto& columns = ctx.sheet.column_infos();
  if (columns.empty()) return;
  out.start("cols");
  for (const auto& [first, run] : columns) {
    const ColumnInfo& info = run.info;
    const double width = info.width >= 0 ? info.width : ctx.sheet.standard_column_width();
    out.start("col").int_attr("min", first + 1).int_attr("max", run.last + 1).double_attr("width", file_column_width(width));
    if (info.style) out.int_attr("style", ctx.xf_of(info.style));
    if (info.hidden) out.attr("hidden", "1");
    if (info.width >= 0) out.attr("customWidth", "1");
    if (info.outline_level) out.int_attr("outlineLevel", info.outline_level);
    if (info.collapsed) out.attr("collapsed", "1");
    out.end();
  }
  out.end();
}

void write_merges(XmlWriter& out, const Worksheet& ws) {
  const std::vector<Area>& merges = ws.merged_areas();
  if (merges.empty()) return;
  out.start("mergeCells").int_attr("count", int64_t(merges.size()));
  for (const Area& m : merges) out.start("mergeCell").attr("ref", area_name(m)).end();
  out.end();
}

// A link's address as a file holds it: the relationship's target up to a '#', the location after
// it; a place in the workbook ("Sheet1!A1", "#Sheet1!A1") is a location only.
// The text a link shows: its first cell's; for a cell holding nothing, the text the link was read
// with (which clearing the cell clears), and so while the cell shows what it showed when a link
// of a text of its own was read.
std::optional<std::string> link_text(const Worksheet& ws, const Hyperlink& l) {
  const Cell* cell = ws.find_cell(l.area.first_row, l.area.first_column);
  const bool holds = cell && (!cell->value.is_empty() || cell->has_formula());
  std::string shown = holds ? ws.shown_text(cell->value, cell->style()) : l.text_to_display;
  if (holds && l.shown_when_read == shown) shown = l.text_to_display;
  if (shown.empty()) return std::nullopt;
  return shown;
}

// Links are checked before the cells: a cell that shows a link's address or text is refused as the
// link's.
void check_hyperlinks(const Worksheet& ws) {
  for (const Hyperlink& l : ws.hyperlinks()) {
    const auto item = [&](const char* what) { return cell_item(ws, what, l.area.first_row, l.area.first_column); };
    check_length([&] { return item("the hyperlink address"); }, l.address, kMaxHyperlink);
    check_text(item("the hyperlink address"), l.address);
    if (const std::optional<std::string> shown = link_text(ws, l)) check_xstring(item("the hyperlink's text"), *shown);
  }
}

void write_hyperlinks(XmlWriter& out, SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
  if (ws.hyperlinks().empty()) return;
  out.start("hyperlinks");
  for (const Hyperlink& l : ws.hyperlinks()) {
    const int32_t r = l.area.first_row, c = l.area.first_column;
    const auto item = [&](const char* what) { return cell_item(ws, what, r, c); };
    std::string_view target = l.address, location;
    if (const size_t hash = l.address.find('#'); hash != std::string::npos) {
      target = target.substr(0, hash);
      location = std::string_view(l.address).substr(hash + 1);
    } else if (l.link_type() == LinkType::CellReference) {
      std::swap(target, location);
    }
    out.start("hyperlink").attr("ref", area_name(l.area));
    if (!target.empty()) out.attr("r:id", ctx.rels.add(rel_type(RelType::Hyperlink), target, true));
    if (!location.empty()) out.xattr("location", location);
    if (!l.screen_tip.empty()) {
      check_length([&] { return item("the hyperlink's screen tip"); }, l.screen_tip, kMaxHyperlink);
      naming([&] { return item("the hyperlink's screen tip"); }, [&] { out.xattr("tooltip", l.screen_tip, ""); });
    }
    if (const std::optional<std::string> shown = link_text(ws, l))
      naming([&] { return item("the hyperlink's text"); }, [&] { out.xattr("display", *shown, ""); });
    out.end();
  }
  out.end();
}

}  // namespace

void write_sheet_part(XmlWriter& out, SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
  out.declaration();
  out.start("worksheet").attr("xmlns", kSpreadsheetNs).attr("xmlns:r", kRelationshipsNs);
  if (!ws.unique_id().empty())
    out.attr("xmlns:mc", kMarkupCompatibilityNs).attr("mc:Ignorable", "xr").attr("xmlns:xr", kRevisionNs).attr("xr:uid", ws.unique_id());
  write_properties(out, ws);
  write_dimension(out, ws);
  write_views(out, ctx);
  write_format(out, ws);
  write_columns(out, ctx);
  check_hyperlinks(ws);
  write_sheet_data(out, ctx);
  write_sheet_protection(out, ws.protection());
  write_protected_ranges(out, ws);
  write_auto_filter(out, ws);
  write_sort_state(out, ws, ws.sort_state());
  write_merges(out, ws);
  write_conditional_formats(out, ctx);
  write_data_validations(out, ctx);
  write_hyperlinks(out, ctx);
  write_print_settings(out, ws);
  write_page_breaks(out, ws);
  write_cell_watches(out, ws);
  if (!ctx.legacy_drawing_rid.empty()) out.start("legacyDrawing").attr("r:id", ctx.legacy_drawing_rid).end();
  if (!ctx.picture_rid.empty()) out.start("picture").attr("r:id", ctx.picture_rid).end();
  out.end();
}

}  // namespace engine::files::xlsx
