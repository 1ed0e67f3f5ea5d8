/*
 * Finds rows that repeat an earlier row and closes the gaps they leave, working in two phases. The
 * first builds a text key for each compared cell, notes the rows to keep and collects what those
 * rows hold as pending moves, so refusals come while the sheet is still untouched. The second
 * writes the moves to their new rows and clears the rows left over at the bottom.
 */
#include "engine/duplicates.h"

#include <cstdio>
#include <set>
#include <string>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

// The leading letter keeps kinds apart: the number 1 gives "n1" and the text "1" gives "s1", so
// they do not count as duplicates, while "Abc" and "ABC" both give "sabc".
std::string duplicate_key(const CellValue& v) {
  switch (v.type()) {
  case CellType::Empty: return "e";
  case CellType::Bool: return v.as_bool() ? "b1" : "b0";
  case CellType::Int:
  case CellType::Double:
  case CellType::DateTime: {
    char buffer[40];
    // Seventeen significant digits tell any two different doubles apart, and a whole number 2 and
    // a double 2.0 both come out as "n2".
    std::snprintf(buffer, sizeof buffer, "n%.17g", v.as_double());
    return buffer;
  }
  case CellType::String: return "s" + ascii_lower(v.as_string());
  case CellType::Error: return "x" + std::to_string(static_cast<int>(v.as_error()));
  }
  return "";
}

namespace {

// A cell as it moves up: what it holds (a value, or its formula moved), its style; or nothing.
struct Moved {
  int32_t row, column;
  bool stored, formula;
  std::string text;
  CellValue value;
  uint32_t style;
  bool unread = false;  // a file's formula the parser refused, moved as written
};

}  // namespace

void remove_duplicates(Worksheet& sheet, const Area& area, bool has_headers, const std::vector<int32_t>& offsets) {
  std::vector<int32_t> columns;
  if (offsets.empty())
    for (int32_t column = area.first_column; column <= area.last_column; ++column) columns.push_back(column);
  for (int32_t offset : offsets) {
    if (offset < 0 || offset >= area.column_count())
      throw_out_of_range("A column offset must lie within the area (0 to " + std::to_string(area.column_count() - 1) +
                         "). (Parameter 'columnOffsets')");
    columns.push_back(area.first_column + offset);
  }
  if (area.cell_count() > kMaxDuplicateCells) throw_invalid("The area is too large to remove duplicates from.");
  const int32_t first = area.first_row + (has_headers ? 1 : 0);
  std::vector<int32_t> kept;
  std::set<std::vector<std::string>> seen;
  for (int32_t row = first; row <= area.last_row; ++row) {
    std::vector<std::string> key;
    for (int32_t column : columns) key.push_back(duplicate_key(sheet.value(row, column)));
    // The insert succeeds for the first row with a key, so the earliest of equal rows stays and
    // the kept rows remain in ascending order.
    if (seen.insert(std::move(key)).second) kept.push_back(row);
  }
  // With nothing to remove the sheet is left alone, even when it holds array formulas. An area of
  // just a header gives 0 == 0 and ends here too.
  if (static_cast<int64_t>(kept.size()) == int64_t(area.last_row) - first + 1) return;
  for (int32_t row = first; row <= area.last_row; ++row)
    for (int32_t column = area.first_column; column <= area.last_column; ++column) {
      Area array;
      if (sheet.array_area(row, column, array))
        throw_invalid("The area holds part of an array formula at " + cell_name(row, column) +
                      "; duplicates cannot be removed from it.");
    }
  // Every moved cell is read and its formula checked where it lands before the first change.
  std::vector<Moved> moves;
  for (size_t i = 0; i < kept.size(); ++i) {
    const int32_t to = first + static_cast<int32_t>(i);
    // Rows above the first duplicate already stand in place. For rows 5 to 9 where 7 repeats 5,
    // the kept rows are 5, 6, 8 and 9: 8 moves to 7, 9 to 8, and row 9 is cleared.
    if (kept[i] == to) continue;
    for (int32_t column = area.first_column; column <= area.last_column; ++column) {
      Moved m{to, column, false, false, "", CellValue(), 0};
      if (const Cell* cell = sheet.find_cell(kept[i], column)) {
        m.stored = true;
        m.style = cell->style();
        if (cell->has_formula()) {
          m.formula = true;
          m.text = sheet.moved_formula(kept[i], column, to, column);
          m.unread = formula::is_unread(cell->tree());
          if (!m.unread) sheet.check_formula(to, column, m.text);
        } else {
          m.value = cell->value;
        }
      }
      moves.push_back(std::move(m));
    }
  }
  for (const Moved& m : moves) {
    // An empty source cell must still empty its target, or the old content of that row would show
    // through.
    if (!m.stored) {
      sheet.clear(Area::cell(m.row, m.column));
      continue;
    }
    if (m.unread)
      sheet.load_unread_formula(m.row, m.column, m.text, nullptr);
    else if (m.formula)
      sheet.set_formula(m.row, m.column, m.text);
    else
      sheet.set_value(m.row, m.column, m.value);
    sheet.set_style_id(m.row, m.column, m.style);
  }
  sheet.clear(Area{first + static_cast<int32_t>(kept.size()), area.first_column, area.last_row, area.last_column});
}

void remove_duplicates(Worksheet& sheet) {
  Area used;
  if (sheet.used_area(used)) remove_duplicates(sheet, used, false);
}

}  // namespace engine
