// A sheet's sort states (sortState, in the part and in its autoFilter), its manual page breaks
// (rowBreaks, colBreaks) and its cell watches (cellWatches), as the sheet part holds them.
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace bound {

// The reader finds this attribute's name by looking up the row of kSortStateBinding that holds
// this function's address, so the binding and read_sort_state depend on it together.
void write_sort_area(XmlWriter& out, const BoundSpec& b, const SortState& s, const NoContext&) { out.attr(b.name, area_name(s.area)); }

void write_condition_area(XmlWriter& out, const BoundSpec& b, const SortCondition& c, const NoContext&) {
  out.attr(b.name, area_name(c.area));
}

}  // namespace bound

void write_sort_state(XmlWriter& out, const Worksheet& ws, const std::optional<SortState>& state) {
  if (!state) return;
  out.start("sortState");
  write_bound(out, kSortStateBinding, *state);
  for (const SortCondition& c : state->conditions) {
    out.start("sortCondition");
    // The item text gives an error about the custom list the sheet it belongs to.
    write_bound(out, kSortConditionBinding, c, sheet_item(ws, "a sort key's custom list"));
    out.end();
  }
  out.end();
}

void write_page_breaks(XmlWriter& out, const Worksheet& ws) {
  // Rows go first, as the schema puts rowBreaks before colBreaks.
  for (const bool horizontal : {true, false}) {
    const std::vector<PageBreak>& breaks = ws.page_breaks().of(horizontal);
    if (breaks.empty()) continue;
    out.start(horizontal ? "rowBreaks" : "colBreaks").int_attr("count", int64_t(breaks.size()));
    // Both counts are equal because the model holds manual breaks only: read_break passes over
    // automatic ones.
    out.int_attr("manualBreakCount", int64_t(breaks.size()));
    for (const PageBreak& b : breaks) {
      BreakTexts brk;
      brk.id = std::to_string(b.index);
      // A start of 0 is the schema's default and is left out: index 5 from 0 to 16383 gives id="5"
      // max="16383" man="1".
      if (b.start != 0) brk.min = std::to_string(b.start);
      brk.max = std::to_string(b.end);
      // Stated because the schema's default is false, which marks an automatic break.
      brk.man = "1";
      out.start("brk");
      write_bound(out, kBrkBinding, brk);
      out.end();
    }
    out.end();
  }
}

void write_cell_watches(XmlWriter& out, const Worksheet& ws) {
  const std::vector<CellPos> cells = ws.cell_watches().cells();
  // The schema wants at least one cellWatch inside the element, so an empty list writes nothing.
  if (cells.empty()) return;
  out.start("cellWatches");
  for (const CellPos& c : cells) out.start("cellWatch").attr(kCellWatchCell, cell_name(c.row, c.column)).end();
  out.end();
}

}  // namespace engine::files::xlsx
