/*
 * Continues each line of a source area into the rest of a target, as a fitted series or by
 * repeating cells. The first loop reads the source and puts every filled cell into a plan,
 * throwing if one cannot be filled; the second writes the plan. Positions along a line count from
 * the source's first cell, so filling up or left uses negative ones. direction_of must run first,
 * as the sizes computed after it rely on a one-sided extension.
 */
#include "engine/auto_fill.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

namespace {

enum class Direction { Down,
                       Up,
                       Right,
                       Left };

// One cell to be filled. has_value is false under Formats and styled is false under Values, and
// the write loop then leaves that half of the cell alone.
struct Planned {
  int32_t row, column;
  bool formula;
  bool has_value;
  std::string text;
  CellValue value;
  bool styled;
  Style style;
  bool unread = false;  // a file's formula the parser refused, filled as written
};

// A value of a linear series whose kind follows the source cells: whole numbers stay integers
// while the series stays whole.
CellValue series_value(double v, bool dates, bool integers) {
  if (dates) return CellValue::date_time(v);
  // The bound is 2^53, below which a double holds every whole number exactly; it also keeps the
  // cast in range.
  if (integers && std::fabs(v) < 9007199254740992.0 && v == std::floor(v)) return CellValue::integer(static_cast<int64_t>(v));
  return CellValue::number(v);
}

Direction direction_of(const Area& src, const Area& dst) {
  if (!dst.contains(src)) throw_argument("The target area " + area_name(dst) + " must hold the area " + area_name(src) + " it fills from");
  Direction d;
  if (dst.first_column == src.first_column && dst.last_column == src.last_column)
    d = dst.last_row > src.last_row ? Direction::Down : Direction::Up;
  else if (dst.first_row == src.first_row && dst.last_row == src.last_row)
    d = dst.last_column > src.last_column ? Direction::Right : Direction::Left;
  else
    throw_argument("The target area " + area_name(dst) + " must extend " + area_name(src) +
                   " along its rows or along its columns only");
  // Containment and matching columns still allow growth both ways: rows 3 to 4 into rows 1 to 6
  // come out as Down and are refused here because the first rows differ. Equal areas come out as
  // Up and pass.
  if ((d == Direction::Down && dst.first_row != src.first_row) || (d == Direction::Up && dst.last_row != src.last_row) ||
      (d == Direction::Right && dst.first_column != src.first_column) ||
      (d == Direction::Left && dst.last_column != src.last_column))
    throw_argument("The target area " + area_name(dst) + " must extend " + area_name(src) + " on one side only");
  return d;
}

}  // namespace

void auto_fill(Worksheet& sheet, const Area& src, const Area& dst, FillType type) {
  if (int32_t(type) < int32_t(FillType::Copy) || int32_t(type) > int32_t(FillType::Values))
    throw_argument("An auto-fill type is between 0 and 4, not " + std::to_string(int32_t(type)));
  const Direction direction = direction_of(src, dst);
  if (dst == src) return;
  if (dst.cell_count() > kMaxFillCells) throw_invalid("The target area " + area_name(dst) + " is too large to fill");

  const bool vertical = direction == Direction::Down || direction == Direction::Up;
  const bool backwards = direction == Direction::Up || direction == Direction::Left;
  const int32_t length = vertical ? src.row_count() : src.column_count();  // cells per source line
  const int32_t fill = (vertical ? dst.row_count() : dst.column_count()) - length;
  const int32_t lines = vertical ? src.column_count() : src.row_count();
  const bool with_values = type != FillType::Formats;
  const bool with_styles = type != FillType::Values;

  // The place of the k-th cell of a line, counting from the source's first cell (k < 0 before it).
  auto place = [&](int32_t line, int64_t k, int32_t& row, int32_t& column) {
    row = vertical ? static_cast<int32_t>(src.first_row + k) : src.first_row + line;
    column = vertical ? src.first_column + line : static_cast<int32_t>(src.first_column + k);
  };

  // Every cell filled is planned and checked before the first changes.
  std::vector<Planned> plan;
  for (int32_t line = 0; line < lines; ++line) {
    std::vector<CellValue> values(static_cast<size_t>(length));
    bool numbers = true, dates = true, integers = true;
    for (int32_t k = 0; k < length; ++k) {
      int32_t row, column;
      place(line, k, row, column);
      const Cell* cell = sheet.find_cell(row, column);
      CellValue v = cell && !cell->has_formula() ? cell->value : CellValue();
      CellType kind = v.type();
      // A formula clears all three flags, so one in a line of numbers makes the whole line repeat.
      if (cell && cell->has_formula()) kind = CellType::String;  // formulas repeat
      numbers = numbers && (kind == CellType::Int || kind == CellType::Double);
      dates = dates && kind == CellType::DateTime;
      integers = integers && kind == CellType::Int;
      values[static_cast<size_t>(k)] = v;
    }
    const bool series = with_values && type != FillType::Copy && (numbers || dates) &&
                        (length > 1 || type == FillType::Series || dates);
    // Least-squares line through (k, value): exact for an arithmetic progression.
    double slope = 1, intercept = 0;
    if (series) {
      if (length == 1) {
        intercept = values[0].as_double();
      } else {
        double n = length, sk = 0, sv = 0, skk = 0, skv = 0;
        for (int32_t k = 0; k < length; ++k) {
          double v = values[static_cast<size_t>(k)].as_double();
          sk += k;
          sv += v;
          skk += double(k) * k;
          skv += k * v;
        }
        // The positions 0 to n - 1 differ, so with two or more cells the divisor is never 0. The
        // values 1, 2, 4 give (3 * 10 - 3 * 7) / (3 * 5 - 3 * 3) = 1.5 and an intercept of 0.833,
        // so the next cell gets 5.333.
        slope = (n * skv - sk * sv) / (n * skk - sk * sk);
        intercept = (sv - slope * sk) / n;
      }
    }
    for (int32_t i = 0; i < fill; ++i) {
      // k: the position of the filled cell; s: the source cell it repeats.
      int64_t k = backwards ? -1 - int64_t(i) : int64_t(length) + i;
      // % keeps the sign of k, so the length is added before a second %: with 3 source cells, k =
      // -1 gives 2, the last of them, and so does k = -4.
      int32_t s = static_cast<int32_t>(((k % length) + length) % length);
      int32_t row, column, from_row, from_column;
      place(line, k, row, column);
      place(line, s, from_row, from_column);
      Planned p{row, column, false, with_values, "", CellValue(), with_styles, Style()};
      const Cell* cell = sheet.find_cell(from_row, from_column);
      if (with_values) {
        if (series) {
          double v = intercept + slope * static_cast<double>(k);
          // Drops the rounding error of the fit, or a series of integers could reach 2.9999999999
          // and turn into a Double.
          if (std::fabs(v - std::round(v)) < 1e-9 * std::max(1.0, std::fabs(v))) v = std::round(v);
          p.value = series_value(v, dates, integers);
        } else if (cell && cell->has_formula()) {
          p.formula = true;
          p.text = sheet.moved_formula(from_row, from_column, row, column);
          p.unread = formula::is_unread(cell->tree());
          // The parser has refused an unread formula already, so checking it again would stop the
          // fill.
          if (!p.unread) sheet.check_formula(row, column, p.text);
        } else if (cell) {
          // With no stored source cell, p.value stays a default CellValue, and that is still
          // written over the target.
          p.value = cell->value;
        }
      }
      if (with_styles) p.style = sheet.style(from_row, from_column);
      Area array;
      // Asked under every fill type, so even Formats refuses a cell of an array formula.
      if (sheet.array_area(row, column, array))
        throw_invalid("Cell " + cell_name(row, column) + " is part of an array formula and cannot be filled");
      plan.push_back(std::move(p));
    }
  }
  for (const Planned& p : plan) {
    // Tested first, because an unread formula has p.formula set as well.
    if (p.unread)
      sheet.load_unread_formula(p.row, p.column, p.text, nullptr);
    else if (p.formula)
      sheet.set_formula(p.row, p.column, p.text);
    else if (p.has_value)
      sheet.set_value(p.row, p.column, p.value);
    // Set last, so the planned style stands whatever writing the contents did to it.
    if (p.styled) sheet.set_style(p.row, p.column, p.style);
  }
}

}  // namespace engine
