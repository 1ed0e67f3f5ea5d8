// A sheet's first window as the sheet part holds it (its sheetView, pane and selections; written in
// sheet_view_write.cpp), then put into the sheet: its frozen or split panes, the active cell and the
// selections of its panes.
#include <algorithm>

#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

namespace {

// The areas of a sqref, the first kMaxSelectedAreas; a piece that is no area is not selected.
std::vector<Area> sqref_areas(const std::string& sqref) {
  std::vector<Area> areas;
  for (size_t at = 0; at < sqref.size() && areas.size() < kMaxSelectedAreas;) {
    size_t end = sqref.find(' ', at);
    if (end == std::string::npos) end = sqref.size();
    if (end > at) try {
        areas.push_back(parse_area(std::string_view(sqref).substr(at, end - at)));
      } catch (const EngineError&) {
        // Not an area: not selected.
      }
    at = end + 1;
  }
  return areas;
}

constexpr std::pair<sv, Pane> kPanes[] = {
  {"bottomRight", Pane::BottomRight}, {"topRight", Pane::TopRight}, {"bottomLeft", Pane::BottomLeft}, {"topLeft", Pane::TopLeft}};

Pane pane_of(const std::string& name) {
  for (const auto& [text, pane] : kPanes)
    if (name == text) return pane;
  return Pane::TopLeft;  // a name of none is the default's (named by the survey)
}

// The selections of the window's other panes, as read in the part's order around the active one
// (`active`); one of a pane the window does not have is named.
void put_pane_selections(const SheetRecord& record, std::vector<SheetRecord::Selection>::const_iterator active, SheetView& v,
                         const Worksheet& ws, std::vector<FileWarning>* warnings) {
  for (auto s = record.selections.begin(); s != record.selections.end(); ++s) {
    if (s == active) {
      v.active_selection_at = uint8_t(v.pane_selections.size());
      continue;
    }
    PaneSelection p;
    p.pane = pane_of(s->pane);
    if (!v.has_panes() || !v.has_pane(p.pane) || p.pane == v.pane()) {
      add_warning(warnings, WarningKind::Limitation,
                  "sheet \"" + ws.name() + "\": the selection of the pane " + s->pane +
                    " (a pane the window does not have beside the active one) is not kept: a save leaves it out");
      continue;
    }
    p.active_cell = s->active_cell;
    if (s->sqref) p.areas = sqref_areas(*s->sqref);
    if (s->active_area) {
      const std::optional<int64_t> id = checked_integer(*s->active_area, 0, INT32_MAX);
      p.active_area = id && size_t(*id) < std::max<size_t>(p.areas.size(), 1) ? int32_t(*id) : 0;
      if (!id || p.active_area != *id)
        add_warning(warnings, WarningKind::InvalidData,
                    "sheet \"" + ws.name() + "\": the selection activeCellId=\"" + *s->active_area + "\" of the pane " + s->pane +
                      " is not the index of one of its areas: 0 is read");
    }
    v.pane_selections.push_back(std::move(p));
  }
}

}  // namespace

namespace bound {

void read_tab_selected(SheetView& v, const BoundSpec&, const std::string* text, BoundNotes&) { v.selected = text && truthy(*text); }

void read_top_left(SheetView& v, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  CellPos p;
  if (!text) return;
  if (try_parse_cell_name(*text, p))
    v.top_left = p;
  else
    notes.corrected(b.name, *text, "a cell of the sheet", cell_name(v.top_left.row, v.top_left.column));
}

void read_own_zoom(int& zoom, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (text && *text != b.fallback) read_bound_whole(b, *text, kMinZoom, kMaxZoom, zoom, notes);
}

// The view is the workbook's first window's, the one window kept: its id is written as 0.
void read_window_id(SheetView&, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (text && !checked_integer(*text, 0, 0)) notes.corrected(b.name, *text, "the index of the workbook's window that is kept (0)", "0");
}

}  // namespace bound

void put_sheet_view(const SheetRecord& record, bool active, Worksheet& ws, std::vector<FileWarning>* warnings) {
  SheetView v = record.view;
  v.selected = v.selected && !active;  // the active tab always is
  if (record.frozen) {
    v.frozen = true;
    v.frozen_split = record.frozen_split;
    v.frozen_rows = record.frozen_rows;
    v.frozen_columns = record.frozen_columns;
    v.pane_cell = record.pane_cell;
  }
  if (!record.frozen && (record.split_x > 0 || record.split_y > 0)) {
    v.split_x = record.split_x;
    v.split_y = record.split_y;
    v.pane_cell = record.split_cell;
  }
  if (!record.active_pane.empty()) v.active_pane = pane_of(record.active_pane);
  const Pane pane = record.active_pane.empty() ? Pane::TopLeft : v.active_pane;
  using Selection = SheetRecord::Selection;
  const auto& all = record.selections;
  const auto find = [&](auto&& pred) { return std::find_if(all.begin(), all.end(), pred); };
  // The active cell of the active pane's selection, or of the first that has one; then the
  // selection of the pane the active cell was taken from, or the active pane's, or the first.
  auto cell = find([&](const Selection& s) { return s.active_cell && pane_of(s.pane) == pane; });
  if (cell == all.end()) cell = find([](const Selection& s) { return bool(s.active_cell); });
  if (cell != all.end()) v.active_cell = *cell->active_cell;
  auto selection = cell != all.end() ? cell : find([&](const Selection& s) { return pane_of(s.pane) == pane; });
  if (selection == all.end()) selection = find([](const Selection& s) { return bool(s.sqref); });
  if (selection != all.end() && selection->sqref) {
    std::vector<Area> areas = sqref_areas(*selection->sqref);
    if (cell == all.end() && !areas.empty()) v.active_cell = {areas[0].first_row, areas[0].first_column};
    if (!(areas.size() == 1 && areas[0] == Area::cell(v.active_cell.row, v.active_cell.column)))
      v.selection = std::move(areas);
  }
  // The area the active cell is in; one that is no area of the selection holding it is named.
  if (selection != all.end() && selection->active_area) {
    const std::string& id = *selection->active_area;
    const size_t count = v.selection.size();
    v.active_area = integer_in(id, -1, INT32_MAX);
    if (!checked_integer(id, 0, INT32_MAX) || size_t(v.active_area) >= std::max<size_t>(count, 1) ||
        v.active_area_index() != size_t(v.active_area))
      add_warning(warnings, WarningKind::InvalidData,
                  "sheet \"" + ws.name() + "\": the selection activeCellId=\"" + id +
                    "\" is not the index of a selected area holding the active cell, from 0 to " +
                    std::to_string(std::max<size_t>(count, 1) - 1) + ": " + std::to_string(v.active_area_index()) + " is read");
    v.active_area = int32_t(v.active_area_index());
  }
  put_pane_selections(record, selection, v, ws, warnings);
  try {
    ws.set_view(v);
  } catch (const EngineError& e) {
    add_warning(warnings, WarningKind::InvalidData, "the view of the sheet \"" + ws.name() + "\" was left out: " + e.what());
  }
}

bool SheetItems::Scanner::read_sheet_view(sv n) {
  if (views_ == 1) out_.passed_over.emplace("sheetView", "the windows beyond the first");
  if (views_++ == 0) {
    in_view_ = true;
    read_bound_element(kSheetViewBinding, out_.view, n);
  }
  return true;
}
bool SheetItems::Scanner::read_pane(sv n) {
  PaneTexts pane;
  read_bound_element(kPaneBinding, pane, n);
  if (in_view_) {
    out_.active_pane = pane.active_pane.value_or(std::string(bound_row(kPaneBinding, &PaneTexts::active_pane).fallback));
    read_split_pane(pane);
  }
  read_frozen_pane(pane);
  return true;
}
bool SheetItems::Scanner::read_selection(sv n) {
  if (!in_view_) return false;
  SelectionTexts texts;
  read_bound_element(kSelectionBinding, texts, n);
  SheetRecord::Selection s;
  s.pane = texts.pane.value_or(std::string(bound_row(kSelectionBinding, &SelectionTexts::pane).fallback));
  CellPos p;
  if (texts.active_cell && try_parse_cell_name(*texts.active_cell, p)) s.active_cell = p;
  if (texts.sqref) s.sqref = texts.sqref->substr(0, 64 * kMaxSelectedAreas);
  if (texts.active_cell_id) s.active_area = texts.active_cell_id->substr(0, 64);
  auto& all = out_.selections;
  if (std::none_of(all.begin(), all.end(), [&](const SheetRecord::Selection& o) { return o.pane == s.pane; }))
    all.push_back(std::move(s));
  else
    out_.passed_over.emplace("element selection", "a second selection of one pane");
  return true;
}
// The first frozen pane of the sheet's windows: the columns and rows it holds, and the first cell
// of the pane beside them.
void SheetItems::Scanner::read_frozen_pane(const PaneTexts& pane) {
  const std::optional<std::string>& state = pane.state;
  // A window split before it was frozen is frozen ("frozenSplit").
  if (out_.frozen || !state || (*state != "frozen" && *state != "frozenSplit")) return;
  out_.frozen_split = *state == "frozenSplit";
  double columns = 0, rows = 0;
  // A split that is no count of the sheet's columns or rows leaves the panes unfrozen; one that
  // is not whole is cut to its whole columns or rows.
  auto count = [&](std::optional<std::string> PaneTexts::*split, double& to, double most) {
    const std::optional<std::string>& a = pane.*split;
    if (!a) return true;
    const bool number = written_number(*a, to) && to >= 0 && to <= most;
    if (!number || to != std::floor(to))
      correct_number(kPaneElement, bound_row(kPaneBinding, split).name, *a, "a whole number from 0 to " + number_to_text(most),
                     number ? number_to_text(std::floor(to)) : "no frozen pane");
    return number;
  };
  if (!count(&PaneTexts::x_split, columns, kMaxColumn + 1) || !count(&PaneTexts::y_split, rows, kMaxRow + 1) ||
      (columns < 1 && rows < 1))
    return;
  out_.frozen = true;
  out_.frozen_columns = int32_t(columns);
  out_.frozen_rows = int32_t(rows);
  out_.pane_cell = CellPos{out_.frozen_rows, out_.frozen_columns};
  if (pane.top_left) try_parse_cell_name(*pane.top_left, out_.pane_cell);
}
// The first window's split when it is not frozen (a pane's state is "split" unless it says).
void SheetItems::Scanner::read_split_pane(const PaneTexts& pane) {
  if (pane.state && *pane.state != "split") return;
  double x = 0, y = 0;
  auto offset = [&](std::optional<std::string> PaneTexts::*split, double& to) {
    const std::optional<std::string>& a = pane.*split;
    if (!a || (written_number(*a, to) && to >= 0 && to <= kMaxSplit)) return true;
    correct_number(kPaneElement, bound_row(kPaneBinding, split).name, *a, "a number from 0 to " + number_to_text(kMaxSplit), "no split");
    return false;
  };
  if (!offset(&PaneTexts::x_split, x) || !offset(&PaneTexts::y_split, y)) return;
  out_.split_x = x;
  out_.split_y = y;
  if (pane.top_left) try_parse_cell_name(*pane.top_left, out_.split_cell);
}
void SheetItems::Scanner::end_sheet_view(sv) { in_view_ = false; }

}  // namespace engine::files::xlsx
