// A text as a user types it into a cell: what value it reads as, and the number format the cell
// then shows it in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/address.h"
#include "engine/datetime.h"
#include "engine/value.h"

namespace engine {

class Worksheet;

// TRUE and FALSE (in any case) read as booleans; a number, date or time (parse_number_text) as its
// value: a date when it is written with '/' or ':', or with a '-' after the first character among
// digits only, else a whole number as an integer and any other as a number. `format` is the number
// format the cell shows it in when it has none: "m/d/yyyy" for a date, "h:mm" for a time of day,
// "0%" for a percent, "" for the others. false for a text that reads as none of these.
struct TypedValue {
  CellValue value;
  const char* format = "";
};
bool read_typed_text(std::string_view text, DateSystem system, TypedValue& out);

// Puts a text into a cell as typed when `convert` (read_typed_text; any other text as a text),
// else as a text; with `set_format`, a cell without a number format takes the one the text shows in.
void put_typed_text(Worksheet& sheet, int32_t row, int32_t column, std::string text, bool convert, bool set_format);
// The same text put into every cell of an area (at most kMaxTypedCells; no text empties them): each
// takes the value the first cell reads it as, and with `set_format` the number format the first
// cell then shows. A cell of an array formula larger than the area refuses the edit before any cell
// changes.
constexpr int64_t kMaxTypedCells = 1000000;
void put_typed_text(Worksheet& sheet, const Area& area, std::optional<std::string> text, bool convert, bool set_format);

}  // namespace engine
