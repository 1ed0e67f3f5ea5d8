// Cell positions and rectangular areas, zero-based, and their A1 names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr int32_t kMaxRow = 1048575;   // last row index
constexpr int32_t kMaxColumn = 16383;  // last column index ("XFD")

struct CellPos {
  int32_t row = 0;
  int32_t column = 0;
  bool operator==(const CellPos& o) const { return row == o.row && column == o.column; }
  bool operator!=(const CellPos& o) const { return !(*this == o); }
  bool operator<(const CellPos& o) const { return row != o.row ? row < o.row : column < o.column; }
};

struct Area {
  int32_t first_row = 0;
  int32_t first_column = 0;
  int32_t last_row = 0;
  int32_t last_column = 0;

  static Area cell(int32_t row, int32_t column) { return {row, column, row, column}; }
  int32_t row_count() const { return last_row - first_row + 1; }
  int32_t column_count() const { return last_column - first_column + 1; }
  int64_t cell_count() const { return int64_t(row_count()) * column_count(); }
  bool is_single_cell() const { return first_row == last_row && first_column == last_column; }
  bool contains(int32_t row, int32_t column) const {
    return row >= first_row && row <= last_row && column >= first_column && column <= last_column;
  }
  bool contains(const Area& o) const {
    return o.first_row >= first_row && o.last_row <= last_row && o.first_column >= first_column &&
           o.last_column <= last_column;
  }
  bool intersects(const Area& o) const {
    return first_row <= o.last_row && o.first_row <= last_row && first_column <= o.last_column &&
           o.first_column <= last_column;
  }
  bool operator==(const Area& o) const {
    return first_row == o.first_row && first_column == o.first_column && last_row == o.last_row &&
           last_column == o.last_column;
  }
  bool operator!=(const Area& o) const { return !(*this == o); }
};

// Range checks; they throw EngineError (ArgumentOutOfRange) naming the value and the range.
// Inline: every cell call makes them, and only a failing one needs the message.
[[noreturn]] void throw_row_out_of_range(int64_t row);
[[noreturn]] void throw_column_out_of_range(int64_t column);
inline void check_row(int64_t row) {
  if (row < 0 || row > kMaxRow) throw_row_out_of_range(row);
}
inline void check_column(int64_t column) {
  if (column < 0 || column > kMaxColumn) throw_column_out_of_range(column);
}
inline void check_cell(int64_t row, int64_t column) {
  check_row(row);
  check_column(column);
}
// An area from its corners; a reversed area is an Argument error.
Area make_area(int64_t first_row, int64_t first_column, int64_t last_row, int64_t last_column);
// An area from a corner and its size (both counts at least 1).
Area area_from_size(int64_t first_row, int64_t first_column, int64_t total_rows, int64_t total_columns);

// "A" for 0 ... "XFD" for 16383.
std::string column_name(int32_t column);
// The index of a column name ("A", "xfd"); throws for anything else.
int32_t parse_column_name(std::string_view name);
// "A1" for (0, 0).
std::string cell_name(int32_t row, int32_t column);
// "A1" or "A1:B2".
std::string area_name(const Area& area);
// area_name, but whole columns "C:D" and whole rows "2:5".
std::string area_address(const Area& area);

// "A1", "$B$7", "xfd1048576" (case-insensitive, '$' allowed); false for anything else.
bool try_parse_cell_name(std::string_view name, CellPos& out);
// As above but throws EngineError: Argument for a malformed name, ArgumentOutOfRange beyond the sheet.
CellPos parse_cell_name(std::string_view name);
// "A1:B2", "B2:A1" is refused as reversed, a single "A1" is a one-cell area, "A:C" whole columns,
// "2:5" whole rows.
Area parse_area(std::string_view text);
// The parts of a list of references joined by commas outside quoted sheet names ("A1, 'a,b'!B2"),
// each without the spaces around it.
std::vector<std::string_view> split_references(std::string_view text);
// An area without a hole, appended to `out`: the parts above, left of, right of and below it, so
// the first of them keeps the area's first cell where the hole does not take it.
void area_without(const Area& a, const Area& hole, std::vector<Area>& out);

}  // namespace engine
