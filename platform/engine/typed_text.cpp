/*
 * Turns text typed into a cell into a typed value plus a suggested number format, and writes both
 * to a worksheet. Reading tries booleans first, then numbers and dates through parse_number_text,
 * and the characters of the text then decide which kind of value the parsed double becomes. Both
 * writers fall back to a plain string when conversion is off or the reading fails, and an existing
 * number format wins over the suggested one.
 */
#include "engine/typed_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/workbook.h"

namespace engine {

namespace {
// A text of a whole number's digits alone (a sign before them) that Int64 holds: true with it in `out`.
bool whole_number_digits(std::string_view text, int64_t& out) {
  // from_chars takes no leading '+', so it is dropped, but only before a digit: "+-5" must not
  // pass as -5.
  if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

bool read_typed_text(std::string_view text, DateSystem system, TypedValue& out) {
  const std::string upper = ascii_upper(text);
  if (upper == "TRUE" || upper == "FALSE") {
    out = {CellValue::boolean(upper == "TRUE"), ""};
    return true;
  }
  double number = 0;
  if (!parse_number_text(text, system, number)) return false;
  // "2024-01-15" counts as a date; "-5" does not, its '-' being first, nor does "1e-5", because of
  // the 'e'.
  const bool looks_like_date = text.find('/') != std::string_view::npos || text.find(':') != std::string_view::npos ||
                               (text.find('-') != std::string_view::npos && text.find('-') > 0 &&
                                text.find_first_not_of("0123456789-") == std::string_view::npos);
  if (looks_like_date) {
    // "1:30" is a time alone, while "1/2/2024 1:30" takes the date format.
    const bool time_only = text.find(':') != std::string_view::npos && text.find('/') == std::string_view::npos &&
                           text.find('-') == std::string_view::npos;
    out = {CellValue::date_time(number), time_only ? "h:mm" : "m/d/yyyy"};
  } else if (int64_t whole; whole_number_digits(text, whole)) {
    out = {CellValue::integer(whole), ""};  // every digit, past 2^53 too
  } else if (number == std::trunc(number) && std::fabs(number) < 9.2e18) {
    // The bound keeps the cast inside int64_t, whose maximum is about 9.22e18; larger whole values
    // stay doubles.
    out = {CellValue::integer(static_cast<int64_t>(number)), ""};
  } else {
    out = {CellValue::number(number), ""};
  }
  if (text.find('%') != std::string_view::npos && !looks_like_date) out.format = "0%";
  return true;
}

void put_typed_text(Worksheet& sheet, int32_t row, int32_t column, std::string text, bool convert, bool set_format) {
  TypedValue typed;
  if (!convert || !read_typed_text(text, sheet.workbook().date_system(), typed)) {
    sheet.set_value(row, column, CellValue::string(text));
    return;
  }
  sheet.set_value(row, column, std::move(typed.value));
  if (set_format && *typed.format != '\0' && sheet.number_format(row, column).empty())
    sheet.set_number_format(row, column, typed.format);
}

void put_typed_text(Worksheet& sheet, const Area& area, std::optional<std::string> text, bool convert, bool set_format) {
  if (area.cell_count() > kMaxTypedCells) throw_invalid("The area " + area_name(area) + " is too large to fill with one value");
  TypedValue typed;
  // Without a text, `typed` keeps its default value and that is what fills the area.
  if (text && (!convert || !read_typed_text(*text, sheet.workbook().date_system(), typed)))
    typed = {CellValue::string(*text), ""};
  std::string format;
  if (set_format) {
    // The first cell's own format, if it has one, spreads over the whole area and replaces the
    // other cells' formats.
    format = sheet.number_format(area.first_row, area.first_column);
    if (format.empty()) format = typed.format;
  }
  std::vector<CellValue> values(size_t(area.cell_count()), typed.value);
  sheet.set_values(area, values);  // refuses before any change
  if (!format.empty())
    for (int32_t row = area.first_row; row <= area.last_row; ++row)
      for (int32_t column = area.first_column; column <= area.last_column; ++column) sheet.set_number_format(row, column, format);
}

}  // namespace engine
