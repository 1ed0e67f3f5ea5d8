// Rewriting the references of a parsed formula when the sheet around it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/formula/ast.h"

namespace engine::formula {

enum class Axis : uint8_t { Rows,
                            Columns };

// The lines of the other axis that a shift moves: all of them, or those of a band of columns (a
// shift of rows) or of rows (of columns). A reference follows the shift only where its lines of
// the other axis all lie in the band; one that only meets the band stays as it is.
struct Band {
  int32_t first = 0;
  int32_t last = std::numeric_limits<int32_t>::max();
  bool holds(int32_t lo, int32_t hi) const { return lo >= first && hi <= last; }
};

// Rows (or columns) inserted before `at` (count > 0) or deleted from `at` on (count < 0) on a
// sheet, in the band: references to that sheet follow their cells; a reference whose cells are all
// deleted (or pushed off the sheet) becomes #REF!, an area loses the deleted part. true if anything
// changed.
bool shift_references(Node& n, int sheet_id, Axis axis, int32_t at, int32_t count, Band band = {});

// References to the sheet that lie wholly in `from` (not whole rows or columns) move by the offset,
// as they follow cells cut from there and put there moved. true if any did.
bool move_references(Node& n, int sheet_id, const Area& from, int32_t row_offset, int32_t column_offset);

// The references of a tree, in order: those of a copy of it come in the same order.
void list_references(const Node& n, std::vector<const Ref*>& out);

// Whether shift_references makes of the references `from` (a tree's, listed) at an offset what the
// references `to` stand for at another, where `to` are those of the same tree or of a copy of it
// that differs in the places of references only (edited): then the tree of `to` serves a cell that
// shares the tree of `from` where the cell stands after the shift. false where the shift deletes a
// reference (which keeps the place it had, cell by cell). References to other sheets are the same
// moved.
bool shifts_to(const std::vector<const Ref*>& from, int32_t from_row, int32_t from_column,
               const std::vector<const Ref*>& to, int32_t to_row, int32_t to_column, int sheet_id, Axis axis, int32_t at,
               int32_t count, Band band = {});

// Rewrites the sheet of each reference (and of each qualified name): map returns the new id, or -1
// when the sheet is gone. Ids below -1 are those of linked workbooks' sheets. An end of a span of
// sheets that is gone takes `inward(gone, other end)`, the next sheet toward the other end (-1 for
// none; without `inward` the span is gone); a span whose ends meet is of that one sheet.
bool remap_sheets(Node& n, const std::function<int(int)>& map, const std::function<int(int, int)>& inward = nullptr);

// Moves the relative parts of references by an offset, as copying a formula to another cell does;
// a reference that leaves the sheet becomes #REF!.
void translate_relative(Node& n, int32_t row_offset, int32_t column_offset);

// The formula of the cell `from` as a transposed copy of it at `to` reads: a reference relative in
// both its rows and columns takes the offsets of its corners from `from` swapped, from `to`; any
// other moves as translate_relative moves it. A reference that leaves the sheet becomes #REF!.
void transpose_relative(Node& n, CellPos from, CellPos to);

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
// the other (and every moved reference lies on the sheet, since `moved` was parsed). Their formulas'
// spaces are compared apart (same_spaces).
bool same_when_moved(const Node& base, const Node& moved, int32_t row_offset, int32_t column_offset);
inline bool same_spaces(const Formula& a, const Formula& b) { return a.spaces == b.spaces; }
// The same for one reference of them.
inline bool same_ref_when_moved(const Ref& a, const Ref& b, int32_t dr, int32_t dc) {
  if (a.sheet_id != b.sheet_id || a.last_sheet_id != b.last_sheet_id || a.explicit_sheet != b.explicit_sheet ||
      a.sheet_deleted != b.sheet_deleted || a.ends_quoted != b.ends_quoted ||
      a.deleted != b.deleted || a.abs_first_row != b.abs_first_row || a.abs_first_column != b.abs_first_column ||
      a.abs_last_row != b.abs_last_row || a.abs_last_column != b.abs_last_column || a.is_range != b.is_range ||
      a.whole_rows != b.whole_rows || a.whole_columns != b.whole_columns)
    return false;
  if (a.deleted || a.sheet_deleted) return a.area == b.area;
  auto same = [](int32_t base, bool abs, int32_t d, int32_t moved) { return int64_t(base) + (abs ? 0 : d) == moved; };
  return same(a.area.first_row, a.abs_first_row, dr, b.area.first_row) &&
         same(a.area.last_row, a.abs_last_row, dr, b.area.last_row) &&
         same(a.area.first_column, a.abs_first_column, dc, b.area.first_column) &&
         same(a.area.last_column, a.abs_last_column, dc, b.area.last_column);
}

// The references and the names a formula reads.
void collect_references(const Node& n, std::vector<const Ref*>& refs, std::vector<const Node*>& names);

// Marks every reference as written with its sheet ("Sheet1!A1"), as names keep them.
void make_sheets_explicit(Node& n);

// At least as many UTF-16 units as the text of the tree printed in A1 takes wherever its references
// point, its sheet names at most `longest_sheet_name` bytes long (SIZE_MAX for a reference to a
// linked workbook): what a shift cannot make longer than that needs no printing to be checked.
size_t printed_units_bound(const Node& n, size_t longest_sheet_name);
// The same for a whole formula, its spaces counted.
size_t printed_units_bound(const Formula& f, size_t longest_sheet_name);

// Shifts one interval [lo, hi] of an axis; false when nothing of it remains.
bool shift_interval(int32_t& lo, int32_t& hi, int32_t at, int32_t count, int32_t max);

}  // namespace engine::formula
