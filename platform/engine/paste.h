// What a copy of cells carries, as the paste options of spreadsheet programs name it.
#pragma once

#include <cstdint>

namespace engine {

// The values of the bound enumeration PasteType.
enum class PasteType : int32_t {
  All,
  Default,
  AllExceptBorders,
  DefaultExceptBorders,
  ColumnWidths,
  RowHeights,
  Comments,
  Formats,
  Formulas,
  FormulasAndNumberFormats,
  Validation,
  Values,
  ValuesAndFormats,
  ValuesAndNumberFormats
};

struct PasteOptions {
  PasteType type = PasteType::All;
  bool skip_blanks = false;   // a source cell without a value or formula leaves its destination as it is
  bool only_visible = false;  // the source's hidden rows and columns are left out, the others close up
  bool transpose = false;     // the source's rows become the destination's columns
};

}  // namespace engine
