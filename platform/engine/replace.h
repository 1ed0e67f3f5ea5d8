// Replacing in the cells of a workbook or of one sheet: a text in the texts of the cells, or a
// value by another. Each is one edit: every cell it changes is found and checked before the first
// changes, so that it completes or changes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace engine {

class Workbook;
class Worksheet;

// How a placeholder matches the text of a cell: ASCII letters compared ignoring case unless
// case_sensitive; the whole text only (match_entire), or each place it stands, left to right without
// overlaps.
struct ReplaceOptions {
  bool case_sensitive = true;
  bool match_entire = false;
};

// What takes the placeholder's place: a text, made by `text` when a cell first needs it (a
// number's text costs more than a search that finds nothing); and a cell whose whole text is the
// placeholder takes `whole` instead, when given.
struct ReplaceBy {
  std::function<std::string()> text;
  const CellValue* whole = nullptr;
};

// The placeholder (not empty: EngineError Argument) replaced in every text cell without a formula
// of the workbook's sheets, or of one sheet, in sheet and row order; the number of cells changed.
size_t replace(Workbook& book, std::string_view placeholder, const ReplaceBy& by, const ReplaceOptions& options = {});
size_t replace(Worksheet& sheet, std::string_view placeholder, const ReplaceBy& by, const ReplaceOptions& options = {});

// Each cell of the workbook whose whole text is the placeholder takes the values: the first in the
// cell, the next ones in the cells below it (vertical) or right of it, as far as the sheet goes;
// the number of cells written. A cell written that is part of an array formula refuses the whole
// edit before anything changes.
size_t replace_with_values(Workbook& book, std::string_view placeholder, const std::vector<CellValue>& values,
                           bool vertical);

// Every cell without a formula of the workbook whose value `matches` takes `now`; the number changed.
size_t replace_values(Workbook& book, const std::function<bool(const CellValue&)>& matches, const CellValue& now);

}  // namespace engine
