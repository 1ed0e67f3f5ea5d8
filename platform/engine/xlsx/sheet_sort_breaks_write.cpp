// A sheet's sort states (sortState, in the part and in its autoFilter), its manual page breaks
// (rowBreaks, colBreaks) and its cell watches (cellWatches), as the sheet part holds them.
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

void write_sort_state(XmlWriter& out, const Worksheet& ws, const std::optional<SortState>& state) {
  if (!state) return;
  out.start("sortState").attr("ref", area_name(state->area));
  if (state->by_columns) out.attr("columnSort", "1");
  if (state->case_sensitive) out.attr("caseSensitive", "1");
  for (const SortCondition& c : state->conditions) {
    out.start("sortCondition");
    if (c.descending) out.attr("descending", "1");
    out.attr("ref", area_name(c.area));
    if (!c.custom_list.empty()) out.attr("customList", c.custom_list, sheet_item(ws, "a sort key's custom list"));
    out.end();
  }
  out.end();
}

void write_page_breaks(XmlWriter& out, const Worksheet& ws) {
  for (const bool horizontal : {true, false}) {
    const std::vector<PageBreak>& breaks = ws.page_breaks().of(horizontal);
    if (breaks.empty()) continue;
    out.start(horizontal ? "rowBreaks" : "colBreaks").int_attr("count", int64_t(breaks.size()));
    out.int_attr("manualBreakCount", int64_t(breaks.size()));
    for (const PageBreak& b : breaks) {
      out.start("brk").int_attr("id", b.index);
      if (b.start != 0) out.int_attr("min", b.start);
      out.int_attr("max", b.end).attr("man", "1").end();
    }
    out.end();
  }
}

void write_cell_watches(XmlWriter& out, const Worksheet& ws) {
  const std::vector<CellPos> cells = ws.cell_watches().cells();
  if (cells.empty()) return;
  out.start("cellWatches");
  for (const CellPos& c : cells) out.start("cellWatch").attr("r", cell_name(c.row, c.column)).end();
  out.end();
}

}  // namespace engine::files::xlsx
