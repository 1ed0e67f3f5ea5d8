/*
 * Walks parsed formula trees and edits or compares their cell references when lines are inserted
 * or deleted, cells are cut, formulas are copied or sheets go away. The rewriting functions visit
 * references in place through for_each_ref and flag a lost one as deleted, leaving the node in the
 * tree. A second group handles trees that several cells share: an offset is added to the relative
 * parts, and two trees are compared under that offset without changing either. The flags deleted
 * and sheet_deleted tie the groups together, since a flagged reference is no longer moved.
 */
#include "engine/formula/references.h"

#include <cstdint>
#include <cstring>

namespace engine::formula {

namespace {

// shift_interval, inlined where it runs for every formula cell a shift meets.
inline bool shift_lines(int32_t& lo, int32_t& hi, int32_t at, int32_t count, int32_t max) {
  // Inserting moves both ends when the interval starts at or after `at`, and only the far end when
  // `at` falls inside it: [2,5] with at 3 and count 2 becomes [2,7]. Inserting just past `hi`
  // changes nothing.
  if (count > 0) {
    // 64 bits, so that adding the count cannot overflow before the comparison with `max`.
    int64_t l = lo, h = hi;
    if (l >= at)
      l += count, h += count;
    else if (h >= at)
      h += count;
    // Pushed off entirely, and the caller's ends are left as they were. An interval that is only
    // partly pushed off is cut at `max` below.
    if (l > max) return false;
    lo = int32_t(l);
    hi = int32_t(h > max ? max : h);
    return true;
  }
  // `end` is the last deleted line. For [2,5] with at 3 and count -2 it is 4, and the result is
  // [2,3].
  int32_t n = -count, end = at + n - 1;
  if (lo >= at && hi <= end) return false;
  int32_t nl = lo < at ? lo : (lo > end ? lo - n : at);
  int32_t nh = hi < at ? hi : (hi > end ? hi - n : at - 1);
  lo = nl;
  hi = nh;
  return true;
}

}  // namespace

bool shift_interval(int32_t& lo, int32_t& hi, int32_t at, int32_t count, int32_t max) {
  return shift_lines(lo, hi, at, count, max);
}

namespace {

// Visits a node before its children, left to right, the order list_references also uses. `fn` may
// change the reference, but must not touch the children being walked.
template <class F>
void for_each_ref(Node& n, F&& fn) {
  if (n.kind == NodeKind::Ref) fn(n.ref);
  for (Node& c : n.children) for_each_ref(c, fn);
}

}  // namespace

// Areas are read as stored, with no offset applied, so a tree shared between cells has to stand
// for the right cell before it is shifted.
bool shift_references(Node& root, int sheet_id, Axis axis, int32_t at, int32_t count, Band band) {
  bool changed = false;
  for_each_ref(root, [&](Ref& r) {
    // a span of sheets stays as written: the lines of one of its sheets move alone
    if (r.sheet_id != sheet_id || r.deleted || r.sheet_deleted || r.last_sheet_id >= 0) return;
    bool rows = axis == Axis::Rows;
    if (rows ? r.whole_columns : r.whole_rows) return;  // spans the whole axis
    if (!(rows ? band.holds(r.area.first_column, r.area.last_column) : band.holds(r.area.first_row, r.area.last_row)))
      return;
    int32_t& lo = rows ? r.area.first_row : r.area.first_column;
    int32_t& hi = rows ? r.area.last_row : r.area.last_column;
    // Shifted on copies, so a reference that becomes deleted keeps its last area; shifts_to and
    // same_when_moved compare that area.
    int32_t l = lo, h = hi;
    if (!shift_interval(l, h, at, count, rows ? kMaxRow : kMaxColumn)) {
      r.deleted = true;
      changed = true;
      return;
    }
    // An area already ending at the sheet's last line can come back unchanged from an insertion
    // inside it, as its end is cut back to the limit; that does not count as a change.
    if (l != lo || h != hi) {
      lo = l;
      hi = h;
      changed = true;
    }
  });
  return changed;
}

// Absolute and relative parts move alike, because the cells themselves moved. The new area is not
// checked against the sheet's limits, so the offset must keep `from` on the sheet.
bool move_references(Node& root, int sheet_id, const Area& from, int32_t dr, int32_t dc) {
  bool changed = false;
  for_each_ref(root, [&](Ref& r) {
    if (r.sheet_id != sheet_id || r.deleted || r.sheet_deleted || r.last_sheet_id >= 0 || r.whole_rows || r.whole_columns ||
        !from.contains(r.area))
      return;
    r.area = Area{r.area.first_row + dr, r.area.first_column + dc, r.area.last_row + dr, r.area.last_column + dc};
    changed = true;
  });
  return changed;
}

// Deleted references are listed too, so that two lists can be paired by position. The pointers
// lead into the tree and last only while its nodes stay where they are.
void list_references(const Node& n, std::vector<const Ref*>& out) {
  if (n.kind == NodeKind::Ref) out.push_back(&n.ref);
  for (const Node& c : n.children) list_references(c, out);
}

// Works on a copy of each area and changes neither tree. For example, a relative row 9 in `from`
// at offset 0, with one row inserted at 5, gives 10; a relative row 9 in `to` at offset 1 also
// stands for 10, so they match.
bool shifts_to(const std::vector<const Ref*>& from, int32_t from_row, int32_t from_column,
               const std::vector<const Ref*>& to, int32_t to_row, int32_t to_column, int sheet_id, Axis axis, int32_t at,
               int32_t count, Band band) {
  if (from.size() != to.size()) return false;
  const bool rows = axis == Axis::Rows;
  auto same = [](int32_t base, bool abs, int32_t d, int32_t want) { return int64_t(base) + (abs ? 0 : d) == want; };
  for (size_t i = 0; i < from.size(); ++i) {
    const Ref& f = *from[i];
    const Ref& t = *to[i];
    // Deleted references take no offset, so their stored areas must be equal as they are.
    if (f.deleted || f.sheet_deleted) {
      if (f.deleted != t.deleted || f.sheet_deleted != t.sheet_deleted || f.area != t.area) return false;
      continue;
    }
    if (t.deleted || t.sheet_deleted) return false;
    Area a = moved_area(f, from_row, from_column);
    if (f.sheet_id == sheet_id && !(rows ? f.whole_columns : f.whole_rows) &&
        (rows ? band.holds(a.first_column, a.last_column) : band.holds(a.first_row, a.last_row)) &&
        !shift_lines(rows ? a.first_row : a.first_column, rows ? a.last_row : a.last_column, at, count,
                     rows ? kMaxRow : kMaxColumn))
      return false;
    if (!same(t.area.first_row, t.abs_first_row, to_row, a.first_row) ||
        !same(t.area.last_row, t.abs_last_row, to_row, a.last_row) ||
        !same(t.area.first_column, t.abs_first_column, to_column, a.first_column) ||
        !same(t.area.last_column, t.abs_last_column, to_column, a.last_column))
      return false;
  }
  return true;
}

bool remap_sheets(Node& root, const std::function<int(int)>& map, const std::function<int(int, int)>& inward) {
  bool changed = false;
  for_each_ref(root, [&](Ref& r) {
    if (r.sheet_deleted) return;
    if (r.last_sheet_id >= 0) {  // each end of a span; one gone gives its place to the next sheet inward
      int first = map(r.sheet_id), last = map(r.last_sheet_id);
      // If sheet 3 of the span 3 to 7 is gone and `inward` answers 4, the span becomes 4 to 7.
      // With both ends gone, neither line applies and the reference is lost.
      if (first == -1 && last != -1 && inward) first = inward(r.sheet_id, r.last_sheet_id);
      if (last == -1 && first != -1 && inward) last = inward(r.last_sheet_id, r.sheet_id);
      // Tested against exactly -1, since lower ids are valid and belong to linked workbooks.
      if (first == -1 || last == -1) {
        r.sheet_deleted = true;
        r.last_sheet_id = -1;
        changed = true;
      } else if (first != r.sheet_id || last != r.last_sheet_id) {
        r.sheet_id = first;
        r.last_sheet_id = first == last ? -1 : last;
        changed = true;
      }
      return;
    }
    int id = map(r.sheet_id);
    if (id == -1) {
      r.sheet_deleted = true;
      changed = true;
    } else if (id != r.sheet_id) {
      r.sheet_id = id;
      changed = true;
    }
  });
  // for_each_ref hands out references only, so names need their own walk. The stacked pointers
  // stay valid because no child list changes size here.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {  // qualified names follow their sheet too
    Node* n = stack.back();
    stack.pop_back();
    if (n->kind == NodeKind::Name && n->name_sheet_id != -1) {
      int id = map(n->name_sheet_id);
      if (id != n->name_sheet_id) {
        changed = true;
        if (id == -1) {
          // The node becomes an error in place, so a later remap no longer sees it as a name.
          n->kind = NodeKind::Error;
          n->error = ErrorValue::Ref;
        } else {
          n->name_sheet_id = id;
        }
      }
    }
    for (Node& c : n->children) stack.push_back(&c);
  }
  return changed;
}

void translate_relative(Node& root, int32_t dr, int32_t dc) {
  for_each_ref(root, [&](Ref& r) {
    if (r.deleted || r.sheet_deleted) return;
    // Positions count from 0 and the limits are inclusive. Absolute parts stay put and cannot
    // fail.
    auto move = [&](int32_t& v, bool abs, int32_t d, int32_t max) {
      if (abs) return true;
      int64_t nv = int64_t(v) + d;
      if (nv < 0 || nv > max) return false;
      v = int32_t(nv);
      return true;
    };
    bool ok = move(r.area.first_row, r.abs_first_row, dr, kMaxRow) &&
              move(r.area.last_row, r.abs_last_row, dr, kMaxRow) &&
              move(r.area.first_column, r.abs_first_column, dc, kMaxColumn) &&
              move(r.area.last_column, r.abs_last_column, dc, kMaxColumn);
    if (!ok) r.deleted = true;
    // With one end fixed, a move can carry the other past it: A$5:A7 copied three rows up has its
    // ends at rows 5 and 4.
    r.order_ends();  // as the same text typed reads
  });
}

void transpose_relative(Node& root, CellPos from, CellPos to) {
  // A scratch node without children, so translate_relative moves just the one reference copied
  // into it.
  Node moved;
  for_each_ref(root, [&](Ref& r) {
    if (r.deleted || r.sheet_deleted) return;
    const bool relative = !r.abs_first_row && !r.abs_last_row && !r.abs_first_column && !r.abs_last_column &&
                          !r.whole_rows && !r.whole_columns;
    if (!relative) {
      moved.kind = NodeKind::Ref;
      moved.ref = r;
      translate_relative(moved, to.row - from.row, to.column - from.column);
      r = moved.ref;
      return;
    }
    // The column offset becomes the row offset and the reverse. A2 seen from C3 is one row up and
    // two columns left; transposed to F10 it is two rows up and one column left, which is E8.
    const int64_t rows[2] = {int64_t(to.row) + r.area.first_column - from.column,
                             int64_t(to.row) + r.area.last_column - from.column};
    const int64_t columns[2] = {int64_t(to.column) + r.area.first_row - from.row,
                                int64_t(to.column) + r.area.last_row - from.row};
    for (int i = 0; i < 2; ++i)
      if (rows[i] < 0 || rows[i] > kMaxRow || columns[i] < 0 || columns[i] > kMaxColumn) {
        r.deleted = true;
        return;
      }
    r.area = {int32_t(rows[0]), int32_t(columns[0]), int32_t(rows[1]), int32_t(columns[1])};
  });
}

// Unlike translate_relative, this neither checks the limits nor reorders the ends, so it relies on
// an offset already accepted.
void move_relative(Node& root, int32_t dr, int32_t dc) {
  if (dr == 0 && dc == 0) return;
  for_each_ref(root, [&](Ref& r) { r.area = moved_area(r, dr, dc); });
}

namespace {

// Numbers are compared bit by bit: 0 and -0 differ, while a NaN equals its exact copy.
bool same_scalar(const Scalar& a, const Scalar& b) {
  return a.type == b.type && std::memcmp(&a.number, &b.number, sizeof a.number) == 0 && a.boolean == b.boolean &&
         a.error == b.error && a.text == b.text;
}

}  // namespace

// Fields are compared whatever the kind, so a new node field that affects meaning has to be added
// here, or differing formulas would pass as one.
bool same_when_moved(const Node& a, const Node& b, int32_t dr, int32_t dc) {
  if (a.kind != b.kind || a.op != b.op || a.boolean != b.boolean || a.error != b.error ||
      a.name_sheet_id != b.name_sheet_id || std::memcmp(&a.number, &b.number, sizeof a.number) != 0 ||
      a.fn != b.fn || a.height != b.height || a.space != b.space || a.text != b.text ||
      a.children.size() != b.children.size() ||
      a.array.size() != b.array.size())
    return false;
  if (a.kind == NodeKind::Ref && !same_ref_when_moved(a.ref, b.ref, dr, dc)) return false;
  for (size_t r = 0; r < a.array.size(); ++r) {
    if (a.array[r].size() != b.array[r].size()) return false;
    for (size_t c = 0; c < a.array[r].size(); ++c)
      if (!same_scalar(a.array[r][c], b.array[r][c])) return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i)
    if (!same_when_moved(a.children[i], b.children[i], dr, dc)) return false;
  return true;
}

// Lost references are skipped, as they read no cells, so positions here need not match those of
// list_references.
void collect_references(const Node& n, std::vector<const Ref*>& refs, std::vector<const Node*>& names) {
  if (n.kind == NodeKind::Ref && !n.ref.deleted && !n.ref.sheet_deleted) refs.push_back(&n.ref);
  if (n.kind == NodeKind::Name) names.push_back(&n);
  for (const Node& c : n.children) collect_references(c, refs, names);
}

size_t printed_units_bound(const Node& n, size_t longest_sheet_name) {
  // "'Sheet'!" with its quotes doubled, and "[n]" of a link or a qualified name.
  const size_t sheet = longest_sheet_name == SIZE_MAX ? SIZE_MAX / 4 : 2 * longest_sheet_name + 16;
  auto scalar = [](const Scalar& v) { return v.type == Scalar::Type::String ? 2 * v.text.size() + 2 : size_t(32); };
  size_t units = 4;  // the operator, the separator or the parentheses beside it
  switch (n.kind) {
  case NodeKind::Number:
    units += 32;
    break;
  case NodeKind::String:
    units += 2 * n.text.size() + 2;
    break;
  case NodeKind::Ref:  // "$XFD$1048576:$XFD$1048576", or "#REF!"
    // A linked sheet's name is not covered by `longest_sheet_name`, so no useful bound exists.
    if (n.ref.sheet_id < -1) return SIZE_MAX / 4;
    // With a longest name of 6 bytes, `sheet` is 28 and a plain reference counts 4 + 28 + 32 = 64;
    // a span counts the name twice.
    units += (n.ref.last_sheet_id >= 0 ? 2 * sheet : sheet) + 32;
    break;
  case NodeKind::Name:
  case NodeKind::Function:  // with "_xlfn." and the like
    units += n.text.size() + sheet + 16;
    break;
  default:
    units += 8;
  }
  for (const auto& row : n.array)
    for (const Scalar& v : row) units += scalar(v) + 1;
  for (const Node& c : n.children) {
    units += printed_units_bound(c, longest_sheet_name);
    // Stopping at the cap after each child keeps the sum from wrapping on wide or deep trees.
    if (units >= SIZE_MAX / 4) return SIZE_MAX / 4;
  }
  return units;
}

size_t printed_units_bound(const Formula& f, size_t longest_sheet_name) {
  size_t units = printed_units_bound(f.root, longest_sheet_name);
  for (const Spacing& s : f.spaces) units += s.before.size() + s.after.size() + s.inside.size();
  return std::min(units, SIZE_MAX / 4);
}

void make_sheets_explicit(Node& root) {
  // Trees marked this way no longer match unmarked ones in same_when_moved, which compares the
  // flag.
  for_each_ref(root, [](Ref& r) { r.explicit_sheet = true; });
}

}  // namespace engine::formula
