// Auto-fill: the cells of a source area extended over a target area that holds it and reaches
// past it along its rows or its columns.
#pragma once

#include <cstdint>

#include "engine/address.h"

namespace engine {

class Worksheet;

// The values are those of the bound AutoFillType enumeration.
enum class FillType : int32_t { Copy = 0,
                                Default = 1,
                                Formats = 2,
                                Series = 3,
                                Values = 4 };

// The most cells a target area may hold.
constexpr int64_t kMaxFillCells = 1000000;

// Each line of the fill (a column when filling down or up, a row when filling right or left) is
// treated alone. A line whose source cells are all numbers, or all dates, continues as a linear
// series fitted to them (a single number repeats under Default and Values, and counts on by 1 under
// Series; a single date counts on by a day); any other line repeats its cells, formulas moved as
// copies move them. Copy repeats every line; Formats repeats the styles only; Values fills as
// Default without the styles. A target equal to the source fills nothing.
//
// EngineError Argument for a target that does not hold the source or extends it other than on one
// side, InvalidOperation for a target of more than kMaxFillCells cells, a cell filled that is part
// of an array formula, or a formula that cannot stand where it goes: all before anything changes.
void auto_fill(Worksheet& sheet, const Area& source, const Area& target, FillType type = FillType::Default);

}  // namespace engine
