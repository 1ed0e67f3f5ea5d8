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

// A formula tree serves every cell whose formula is the same but for where it stands: there it
// means the tree moved by the cell's distance from the cell it was parsed for. Moving adds the
// offset to the relative parts of the references (whole rows and columns span their other axis
// with '$' parts); references to deleted cells stay as they are.
inline Area moved_area(const Ref& r, int32_t row_offset, int32_t column_offset) {
  if (r.deleted || r.sheet_deleted) return r.area;
  Area a = r.area;
  if (!r.abs_first_row) a.first_row += row_offset;
  if (!r.abs_last_row) a.last_row += row_offset;
  if (!r.abs_first_column) a.first_column += column_offset;
  if (!r.abs_last_column) a.last_column += column_offset;
  return a;
}
// The tree moved in place, for an offset that same_when_moved accepted.
void move_relative(Node& n, int32_t row_offset, int32_t column_offset);
// Whether `moved` is `base` moved by the offset, field by field: only then does the one stand for
// the other (and every moved reference lies on the sheet, since `moved` was parsed).
bool same_when_moved(const Node& base, const Node& moved, int32_t row_offset, int32_t column_offset);
// The same for one reference of them.
bool same_ref_when_moved(const Ref& base, const Ref& moved, int32_t row_offset, int32_t column_offset);

// The references and the names a formula reads.
void collect_references(const Node& n, std::vector<const Ref*>& refs, std::vector<const Node*>& names);

// Marks every reference as written with its sheet ("Sheet1!A1"), as names keep them.
void make_sheets_explicit(Node& n);

// Shifts one interval [lo, hi] of an axis; false when nothing of it remains.
bool shift_interval(int32_t& lo, int32_t& hi, int32_t at, int32_t count, int32_t max);

}  // namespace engine::formula
