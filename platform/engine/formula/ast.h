// The parsed form of a formula. References hold absolute positions with their '$' flags, so a
// formula keeps meaning the same cells wherever its own cell moves; R1C1 text is computed against
// the formula's cell when it is printed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/address.h"
#include "engine/formula/scalar.h"

namespace engine::formula {

struct FunctionDef;

enum class NodeKind : uint8_t {
  Number,
  String,
  Bool,
  Error,
  Ref,       // a cell, an area, whole rows or whole columns
  Name,      // a defined name
  Function,  // a call; `text` holds the upper-case name (an unknown one as written), `fn` the entry or null when unknown
  Unary,     // '-' or '+' on children[0]
  Percent,   // children[0] followed by '%'
  Binary,    // children[0] op children[1]
  Paren,     // parentheses kept for printing
  Array,     // an array constant
  Missing,   // an omitted argument: "IF(A1,,2)"
  Unread,    // a file's formula the parser cannot read: `text` as written (without '='), #NAME? when calculated
};

// Union joins references with ',' (inside parentheses, or bare in a defined name).
enum class Op : uint8_t { Add,
                          Sub,
                          Mul,
                          Div,
                          Pow,
                          Concat,
                          Eq,
                          Ne,
                          Lt,
                          Le,
                          Gt,
                          Ge,
                          Intersect,
                          Union };

struct Ref {
  int sheet_id = -1;            // the sheet referred to (resolved when parsed); below -1 a linked workbook's
  int last_sheet_id = -1;       // a span of sheets ("Sheet1:Sheet3!A1"): the other end's, -1 for one sheet
  bool explicit_sheet = false;  // written with "Sheet!"
  bool sheet_deleted = false;   // the sheet was removed: "#REF!A1"
  bool deleted = false;         // the cells were deleted: "#REF!"
  Area area;
  bool abs_first_row = false, abs_first_column = false, abs_last_row = false, abs_last_column = false;
  bool is_range = false;       // written with ':' (even "A1:A1")
  bool whole_rows = false;     // "2:5"
  bool whole_columns = false;  // "B:D"
  bool ends_quoted = false;    // a span written with each name quoted alone ("Sheet1:'My 3'!A1")

  // Ends that cross change places with their '$' marks, as "C1:$A1" reads "A1:C1" with the '$' on C.
  void order_ends() {
    if (area.first_row > area.last_row) {
      std::swap(area.first_row, area.last_row);
      std::swap(abs_first_row, abs_last_row);
    }
    if (area.first_column > area.last_column) {
      std::swap(area.first_column, area.last_column);
      std::swap(abs_first_column, abs_last_column);
    }
  }
};

// The rows of an array constant, out of line: a pointer in every node in place of a vector.
class ArrayRows {
 public:
  using Row = std::vector<Scalar>;

  ArrayRows() = default;
  ArrayRows(const ArrayRows& o) : rows_(o.rows_ ? std::make_unique<std::vector<Row>>(*o.rows_) : nullptr) {}
  ArrayRows(ArrayRows&&) noexcept = default;
  ArrayRows& operator=(const ArrayRows& o) {
    if (this != &o) *this = ArrayRows(o);
    return *this;
  }
  ArrayRows& operator=(ArrayRows&&) noexcept = default;

  size_t size() const { return rows_ ? rows_->size() : 0; }
  bool empty() const { return size() == 0; }
  const Row& operator[](size_t i) const { return (*rows_)[i]; }
  Row& back() { return rows_->back(); }
  Row& emplace_back() {
    if (!rows_) rows_ = std::make_unique<std::vector<Row>>();
    return rows_->emplace_back();
  }
  const Row* begin() const { return rows_ ? rows_->data() : nullptr; }
  const Row* end() const { return rows_ ? rows_->data() + rows_->size() : nullptr; }

 private:
  std::unique_ptr<std::vector<Row>> rows_;
};

struct Node {  // the small members first: a formula holds many nodes
  NodeKind kind = NodeKind::Number;
  Op op = Op::Add;
  bool boolean = false;
  ErrorValue error = ErrorValue::NA;
  int name_sheet_id = -1;  // "Sheet1!Name": the sheet that qualifies the name ("[1]!Name": the link's id)
  double number = 0;
  std::string text;  // string literal, name, function name
  const FunctionDef* fn = nullptr;
  Ref ref;
  uint16_t height = 1;  // levels of the tree from this node down, as parsed (bounded there)
  uint16_t space = 0;   // its spaces as written: Formula::spaces[space - 1]; 0 for none
  std::vector<Node> children;
  ArrayRows array;  // rows of an array constant
};

// The parser refuses formulas nested deeper than kMaxNesting (parentheses, calls, signs) or whose
// tree is taller than kMaxDepth (long operator chains), so that every walk over a parsed tree and
// every copy or destruction of it stays well within the stack.
constexpr int kMaxNesting = 256;
constexpr int kMaxDepth = 1024;

// The spaces written about a node: before its text, after it (before the operator, separator or
// parenthesis that follows; between two references they are the intersection), and between the
// parentheses of a call without arguments.
struct Spacing {
  std::string before, after, inside;
  bool operator==(const Spacing& o) const { return before == o.before && after == o.after && inside == o.inside; }
};

struct Formula {
  Node root;
  std::vector<Spacing> spaces;  // of the nodes that were written with spaces
  bool is_volatile = false;     // calls TODAY, NOW, ...
  bool calls_unknown = false;   // calls a function the engine does not have, or names a linked object's item
  bool calls_subtotal = false;  // calls SUBTOTAL, whose result follows which rows are hidden
};

using FormulaPtr = std::shared_ptr<const Formula>;

}  // namespace engine::formula
