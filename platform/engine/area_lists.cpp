/*
 * Reads a union of areas from reference text, writes one back as text, and offers small helpers on
 * such lists. Reading peels the text from the outside in: blanks, one leading '=', the split into
 * references, then a sheet prefix, until parse_area gets a bare address. Areas come out in the
 * order of the text, and a repeated one is kept; add_distinct is the helper that leaves repeats
 * out.
 */
#include "engine/area_lists.h"

#include <algorithm>
#include <string_view>

#include "engine/errors.h"
#include "engine/formula/parser.h"
#include "engine/workbook.h"

namespace engine {

namespace {

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string absolute_cell(int32_t row, int32_t column) {
  return "$" + column_name(column) + "$" + std::to_string(row + 1);
}

}  // namespace

std::string unquoted_sheet_name(std::string name) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = name.substr(1, name.size() - 2);
    std::string unescaped;
    for (size_t i = 0; i < name.size(); ++i) {
      unescaped += name[i];
      if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') ++i;
    }
    name = unescaped;
  }
  return name;
}

std::vector<Area> parse_sheet_areas(const std::string& text, const Worksheet& sheet, const std::string& parameter) {
  std::vector<Area> areas;
  std::string body = trimmed(text);
  if (!body.empty() && body[0] == '=') body = body.substr(1);
  if (trimmed(body).empty()) throw_argument("The reference text is empty. (Parameter '" + parameter + "')");
  for (std::string_view part : split_references(body)) {
    std::string piece = trimmed(part);
    // The last '!' is the separator, since a quoted name may hold one itself: 'A!B'!C1 splits
    // before C1.
    size_t bang = piece.rfind('!');
    if (bang != std::string::npos) {
      const std::string name = unquoted_sheet_name(piece.substr(0, bang));
      const Worksheet* named = sheet.workbook().find_sheet(name);
      if (named == nullptr)
        throw_argument("There is no worksheet named \"" + name + "\". (Parameter '" + parameter + "')");
      // Sheets are compared by address, so the spelling of the name matters only to find_sheet.
      if (named != &sheet)
        throw_argument("Every area of a union range lies on worksheet \"" + sheet.name() + "\", not on \"" +
                       named->name() + "\". (Parameter '" + parameter + "')");
      piece = piece.substr(bang + 1);
    }
    // Also catches a prefix with nothing after it, such as "Sheet1!".
    if (piece.empty())
      throw_argument("The reference text \"" + text + "\" has an empty area. (Parameter '" + parameter + "')");
    areas.push_back(parse_area(piece));
  }
  return areas;
}

Area bounding_area(const std::vector<Area>& areas) {
  // Without this return, areas[0] would read past the end of an empty list.
  if (areas.empty()) return Area{};
  Area b = areas[0];
  for (const Area& a : areas) {
    b.first_row = std::min(b.first_row, a.first_row);
    b.first_column = std::min(b.first_column, a.first_column);
    b.last_row = std::max(b.last_row, a.last_row);
    b.last_column = std::max(b.last_column, a.last_column);
  }
  return b;
}

std::string refers_to_text(const std::string& sheet_name, const std::vector<Area>& areas) {
  const std::string prefix = formula::quote_sheet_name(sheet_name) + "!";
  std::string text = "=";
  for (const Area& a : areas) {
    // Text longer than the '=' means an area was written already; an empty list yields just "=".
    if (text.size() > 1) text += ",";
    text += prefix + absolute_cell(a.first_row, a.first_column);
    if (!a.is_single_cell()) text += ":" + absolute_cell(a.last_row, a.last_column);
  }
  return text;
}

// Only an equal area counts as held: A1:B2 and A1:A2 both stay.
size_t add_distinct(std::vector<Area>& areas, const Area& area) {
  auto found = std::find(areas.begin(), areas.end(), area);
  if (found != areas.end()) return size_t(found - areas.begin());
  areas.push_back(area);
  return areas.size() - 1;
}

}  // namespace engine
