/*
 * Runs each multi-area edit as a pass that only reads and throws, then a pass that writes through
 * the sheet's single-area calls. Nothing here undoes a write, so a new check belongs before the
 * first write. Filling and typing share one strict array formula test, while merging hands a
 * looser one to the same cell walk.
 */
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
  // The area asked for is ignored: an array of two cells is refused even when the areas hold all
  // of it, unlike in merge.
  check_arrays(sheet, areas, "change", [](const Area&, const Area& array) { return !array.is_single_cell(); });
}

}  // namespace

// Cuts the sheet into blocks at every area's edges and adds up the blocks some area covers. A1:B2
// with B2:C3 gives the edges 0, 1, 2, 3 both ways, so nine blocks of one cell, of which 7 are
// covered, not 4 + 4 = 8.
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
  // No edge runs through a block, so its first cell answers for all of it. Writing i + 1 < size
  // keeps an empty list from wrapping below zero; it totals 0.
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    for (size_t j = 0; j + 1 < columns.size(); ++j)
      if (std::any_of(areas.begin(), areas.end(), [&](const Area& a) { return a.contains(rows[i], columns[j]); }))
        total += int64_t(rows[i + 1] - rows[i]) * (columns[j + 1] - columns[j]);
  return total;
}

void set_value(Worksheet& sheet, const std::vector<Area>& areas, const CellValue& value) {
  check_areas(areas);
  // An area alone never has more cells than the distinct total, so this also bounds the vector
  // built for each area below.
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
  // Single cells take part in these overlap checks although they are not merged later; an area
  // listed twice is refused as overlapping itself.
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
  // A loop of its own, so a refusal of the last area comes before the first is styled.
  for (const Area& a : areas) sheet.check_style_area(a);
  for (const Area& a : areas) sheet.apply_style(a, style, flags);
}

}  // namespace engine
