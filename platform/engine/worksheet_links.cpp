// A sheet's hyperlinks: what kind of place each names, and the text its first cell shows.
#include <optional>

#include "engine/ascii.h"
#include "engine/text_limits.h"
#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

// Stores, edits and classifies a sheet's hyperlinks, and writes the text a link shows into the
// first cell of its area. Adding a link normalizes the address, works out the cell's new text,
// stores the link and then writes the cell. Changing the text also settles what the cell will show
// first, so a text that is too long leaves the link as it was. Callers name a link by its position
// in links_, which drops by one when an earlier link is removed.
std::string link_address(std::string address) {
  check_units("the hyperlink address", address, kMaxHyperlinkUnits);
  if (address.size() > 1 && address[0] == '#') {
    Hyperlink probe;
    probe.address = address.substr(1);
    if (probe.address[0] != '#' && probe.link_type() == LinkType::CellReference) return probe.address;
  }
  return address;
}

LinkType Hyperlink::link_type() const {
  const std::string a = ascii_lower(address);
  if (a.rfind("mailto:", 0) == 0) return LinkType::Email;
  if (a.find("://") != std::string::npos) return a.rfind("file://", 0) == 0 ? LinkType::FilePath : LinkType::External;
  if (a.size() >= 2 && a[1] == ':' && ((a[0] >= 'a' && a[0] <= 'z'))) return LinkType::FilePath;
  if (!a.empty() && (a[0] == '/' || a[0] == '\\' || a[0] == '.')) return LinkType::FilePath;
  // A location in this workbook: a cell, an area or a defined name.
  if (!a.empty() && a[0] == '#') return LinkType::CellReference;
  // Only the part after the last '!' and before any ':' is tried as a cell, so "Sheet1!B2:C5" is
  // judged by "B2". A bare name such as "Totals" ends up External, which is why link_address
  // leaves the '#' on "#Totals".
  std::string_view place = address;
  size_t bang = place.rfind('!');
  if (bang != std::string_view::npos) place.remove_prefix(bang + 1);
  CellPos p;
  std::string_view first = place.substr(0, place.find(':'));
  if (try_parse_cell_name(first, p)) return LinkType::CellReference;
  return LinkType::External;
}

// The text a link shows as its first cell's value: nullopt where the cell stays as it is. A text
// longer than a cell holds is refused.
std::optional<std::string> Worksheet::link_cell_text(const Area& area, const std::string& address,
                                                     const std::string& text) {
  if (const size_t units = utf16_units(text); units > kMaxCellTextUnits)
    throw_too_long("the text to display of the hyperlink in " + cell_name(area.first_row, area.first_column), units,
                   kMaxCellTextUnits);
  const Cell* cell = find_cell(area.first_row, area.first_column);
  const bool holds = cell && (!cell->value.is_empty() || cell->has_formula());
  // Without a text, a cell that has a value or a formula keeps it, while an empty one shows the
  // address.
  if (text.empty() && holds) return std::nullopt;
  std::string shown = text.empty() ? address : text;
  // Only a plain string counts as already showing the text: the number 5, or a formula whose
  // result is "5", is still replaced by the string "5".
  if (holds && cell->value.type() == CellType::String && !cell->has_formula() && cell->value.as_string() == shown)
    return std::nullopt;
  if (cell) check_cell_not_in_array(*cell, area.first_row, area.first_column, "change");
  return shown;
}

size_t Worksheet::add_hyperlink(const Area& area, std::string address, std::string text, std::string tip) {
  check_area(area);
  check_attached();
  if (address.empty()) throw_argument("A hyperlink needs an address");
  check_units("the hyperlink's screen tip", tip, kMaxHyperlinkUnits);
  address = link_address(std::move(address));
  // Runs before the link is stored because it can throw, and before address and text are moved
  // from.
  const std::optional<std::string> shown = link_cell_text(area, address, text);
  const size_t index = load_hyperlink(area, std::move(address), std::move(text), std::move(tip));
  if (shown) set_value(area.first_row, area.first_column, CellValue::string(*shown));
  return index;
}

void Worksheet::set_hyperlink_text(size_t index, std::string text) {
  Hyperlink& l = hyperlink(index);
  const CellPos first{l.area.first_row, l.area.first_column};
  // Unlike in add_hyperlink, an empty text empties the cell instead of showing the address.
  if (text.empty()) {
    if (const Cell* cell = find_cell(first.row, first.column)) check_cell_not_in_array(*cell, first.row, first.column, "change");
    l.shown_when_read.reset();
    l.text_to_display.clear();
    set_value(first.row, first.column, CellValue());
    return;
  }
  const std::optional<std::string> shown = link_cell_text(l.area, l.address, text);
  l.shown_when_read.reset();
  l.text_to_display = std::move(text);
  if (shown) set_value(first.row, first.column, CellValue::string(*shown));
}

// The reference points into links_, so adding or removing a link can leave it dangling.
Hyperlink& Worksheet::hyperlink(size_t index) {
  check_attached();
  if (index >= links_.size())
    throw_out_of_range("Hyperlink index " + std::to_string(index) + " is out of range: the sheet has " +
                       std::to_string(links_.size()));
  return links_[index];
}

void Worksheet::remove_hyperlink(size_t index) {
  // Called only for its checks, since erasing past the end would be undefined.
  hyperlink(index);
  links_.erase(links_.begin() + long(index));
}

void Worksheet::clear_hyperlinks() {
  check_attached();
  links_.clear();
}

}  // namespace engine
