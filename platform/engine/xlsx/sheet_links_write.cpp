// A sheet's merged cells and hyperlinks as the sheet part holds them: mergeCells and hyperlinks
// (read in sheet_links_read.cpp).
#include <optional>
#include <string>

#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

void write_merges(XmlWriter& out, const Worksheet& ws) {
  const std::vector<Area>& merges = ws.merged_areas();
  if (merges.empty()) return;
  out.start("mergeCells").int_attr(cell_names::kMergeCount, int64_t(merges.size()));
  for (const Area& m : merges) out.start("mergeCell").attr(cell_names::kMergeRef, area_name(m)).end();
  out.end();
}

// A link's address as a file holds it: the relationship's target up to a '#', the location after
// it; a place in the workbook ("Sheet1!A1", "#Sheet1!A1") is a location only.
// The text a link shows: its first cell's; for a cell holding nothing, the text the link was read
// with (which clearing the cell clears), and so while the cell shows what it showed when a link
// of a text of its own was read.
namespace {

std::optional<std::string> link_text(const Worksheet& ws, const Hyperlink& l) {
  const Cell* cell = ws.find_cell(l.area.first_row, l.area.first_column);
  const bool holds = cell && (!cell->value.is_empty() || cell->has_formula());
  std::string shown = holds ? ws.shown_text(cell->value, cell->style()) : l.text_to_display;
  if (holds && l.shown_when_read == shown) shown = l.text_to_display;
  if (shown.empty()) return std::nullopt;
  return shown;
}

}  // namespace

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
    out.start("hyperlink").attr(cell_names::kLinkRef, area_name(l.area));
    if (!target.empty()) out.attr("r:id", ctx.rels.add(rel_type(RelType::Hyperlink), target, true));
    if (!location.empty()) out.xattr(cell_names::kLinkLocation, location);
    if (!l.screen_tip.empty()) {
      check_length([&] { return item("the hyperlink's screen tip"); }, l.screen_tip, kMaxHyperlink);
      naming([&] { return item("the hyperlink's screen tip"); }, [&] { out.xattr(cell_names::kLinkTooltip, l.screen_tip, ""); });
    }
    if (const std::optional<std::string> shown = link_text(ws, l))
      naming([&] { return item("the hyperlink's text"); }, [&] { out.xattr(cell_names::kLinkDisplay, *shown, ""); });
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
