// Evaluation of parsed formulas against a workbook seen through Context.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ascii.h"
#include "engine/datetime.h"
#include "engine/formula/ast.h"
#include "engine/formula/lookup.h"
#include "engine/formula/parser.h"

namespace engine::formula {

struct Matrix {
  int32_t rows = 0, columns = 0;
  std::vector<Scalar> cells;  // row by row
  Matrix() = default;
  Matrix(int32_t r, int32_t c) : rows(r), columns(c), cells(size_t(r) * size_t(c)) {}
  const Scalar& at(int32_t r, int32_t c) const { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
  Scalar& at(int32_t r, int32_t c) { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
};

struct RefValue {
  int sheet_id = -1;
  Area area;
};

// What an expression evaluates to: one value, an array of values, a reference to cells, or the
// union of several references ("(A1:A2,C1:C2)": `areas`, in order; only the functions that take
// references read it, to the others it is #VALUE!).
struct Operand {
  enum class Kind : uint8_t { Scalar,
                              Array,
                              Ref,
                              Union };
  Kind kind = Kind::Scalar;
  Scalar scalar;
  std::shared_ptr<const Matrix> array;
  RefValue ref;
  std::shared_ptr<const std::vector<RefValue>> areas;

  static Operand of(Scalar s) {
    Operand o;
    o.scalar = std::move(s);
    return o;
  }
  static Operand of(Matrix m) {
    Operand o;
    o.kind = Kind::Array;
    o.array = std::make_shared<const Matrix>(std::move(m));
    return o;
  }
  static Operand of_ref(int sheet_id, const Area& area) {
    Operand o;
    o.kind = Kind::Ref;
    o.ref = {sheet_id, area};
    return o;
  }
  static Operand of_union(std::vector<RefValue> areas) {
    Operand o;
    o.kind = Kind::Union;
    o.areas = std::make_shared<const std::vector<RefValue>>(std::move(areas));
    return o;
  }
  // The areas of a reference or a union; false for other operands.
  bool ref_areas(std::vector<RefValue>& out) const {
    if (kind == Kind::Ref)
      out.assign(1, ref);
    else if (kind == Kind::Union)
      out = *areas;
    else
      return false;
    return true;
  }
  static Operand error(ErrorValue e) { return of(Scalar::err(e)); }
  bool is_error() const { return kind == Kind::Scalar && scalar.is_error(); }
};

// The workbook as formulas see it.
class Context : public SheetNames {
 public:
  // The value of a cell (the result of its formula, which is calculated before).
  virtual Scalar cell_value(int sheet_id, int32_t row, int32_t column) = 0;
  // Calls fn for each non-empty cell of the area, row by row.
  virtual void for_each_cell(int sheet_id, const Area& area,
                             const std::function<void(int32_t row, int32_t column, const Scalar&)>& fn) = 0;
  // The smallest area holding every non-empty cell of a sheet; false for an empty sheet.
  virtual bool used_area(int sheet_id, Area& out) = 0;
  struct NameTarget {
    const Formula* formula = nullptr;
    Host host;
  };
  // A defined name seen from a sheet: its own names first, then the workbook's. A qualified
  // name ("Sheet1!Total") is looked up in that sheet's names only.
  virtual bool find_name(std::string_view name, int host_sheet_id, int qualifier_sheet_id, NameTarget& out) = 0;
  virtual DateSystem date_system() const = 0;
  // The current local date and time as a serial.
  virtual double now_serial() = 0;
  // Where lookups keep the indexes of the lines they search; null: every search scans.
  virtual LookupCache* lookups() { return nullptr; }
  // Whether a row of a sheet is hidden, and whether a cell's formula calls SUBTOTAL (which
  // SUBTOTAL leaves out of what it totals).
  virtual bool row_hidden(int sheet_id, int32_t row) { return false; }
  virtual bool calls_subtotal(int sheet_id, int32_t row, int32_t column) { return false; }
};

class Evaluator;

// The arguments of a function call, evaluated when the function asks for them.
class Call {
 public:
  Call(Evaluator& ev, const Node& node);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // The argument's value from now on, in place of evaluating it.
  void set_arg(size_t i, Operand value);
  size_t count() const { return node_.children.size(); }
  bool missing(size_t i) const { return i >= count() || node_.children[i].kind == NodeKind::Missing; }
  const Operand& arg(size_t i);
  // The argument's value moved out of the call (a later arg() evaluates it again), for a function
  // that returns it.
  Operand take(size_t i);
  // The argument as one value: a reference gives the value of its cell in the formula's row or
  // column, an array its first value.
  Scalar scalar(size_t i);
  // Each argument in turn (as arg()).
  Evaluator& evaluator() { return ev_; }
  Context& context();
  const Host& host() const;

 private:
  // An argument's value, made only once it is evaluated (`done`). The first ones are kept in the
  // call, those of a longer call beside it.
  union Slot {
    Slot() {}
    ~Slot() {}
    Operand value;
  };
  static constexpr size_t kInline = 3;
  Slot& slot(size_t i) { return more_ ? more_[i] : inline_[i]; }
  bool& done(size_t i) { return more_ ? more_done_[i] : inline_done_[i]; }
  void clear(size_t i);

  Evaluator& ev_;
  const Node& node_;
  Slot inline_[kInline];
  bool inline_done_[kInline] = {};
  std::unique_ptr<Slot[]> more_;
  std::unique_ptr<bool[]> more_done_;
};

using FunctionImpl = Operand (*)(Call& call);

class Evaluator {
 public:
  // The most names one evaluation expands, however they nest: names that use other names several
  // times each multiply their count at every level.
  static constexpr size_t kMaxNameEvaluations = size_t(1) << 16;

  Evaluator(Context& ctx, const Host& host, bool array_mode) : ctx_(ctx), host_(host), array_mode_(array_mode) {}

  Operand eval(const Node& n);
  Scalar to_scalar(const Operand& o);
  Matrix to_matrix(const Operand& o);
  Context& context() { return ctx_; }
  const Host& host() const { return host_; }
  bool array_mode() const { return array_mode_; }
  void set_array_mode(bool on) { array_mode_ = on; }
  // The formula is a tree parsed for another cell, that stands for this one moved by the offset
  // (see moved_area): its references are read moved.
  void set_offset(int32_t rows, int32_t columns) { row_offset_ = rows, column_offset_ = columns; }

 private:
  Operand eval_name(const Node& n);
  Operand eval_call(const Node& n);
  Operand eval_binary(const Node& n);
  // The value a reference gives where one value is taken (the cell in the formula's row or column).
  Scalar ref_scalar(int sheet_id, const Area& a);
  // The value of a constant or a reference taken as one value, when n is one; false otherwise.
  bool leaf_scalar(const Node& n, Scalar& out);
  Operand apply_binary(const Node& n, Operand left);
  Operand elementwise(const Operand& a, const Operand& b, Op op);
  Operand lift(const Operand& o, const std::function<Scalar(const Scalar&)>& fn);
  Area area_of(const Ref& r) const;
  Operand span_areas(const Ref& r);

  Context& ctx_;
  Host host_;
  bool array_mode_;
  int32_t row_offset_ = 0, column_offset_ = 0;
  int name_depth_ = 0;          // of names evaluated inside names, at most kMaxNesting
  size_t names_evaluated_ = 0;  // in all, at most kMaxNameEvaluations
  int depth_ = 0;               // of eval() calls, which names can stack beyond one formula's height
};

// Evaluates a formula in its cell. In array mode references take part in operators as arrays.
Operand evaluate(const Formula& f, Context& ctx, const Host& host, bool array_mode);

// --- coercions, as a spreadsheet converts between kinds -------------------------------------
// A number, percentage, currency, date or time text (parse_number_text in the workbook's date
// system; "1/2" a date of the year of its clock, as TODAY sees it) or a mixed fraction ("1 1/2").
bool text_to_number(std::string_view text, Context& ctx, double& out);
// Texts convert as text_to_number does, and "TRUE" and "FALSE" (any case) as 1 and 0.
bool to_number(const Scalar& s, Context& ctx, double& out, ErrorValue& err);
bool to_bool(const Scalar& s, bool& out, ErrorValue& err);
// A number turned into text inside a formula: its 15 significant digits, in decimals from 1E-14
// up to 15 whole digits ("0.00001"), in scientific form beyond ("1.23456789012346E+17", "1E-15").
std::string formula_number_text(double v);
bool to_text(const Scalar& s, std::string& out, ErrorValue& err);
// Orders two values as comparisons do: numbers < texts < logical values, numbers nearly equal
// as equal, texts ignoring case (compare_text), an empty value as 0, "" or FALSE. Errors are not
// compared.
int compare_values(const Scalar& a, const Scalar& b);
// Numbers closer than kNearlyEqual of the smaller one are equal, and their difference (or the sum
// of the one and the other's negation) is 0: 0.1+0.2-0.3 is 0 and 0.1+0.2=0.3 is TRUE.
constexpr double kNearlyEqual = 0x1p-48;
bool nearly_equal(double a, double b);
// Match ignoring case (fold_case) with '*', '?' and '~' escapes.
bool wildcard_match(std::string_view pattern, std::string_view text);
using engine::ascii_lower;

}  // namespace engine::formula
