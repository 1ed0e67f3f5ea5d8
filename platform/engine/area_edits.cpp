#include "engine/area_edits.h"

#include <algorithm>

#include "engine/errors.h"
#include "engine/typed_text.h"
#include "engine/workbook.h"

namespace engine {

namespace {

void check_areas(const std::vector<Area>& areas) {
  for (const Area& a : areas) make_area(a.first_row, a.first_column, a.last_row, a.last_column);
}

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A sheet's name as a reference writes it, without its quotes.
std::string unquoted(std::string name) {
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

// Refuses a cell of the areas that `cut` says an array formula's area is cut by.
template <class Cut>
void check_arrays(const Worksheet& sheet, const std::vector<Area>& areas, const char* what, Cut cut) {
  for (const Area& a : areas)
    sheet.for_each_cell(a, [&](int32_t, int32_t, const Cell& c) {
      if (c.in_array() && cut(a, c.array_area()))
        throw_invalid(std::string("Cannot ") + what + " part of the array formula in " + area_name(c.array_area()));
    });
}

// A write refuses every array formula of more than one cell it meets, as Worksheet::set_values does.
void check_writable(const Worksheet& sheet, const std::vector<Area>& areas) {
  check_arrays(sheet, areas, "change", [](const Area&, const Area& array) { return !array.is_single_cell(); });
}

}  // namespace

std::vector<Area> parse_sheet_areas(const std::string& text, const Worksheet& sheet, const std::string& parameter) {
  std::vector<Area> areas;
  std::string body = trimmed(text);
  if (!body.empty() && body[0] == '=') body = body.substr(1);
  if (trimmed(body).empty()) throw_argument("The reference text is empty. (Parameter '" + parameter + "')");
  for (std::string_view part : split_references(body)) {
    std::string piece = trimmed(part);
    size_t bang = piece.rfind('!');
    if (bang != std::string::npos) {
      const std::string name = unquoted(piece.substr(0, bang));
      const Worksheet* named = sheet.workbook().find_sheet(name);
      if (named == nullptr)
        throw_argument("There is no worksheet named \"" + name + "\". (Parameter '" + parameter + "')");
      if (named != &sheet)
        throw_argument("Every area of a union range lies on worksheet \"" + sheet.name() + "\", not on \"" +
                       named->name() + "\". (Parameter '" + parameter + "')");
      piece = piece.substr(bang + 1);
    }
    if (piece.empty())
      throw_argument("The reference text \"" + text + "\" has an empty area. (Parameter '" + parameter + "')");
    areas.push_back(parse_area(piece));
  }
  return areas;
}

Area bounding_area(const std::vector<Area>& areas) {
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

int64_t distinct_cell_count(const std::vector<Area>& areas) {
  std::vector<int32_t> rows, columns;
  for (const Area& a : areas) {
    rows.push_back(a.first_row);
    rows.push_back(a.last_row + 1);
    columns.push_back(a.first_column);
    columns.push_back(a.last_column + 1);
  }
  auto distinct = [](std::vector<int32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  distinct(rows);
  distinct(columns);
  int64_t total = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    for (size_t j = 0; j + 1 < columns.size(); ++j)
      if (std::any_of(areas.begin(), areas.end(), [&](const Area& a) { return a.contains(rows[i], columns[j]); }))
        total += int64_t(rows[i + 1] - rows[i]) * (columns[j + 1] - columns[j]);
  return total;
}

void set_value(Worksheet& sheet, const std::vector<Area>& areas, const CellValue& value) {
  check_areas(areas);
  if (distinct_cell_count(areas) > kMaxFilledCells) throw_invalid("The areas are too large to fill with one value");
  check_writable(sheet, areas);
  for (const Area& a : areas) {
    std::vector<CellValue> values(size_t(a.cell_count()), value);
    sheet.set_values(a, values);
  }
}

void put_typed_text(Worksheet& sheet, const std::vector<Area>& areas, const std::optional<std::string>& text, bool convert,
                    bool set_format) {
  check_areas(areas);
  for (const Area& a : areas)
    if (a.cell_count() > kMaxTypedCells) throw_invalid("The area " + area_name(a) + " is too large to fill with one value");
  check_writable(sheet, areas);
  for (const Area& a : areas) put_typed_text(sheet, a, text, convert, set_format);
}

void merge(Worksheet& sheet, const std::vector<Area>& areas) {
  check_areas(areas);
  for (size_t i = 0; i < areas.size(); ++i) {
    for (size_t j = i + 1; j < areas.size(); ++j)
      if (areas[i].intersects(areas[j]))
        throw_invalid("Cannot merge overlapping areas " + area_name(areas[i]) + " and " + area_name(areas[j]));
    for (const Area& merged : sheet.merged_areas())
      if (merged.intersects(areas[i]) && merged != areas[i])
        throw_invalid("Cannot merge " + area_name(areas[i]) + ": it overlaps the merged area " + area_name(merged));
  }
  std::vector<Area> merging;
  for (const Area& a : areas)
    if (!a.is_single_cell()) merging.push_back(a);
  check_arrays(sheet, merging, "merge", [](const Area& a, const Area& array) { return !a.contains(array); });
  for (const Area& a : merging) sheet.merge(a, false);  // an area merged already is left as it is
}

void apply_style(Worksheet& sheet, const std::vector<Area>& areas, const Style& style, const StyleFlags& flags) {
  for (const Area& a : areas) sheet.check_style_area(a);
  for (const Area& a : areas) sheet.apply_style(a, style, flags);
}

}  // namespace engine
