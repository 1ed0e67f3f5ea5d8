// Rewriting the references of a parsed formula when the sheet around it changes.
#pragma once

#include <functional>
#include <vector>

#include "engine/formula/ast.h"

namespace engine::formula {

enum class Axis : uint8_t { Rows, Columns };

// Rows (or columns) inserted before `at` (count > 0) or deleted from `at` on (count < 0) on a
// sheet: references to that sheet follow their cells; a reference whose cells are all deleted (or
// pushed off the sheet) becomes #REF!, an area loses the deleted part. true if anything changed.
bool shift_references(Node& n, int sheet_id, Axis axis, int32_t at, int32_t count);

// Rewrites the sheet of each reference: map returns the new id, or -1 when the sheet is gone.
bool remap_sheets(Node& n, const std::function<int(int)>& map);

// Moves the relative parts of references by an offset, as copying a formula to another cell does;
// a reference that leaves the sheet becomes #REF!.
void translate_relative(Node& n, int32_t row_offset, int32_t column_offset);

// The references and the names a formula reads.
void collect_references(const Node& n, std::vector<const Ref*>& refs, std::vector<const Node*>& names);

// Marks every reference as written with its sheet ("Sheet1!A1"), as names keep them.
void make_sheets_explicit(Node& n);

// Shifts one interval [lo, hi] of an axis; false when nothing of it remains.
bool shift_interval(int32_t& lo, int32_t& hi, int32_t at, int32_t count, int32_t max);

}  // namespace engine::formula
