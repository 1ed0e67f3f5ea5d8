// Searching the cells of a sheet: for a value or a text (in values, formulas or comments; whole,
// at the start, at the end or anywhere; by case or not; as a regular expression), for cells of a
// style, and for formulas by their text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/address.h"
#include "engine/style.h"
#include "engine/value.h"

namespace engine {

class Worksheet;

// How a text key meets the text of a cell (the values of the bound LookAtType).
enum class LookAt : int32_t { Contains = 0,
                              StartWith = 1,
                              EndWith = 2,
                              EntireContent = 3 };
// What of a cell is looked in (the values of the bound LookInType): Formulas is the formula's text
// in a formula cell and the value elsewhere; Values and OriginalValues the value (a formula's
// result); ValuesExcludeFormulaCell the value of cells without a formula; OnlyFormulas the text of
// formulas only; Comments the text of comments.
enum class LookIn : int32_t {
  Formulas = 0,
  Values = 1,
  ValuesExcludeFormulaCell = 2,
  Comments = 3,
  OnlyFormulas = 4,
  OriginalValues = 5,
};

// The settings of a search; the defaults search the whole sheet row by row, forward, from its first
// cell, for cells whose value is the whole key, ignoring the case of ASCII letters.
struct FindOptions {
  Area area{0, 0, kMaxRow, kMaxColumn};
  LookAt look_at = LookAt::EntireContent;
  LookIn look_in = LookIn::Values;
  bool case_sensitive = false;
  bool backward = false;
  bool by_rows = true;           // else column by column
  bool regex = false;            // a text key is an ECMAScript regular expression
  bool type_sensitive = false;   // a number key meets numbers only, a text key texts only, dates dates only
  bool convert_numeric = false;  // a text key that reads as a number is searched as that number
  std::optional<Style> style;    // only stored cells of this format match; without a key, all of them
  std::optional<CellPos> after;  // the search starts after this cell, in its order, wherever it lies
};

// The first cell of the area in the search's order that the key matches. A text key is matched
// against the text of what is looked in: a value that is no text by the text it shows; formulas by
// their A1 text with '='. A key that is no text matches values of its kind that equal it (numbers
// by value, whatever their kind), and, unless type-sensitive, texts that spell that number; it
// looks at values even where formulas are looked in, and meets no comment (EngineError Argument).
// An empty key finds by style alone, and needs one (Argument); so does a malformed expression.
std::optional<CellPos> find(Worksheet& sheet, const CellValue& key, const FindOptions& options = {});

// The first formula cell after `after` (row by row, the whole sheet) whose A1 text with its '='
// is the formula (a missing leading '=' is added) or, with `contains`, holds the text, ignoring the
// case of ASCII letters. An empty text is refused (Argument).
std::optional<CellPos> find_formula(const Worksheet& sheet, std::string_view text, bool contains,
                                    std::optional<CellPos> after = std::nullopt);

}  // namespace engine
