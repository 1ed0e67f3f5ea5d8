// Sorting the lines of a sheet's area by keys, as spreadsheet programs sort, and the sort state a
// file keeps of the last sort.
//
// The order of one key, ascending (descending reverses the first four):
//   1. numbers (dates and times as their serials), least first;
//   2. texts, ignoring case by the root collation (case-sensitive: a lower-case letter before its
//      capital where the texts differ only in case);
//   3. logical values, FALSE before TRUE;
//   4. error values, all equal;
//   5. blank cells (and empty texts), last in either order.
// A key with a custom list orders the texts of the list first, in the list's order (ignoring case),
// then every other value as above. Lines whose keys are all equal keep their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/address.h"
#include "engine/datetime.h"
#include "engine/sheet_shift.h"
#include "engine/value.h"

namespace engine {

class Worksheet;

struct SortKey {
  int32_t index = 0;  // the sheet's column the key reads (its row, sorting left to right)
  bool descending = false;
  std::vector<std::string> custom_list;  // empty: the values' own order
};

struct SortOptions {
  std::vector<SortKey> keys;  // the first decides, the next breaks its ties, ...
  bool has_headers = false;   // the area's first row (first column, left to right) stays where it is
  bool case_sensitive = false;
  bool left_to_right = false;  // the columns of the area are sorted, by the rows the keys name
  bool as_number = false;      // a text that reads as a number sorts as that number
};

// What a file keeps of a sort: the lines sorted (without a header) and each key's line across them.
struct SortCondition {
  Area area;
  bool descending = false;
  std::string custom_list;  // the list's texts joined by ','
  bool operator==(const SortCondition& o) const {
    return area == o.area && descending == o.descending && custom_list == o.custom_list;
  }
};
struct SortState {
  Area area;
  bool by_columns = false;  // left to right
  bool case_sensitive = false;
  std::vector<SortCondition> conditions;
  bool operator==(const SortState& o) const {
    return area == o.area && by_columns == o.by_columns && case_sensitive == o.case_sensitive &&
           conditions == o.conditions;
  }
};
// A file's sort state holds at most this many conditions.
constexpr size_t kMaxSortConditions = 64;

// The order of two values under one key (< 0: `a` first), with blanks last whatever the order.
int compare_for_sort(const CellValue& a, const CellValue& b, const SortKey& key, const SortOptions& options,
                     DateSystem system);

// The new order of lines whose key values are given, line after line (`values[line * keys + key]`
// for the options' keys; null for a blank): the original line of each place, the sort stable. Each
// value is made ready for comparing once (its class, its place in a custom list, its number, its
// text's characters' ranks where every text of the key has them, else its text's order key, made
// once for each distinct text), so that comparing two lines reads no cell and folds no text.
std::vector<size_t> sort_order(const std::vector<const CellValue*>& values, const SortOptions& options,
                               DateSystem system);

// Sorts the lines of the area (the rows, or the columns left to right) by the options' keys: the
// cells' values, formulas (their relative references moved as the cell moved, as a copy moves them),
// styles and rich text, with the comments and the hyperlinks of single lines, move with their line.
// Records the sort state: the auto-filter's when the area lies in its range, else the sheet's. The
// result is the original row (column) of each line sorted, in its new order, the header left out.
// Throws EngineError (nothing changes) without keys, for a key outside the area, or when an array
// formula or a merged area lies in the lines to sort.
std::vector<int32_t> sort_area(Worksheet& sheet, const Area& area, const SortOptions& options);

// A sort state's areas follow rows and columns inserted and deleted; false when its lines go.
bool follow_sort_state(SortState& state, const SheetShift& shift);

}  // namespace engine
