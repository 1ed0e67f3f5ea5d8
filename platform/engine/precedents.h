// What a formula reads: the areas its references and the defined names it uses stand for.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/address.h"

namespace engine {

class Workbook;
class Worksheet;

// One area a formula reads: the id of its sheet (below -1 for a sheet of a linked workbook), the
// area, and whether it was written as an area (a range, whole rows or columns, or a name's area of
// more than one cell).
struct FormulaArea {
  int sheet_id;
  Area area;
  bool is_area;
};

// The areas the formula of a cell reads, from its parsed tree: each reference (deleted ones, and
// those of a sheet or link that is gone, left out), then each defined name as the areas it refers
// to (a name of the cell's sheet before a workbook name; a linked workbook's names left out). Each
// area once, in that order. Empty for a cell without a formula.
std::vector<FormulaArea> formula_areas(const Workbook& wb, const Worksheet& sheet, int32_t row, int32_t column);

}  // namespace engine
