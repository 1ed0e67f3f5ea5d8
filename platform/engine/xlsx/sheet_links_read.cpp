// The sheet part's merged areas, hyperlinks and background picture: their elements as the part's
// reader meets them, then put into the sheet with the part's relationships (the other pictures
// named as not kept).
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/part_references.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/sheet_part_read.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// The address of a link to a place in this workbook, from its location: the place itself when it
// is a cell or area ("Sheet1!A1"), else after a '#', so that the save writes it as a location again
// (a defined name, an empty "#", a location that starts with '#').
std::string location_only_address(const std::string& location) {
  Hyperlink probe;
  probe.address = location;
  if (location[0] != '#' && probe.link_type() == LinkType::CellReference) return location;
  return "#" + location;
}

}  // namespace

void put_merges_and_links(const SheetRecord& record, const std::map<std::string, Package::Rel>& rels, Worksheet& ws,
                          std::vector<FileWarning>* warnings) {
  // Merged areas that are none, or that overlap one merged before them, are left out, named.
  const std::string on_sheet = "sheet \"" + ws.name() + "\": ";
  for (const std::string& why : record.merges_refused)
    add_warning(warnings, WarningKind::InvalidData, on_sheet + "a merged area was left out: " + why);
  const std::vector<std::pair<Area, Area>> overlaps = ws.load_merges(record.merges);
  for (size_t i = 0; i < overlaps.size() && i < SheetRecord::kMaxNamed; ++i)
    add_warning(warnings, WarningKind::InvalidData,
                on_sheet + "the merged area " + area_name(overlaps[i].first) + " overlaps " + area_name(overlaps[i].second) +
                  " and was left out");
  const size_t unnamed = record.merges_refused_count - record.merges_refused.size() +
                         (overlaps.size() > SheetRecord::kMaxNamed ? overlaps.size() - SheetRecord::kMaxNamed : 0);
  if (unnamed > 0)
    add_warning(warnings, WarningKind::InvalidData, on_sheet + std::to_string(unnamed) + " more merged areas were left out");
  size_t links_left_out = 0;
  for (const SheetRecord::Link& l : record.links) {
    Area a;
    try {
      a = parse_area(l.ref);
    } catch (const EngineError&) {
      if (links_left_out++ < kMaxCorrected)
        add_warning(warnings, WarningKind::InvalidData,
                    on_sheet + "the hyperlink ref=\"" + l.ref.substr(0, 64) + "\" is no area of the sheet and is left out");
      continue;
    }
    std::string address;
    auto rel = rels.find(l.rid);
    if (rel != rels.end()) address = rel->second.target;
    if (!l.location.empty()) address = address.empty() ? location_only_address(l.location) : address + "#" + l.location;
    if (address.empty()) continue;
    // Without a text of its own, a link shows its cell's; one of its own is kept beside what the
    // cell shows, while the cell shows it.
    if (l.display.empty()) {
      ws.load_hyperlink(a, address, ws.string_value(a.first_row, a.first_column), l.tooltip);
      continue;
    }
    Hyperlink& link = ws.hyperlink(ws.load_hyperlink(a, address, l.display, l.tooltip));
    const Cell* cell = ws.find_cell(a.first_row, a.first_column);
    if (cell && (!cell->value.is_empty() || cell->has_formula())) {
      std::string shown = ws.shown_text(cell->value, cell->style());
      if (shown != l.display) link.shown_when_read = std::move(shown);
    }
  }
}

void put_sheet_pictures(const SheetRecord& record, const Package& pkg, const PartReader& parts,
                        const std::map<std::string, Package::Rel>& rels, std::set<std::string>& named, Worksheet& ws,
                        std::vector<FileWarning>* warnings) {
  const std::string fault = !record.picture_rid ? "" : reference_fault(pkg, rels, "the sheet's relationships", *record.picture_rid, Referred::Picture);
  if (!fault.empty())
    add_warning(warnings, WarningKind::InvalidData, reference_left_out("the background picture of the sheet \"" + ws.name() + "\"", Referred::Picture, fault));
  if (auto picture = rels.find(record.picture_rid.value_or("")); fault.empty() && picture != rels.end()) {
    // Its bytes exactly, as libzip gives them from the package's one open (the screen bounded the entry).
    std::string bytes;
    parts.read_entry(picture->second.target, bytes, uint64_t(INT32_MAX));
    if (!bytes.empty()) {
      try {
        ws.set_background(std::move(bytes));
      } catch (const EngineError& e) {
        add_warning(warnings, WarningKind::InvalidData,
                    "the background picture \"" + picture->second.target + "\" of the sheet \"" + ws.name() +
                      "\" was left out: " + e.what());
      }
    }
  }
  // Its other pictures (a form control's, which its controlPr names) are not kept: named as the
  // parts the engine keeps no model of are.
  for (auto& [id, rel] : rels)
    if (id != record.picture_rid.value_or("") && !rel.external && rel.kind == RelType::Image && pkg.has(rel.target) &&
        named.insert(rel.target).second)
      add_warning(warnings, WarningKind::Limitation, "the part \"" + rel.target + "\" (picture) is not kept: a save leaves it out");
}

bool SheetItems::Scanner::read_merge(sv n) {
  // An area of one cell merges nothing; what is no area (inverted, past the sheet, ...) is named.
  if (const std::string* ref = attr(cell_names::kMergeRef)) {
    try {
      const Area a = parse_area(*ref);
      if (a.first_row != a.last_row || a.first_column != a.last_column) out_.merges.push_back(a);
    } catch (const EngineError& e) {
      if (out_.merges_refused.size() < SheetRecord::kMaxNamed) out_.merges_refused.push_back(e.what());
      ++out_.merges_refused_count;
    }
  }
  return true;
}
bool SheetItems::Scanner::read_link(sv n) {
  SheetRecord::Link l;
  for (size_t i = 0; i < attr_count_; ++i) {
    const std::string& an = attrs_[i].name;
    const std::string& v = attrs_[i].value;
    if (an == cell_names::kLinkRef)
      l.ref = v;
    else if (an == cell_names::kLinkId)
      l.rid = v;
    else if (an == cell_names::kLinkLocation)
      l.location = v;
    else if (an == cell_names::kLinkDisplay)
      l.display = v;
    else if (an == cell_names::kLinkTooltip)
      l.tooltip = v;
  }
  for (std::string* text : {&l.location, &l.display, &l.tooltip}) decode_escapes(*text);
  out_.links.push_back(l);
  return true;
}
bool SheetItems::Scanner::read_picture(sv n) {
  if (depth_ != 2) return false;
  out_.picture_rid = attr(kId) ? *attr(kId) : std::string();
  return true;
}

}  // namespace engine::files::xlsx
