// Cells an import puts into a sheet: values and formulas laid out from a first cell, delimited text
// read into cells, the texts of a column split into the cells right of them, numeric texts turned
// into numbers, and formulas turned into their values. Each is one edit: everything is read and checked (the sheet's bounds, array
// formulas in the way, formula texts) before the first cell changes, so a refusal changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/style.h"
#include "engine/value.h"

namespace engine {

class Worksheet;

// One cell to put: a value, or a formula text when `formula`; with `style`, the cell takes that
// style too (otherwise it keeps its own).
struct CellWrite {
  int64_t row = 0, column = 0;
  bool formula = false;
  std::string text;
  CellValue value;
  std::optional<Style> style;
};

// Puts the writes in order once all are checked: a place off the sheet (ArgumentOutOfRange), a cell
// of a larger array formula, a formula that cannot stand where it goes (what set_formula throws).
void write_cells(Worksheet& sheet, const std::vector<CellWrite>& writes);

// Values along a row from (row, column), or down a column when vertical; with `formulas`, a text
// starting with '=' is put as a formula.
void import_values(Worksheet& sheet, int32_t row, int32_t column, bool vertical, std::vector<CellValue> values,
                   bool formulas = false);

// Delimited text (Csv, Tsv or TabDelimited) read by the engine's reader and laid into the sheet from
// (row, column), dates moved to the sheet's date system; numbers are read in the workbook's separators
// unless the options name others. `shown` names the text in errors.
void import_text(Worksheet& sheet, std::string_view content, const std::string& shown, FileFormat format,
                 const TextOptions& options, int32_t row, int32_t column);

// The text of each cell of `column` from `row` on (total_rows cells) split as delimited text into
// that cell and the cells right of it; later lines of one cell's text follow its first line's
// fields. Cells holding no text (numbers, formulas, empty cells) stay as they are.
void text_to_columns(Worksheet& sheet, int32_t row, int32_t column, int32_t total_rows, FileFormat format,
                     const TextOptions& options);

// Every text cell whose text reads as a number, date or time as typed (read_typed_text) holds that
// value: a date or time as a date, a number written with '.', an exponent or '%' as a number, any
// other whole number as an integer. Texts of more than 15 digits (codes, card numbers) and texts
// without a digit stay text.
void convert_numeric_texts(Worksheet& sheet);

// Every formula cell of the sheet (array formulas' cells too) keeps its calculated value only.
void remove_formulas(Worksheet& sheet);

}  // namespace engine
