/*
 * Turns a parsed formula into a result by walking its tree, and holds the conversions, comparisons
 * and number texts the walk relies on. evaluate() starts an Evaluator at the root, and eval()
 * picks the work by node kind. Operands travel upward as values, arrays or unread references;
 * to_scalar() and to_matrix() read cells only when an operator or function needs them. Calls go
 * through Call, which evaluates arguments on demand and keeps them. Errors are ordinary results,
 * not exceptions. The host, offsets, array mode and depth are shared by the whole walk, so code
 * that changes them for a subtree puts them back afterwards.
 */
#include "engine/formula/evaluator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/datetime.h"
#include "engine/formula/functions.h"
#include "engine/formula/references.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"

namespace engine::formula {

// An infinity or NaN becomes #NUM! here, so a number cell made from a result is always finite.
CellValue to_cell_value(const Scalar& s) {
  switch (s.type) {
  case Scalar::Type::Empty: return CellValue();
  case Scalar::Type::Number:
    if (!std::isfinite(s.number)) return CellValue::error(ErrorValue::Num);
    return CellValue::number(s.number);
  case Scalar::Type::String: return CellValue::string(s.text);
  case Scalar::Type::Bool: return CellValue::boolean(s.boolean);
  case Scalar::Type::Error: return CellValue::error(s.error);
  }
  return CellValue();
}

namespace {

// "1 1/2", "-3 3/4": a whole number, spaces and a fraction, with spaces around.
bool mixed_fraction(std::string_view t, double& out) {
  size_t i = 0;
  auto spaces = [&] {
    size_t from = i;
    while (i < t.size() && t[i] == ' ') ++i;
    return i > from;
  };
  // Takes at most 15 digits, which a double holds exactly. A sixteenth digit stays unread and
  // fails the next step, which expects a space, a slash or the end.
  auto digits = [&](double& v) {
    size_t from = i;
    for (v = 0; i < t.size() && t[i] >= '0' && t[i] <= '9' && i - from < 15; ++i) v = v * 10 + (t[i] - '0');
    return i > from;
  };
  spaces();
  // Either sign is stepped over by the i++, but only '-' makes the number negative.
  bool negative = i < t.size() && (t[i] == '-' || t[i] == '+') && t[i++] == '-';
  double whole, numerator, denominator;
  // Each step moves i on, so the order is the grammar: "-3 3/4" gives 3, 3 and 4, then 3.75, then
  // -3.75. A bare "3/4" fails here because no space follows its first number.
  if (!digits(whole) || !spaces() || !digits(numerator) || i >= t.size() || t[i++] != '/' || !digits(denominator))
    return false;
  spaces();
  if (i != t.size() || denominator == 0) return false;
  out = whole + numerator / denominator;
  if (negative) out = -out;
  return true;
}

// The year of the workbook's clock (0 when its time is no date, and "3/15" then no number).
int clock_year(Context& ctx) {
  int year = 0, month = 0, day = 0;
  return spreadsheet_date(ctx.now_serial(), ctx.date_system(), year, month, day) ? year : 0;
}

}  // namespace

bool text_to_number(std::string_view text, Context& ctx, double& out) {
  // The clock is asked only for texts with a slash; the others pass year 0. The general number
  // reader goes first and the mixed fraction is the fallback, so "1 1/2" can still become 1.5.
  const int year = text.find('/') != std::string_view::npos ? clock_year(ctx) : 0;
  return parse_number_text(text, ctx.date_system(), out, year) || mixed_fraction(text, out);
}

// On false, err holds the error to return and out must not be used. An empty value counts as 0 and
// a logical as 1 or 0.
bool to_number(const Scalar& s, Context& ctx, double& out, ErrorValue& err) {
  switch (s.type) {
  case Scalar::Type::Number: out = s.number; return true;
  case Scalar::Type::Bool: out = s.boolean ? 1 : 0; return true;
  case Scalar::Type::Empty: out = 0; return true;
  case Scalar::Type::String: {
    if (text_to_number(s.text, ctx, out)) return true;  // ="TRUE"+0 is #VALUE!, as VALUE("TRUE")
    err = ErrorValue::Value;
    return false;
  }
  case Scalar::Type::Error: err = s.error; return false;
  }
  return false;
}

// Unlike to_number(), a text is never read as a number here: "TRUE" in any ASCII case is accepted,
// while "1" gives #VALUE!.
bool to_bool(const Scalar& s, bool& out, ErrorValue& err) {
  switch (s.type) {
  case Scalar::Type::Number: out = s.number != 0; return true;
  case Scalar::Type::Bool: out = s.boolean; return true;
  case Scalar::Type::Empty: out = false; return true;
  case Scalar::Type::String: {
    std::string l = ascii_lower(s.text);
    if (l == "true" || l == "false") {
      out = l == "true";
      return true;
    }
    err = ErrorValue::Value;
    return false;
  }
  case Scalar::Type::Error: err = s.error; return false;
  }
  return false;
}

// Writes a number with at most 15 significant digits. The digits and the decimal exponent are
// taken from a rounded scientific print, and the point is then placed by hand: 1234.5 gives digits
// "12345" and exponent 3, hence "1234" and ".5".
std::string formula_number_text(double v) {
  if (!std::isfinite(v)) return number_to_text(v);
  if (v == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  // Read after rounding, so a carry is already counted: 999999999999999.9 prints as
  // 1.00000000000000e+15 and comes out as "1E+15".
  const int exponent = std::atoi(p + 1);  // of the first digit
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  // Plain notation covers exponents from -14 to 14; outside them the text is like "1.5E+20", with
  // at least two exponent digits.
  if (exponent <= -15 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + e;
  }
  // For 0.00123 the exponent is -3 and the digits "123", so two zeros go between the point and the
  // digits.
  if (exponent < 0) return out + "0." + std::string(size_t(-exponent - 1), '0') + digits;
  // A whole number gets back the zeros stripped above: 1200 has digits "12" and exponent 3, so two
  // zeros are added.
  if (digits.size() <= size_t(exponent) + 1) return out + digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
  return out + digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
}

// Fails only for an error value, which is handed back in err while out stays as it was.
bool to_text(const Scalar& s, std::string& out, ErrorValue& err) {
  switch (s.type) {
  case Scalar::Type::Number: out = formula_number_text(s.number); return true;
  case Scalar::Type::Bool: out = s.boolean ? "TRUE" : "FALSE"; return true;
  case Scalar::Type::Empty: out.clear(); return true;
  case Scalar::Type::String: out = s.text; return true;
  case Scalar::Type::Error: err = s.error; return false;
  }
  return false;
}

namespace {

// The order between kinds: numbers come before texts and texts before logicals, whatever they
// hold, so 100 < "1" < FALSE.
int rank(Scalar::Type t) {
  switch (t) {
  case Scalar::Type::Number: return 0;
  case Scalar::Type::String: return 1;
  case Scalar::Type::Bool: return 2;
  default: return 3;
  }
}

}  // namespace

// Returns a negative number, 0 or a positive number. Two errors compare as equal here, so callers
// that must pass errors on have to test for them first, as arithmetic() does.
int compare_values(const Scalar& a0, const Scalar& b0) {
  if (a0.is_empty() && b0.is_empty()) return 0;
  static const Scalar zero = Scalar::num(0), no = Scalar::logical(false), blank = Scalar::str("");
  auto blank_like = [](const Scalar& other) -> const Scalar& {
    if (other.is_number()) return zero;
    if (other.is_bool()) return no;
    return blank;
  };
  const Scalar& a = a0.is_empty() ? blank_like(b0) : a0;
  const Scalar& b = b0.is_empty() ? blank_like(a) : b0;
  int ra = rank(a.type), rb = rank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (a.is_number()) return nearly_equal(a.number, b.number) ? 0 : a.number < b.number ? -1
                                                                                       : 1;
  if (a.is_bool()) return a.boolean == b.boolean ? 0 : (a.boolean ? 1 : -1);
  if (a.is_string()) return compare_text(a.text, b.text);
  return 0;
}

// The tolerance is relative to the smaller magnitude. Zero therefore equals only zero, since the
// allowed difference is then 0 and the test is strict, and numbers of opposite sign never match.
bool nearly_equal(double a, double b) {
  if (a == b) return true;
  if ((a < 0) != (b < 0)) return false;
  return std::fabs(a - b) < std::min(std::fabs(a), std::fabs(b)) * kNearlyEqual;
}

// The pattern must cover the whole text, after case folding of both. '*' stands for any run, '?'
// for one character, and '~' makes a following '*', '?' or '~' literal; before anything else '~'
// is an ordinary character.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  std::string p = fold_case(pattern), t = fold_case(text);
  // Iterative match with back-tracking to the last '*'.
  size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '~' && pi + 1 < p.size() && (p[pi + 1] == '*' || p[pi + 1] == '?' || p[pi + 1] == '~')) {
      // An escaped character that differs falls out of this chain to the retry below, so it is
      // never tried as a wildcard.
      if (p[pi + 1] == t[ti]) {
        pi += 2;
        ++ti;
        continue;
      }
    } else if (pi < p.size() && p[pi] == '*') {
      // Remembers the star and where its run starts; the run is first taken as empty.
      star = pi++;
      mark = ti;
      continue;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
      if (p[pi] == '?') {  // one character, UTF-8 aware
        ++ti;
        while (ti < t.size() && (static_cast<unsigned char>(t[ti]) & 0xC0) == 0x80) ++ti;
        ++pi;
      } else {
        ++pi;
        ++ti;
      }
      continue;
    }
    if (star == std::string::npos) return false;
    // After a mismatch the last star takes one more byte and matching resumes behind it. With
    // "a*b" on "acab" the star takes "c", then "ca", and then 'b' matches. Without a star there is
    // nothing to retry.
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Text is used up here; what is left of the pattern may only have been stars, which match
  // nothing.
  return pi == p.size();
}

// --- Call --------------------------------------------------------------------------------------

Call::Call(Evaluator& ev, const Node& node) : ev_(ev), node_(node) {
  // Calls with more than kInline arguments keep their slots on the heap. make_unique sets the
  // flags to false, so no slot counts as filled at the start.
  if (node.children.size() > kInline) {
    more_ = std::make_unique<Slot[]>(node.children.size());
    more_done_ = std::make_unique<bool[]>(node.children.size());
  }
}

// Operands are built in place inside the slots, so the ones still alive have to be destroyed by
// hand.
Call::~Call() {
  for (size_t i = 0; i < count(); ++i) clear(i);
}

// The done flag tells whether a slot holds a living Operand. Clearing an unfilled slot does
// nothing, which makes repeated calls harmless.
void Call::clear(size_t i) {
  if (!done(i)) return;
  done(i) = false;
  slot(i).value.~Operand();
}

// Evaluates the argument at its first use and keeps it, so an argument the function never asks for
// is never evaluated. The reference holds until the slot is cleared, taken or set again.
const Operand& Call::arg(size_t i) {
  Slot& s = slot(i);
  if (!done(i)) {
    const Node& n = node_.children[i];
    if (n.kind == NodeKind::Missing) {
      new (&s.value) Operand(Operand::of(Scalar::empty()));
    } else {
      bool saved = ev_.array_mode();
      // Functions marked array_args have their arguments evaluated in array mode even in an
      // ordinary formula; the former mode returns before the function goes on.
      if (node_.fn && node_.fn->array_args) ev_.set_array_mode(true);
      new (&s.value) Operand(ev_.eval(n));
      ev_.set_array_mode(saved);
    }
    // Set only after the operand is built: if evaluation throws, the destructor does not touch the
    // unfilled slot.
    done(i) = true;
  }
  return s.value;
}

// Moves the operand out to spare a copy and leaves the slot empty, so asking for the same argument
// again would evaluate its node again.
Operand Call::take(size_t i) {
  arg(i);
  Operand o = std::move(slot(i).value);
  clear(i);
  return o;
}

// Fills a slot with a value worked out elsewhere, so that arg() does not evaluate the node. The
// old operand is destroyed first, as the new one is built over it.
void Call::set_arg(size_t i, Operand value) {
  clear(i);
  new (&slot(i).value) Operand(std::move(value));
  done(i) = true;
}

Scalar Call::scalar(size_t i) { return ev_.to_scalar(arg(i)); }
Context& Call::context() { return ev_.context(); }
const Host& Call::host() const { return ev_.host(); }

// --- Evaluator ---------------------------------------------------------------------------------

Scalar Evaluator::to_scalar(const Operand& o) {
  // Reduces an operand to one value: an array gives its top left value, an area goes through
  // ref_scalar(), and a union has no single value.
  switch (o.kind) {
  case Operand::Kind::Scalar: return o.scalar;
  case Operand::Kind::Array:
    if (o.array->cells.empty()) return Scalar::err(ErrorValue::Value);
    return o.array->cells[0];
  case Operand::Kind::Ref: return ref_scalar(o.ref.sheet_id, o.ref.area);
  case Operand::Kind::Union: return Scalar::err(ErrorValue::Value);
  }
  return Scalar::empty();
}

Scalar Evaluator::ref_scalar(int sheet_id, const Area& a) {
  // A one-row or one-column area fixes that coordinate; otherwise the formula's own cell picks it.
  // A formula in C5 reads A5 from A1:A10, while one in C12 lies outside those rows and gets
  // #VALUE!.
  int32_t row, col;
  if (a.row_count() == 1)
    row = a.first_row;
  else if (host_.cell.row >= a.first_row && host_.cell.row <= a.last_row)
    row = host_.cell.row;
  else
    return Scalar::err(ErrorValue::Value);
  if (a.column_count() == 1)
    col = a.first_column;
  else if (host_.cell.column >= a.first_column && host_.cell.column <= a.last_column)
    col = host_.cell.column;
  else
    return Scalar::err(ErrorValue::Value);
  return ctx_.cell_value(sheet_id, row, col);
}

// A span of sheets reads as the union of its area on each sheet, in the workbook's order: the
// functions that take references read every one, to the others it is #VALUE!.
Operand Evaluator::span_areas(const Ref& r) {
  std::vector<int> ids;
  ctx_.span_sheets(r.sheet_id, r.last_sheet_id, ids);
  if (ids.empty()) return Operand::error(ErrorValue::Ref);
  const Area a = area_of(r);
  std::vector<RefValue> areas;
  areas.reserve(ids.size());
  for (int id : ids) areas.push_back({id, a});
  return Operand::of_union(std::move(areas));
}

Area Evaluator::area_of(const Ref& r) const {
  return row_offset_ == 0 && column_offset_ == 0 ? r.area : moved_area(r, row_offset_, column_offset_);
}

// Reads a simple operand straight into a value. False means the node has to go through eval(),
// which gives deleted references and sheet spans their proper result. Areas are cut down to one
// value, so this is for use outside array mode only.
bool Evaluator::leaf_scalar(const Node& n, Scalar& out) {
  switch (n.kind) {
  case NodeKind::Number: out = Scalar::num(n.number); return true;
  case NodeKind::Bool: out = Scalar::logical(n.boolean); return true;
  case NodeKind::String: out = Scalar::str(n.text); return true;
  case NodeKind::Ref:
    if (n.ref.deleted || n.ref.sheet_deleted || n.ref.last_sheet_id >= 0) return false;
    out = ref_scalar(n.ref.sheet_id, area_of(n.ref));
    return true;
  default: return false;
  }
}

Matrix Evaluator::to_matrix(const Operand& o) {
  switch (o.kind) {
  case Operand::Kind::Scalar: {
    Matrix m(1, 1);
    m.cells[0] = o.scalar;
    return m;
  }
  // A copy, because the operand's array is shared and const while lift() writes into the matrix it
  // gets.
  case Operand::Kind::Array: return *o.array;
  case Operand::Kind::Ref: {
    Area a = o.ref.area;
    // Whole rows and columns stop at the last used cell: beyond it everything is empty.
    if (a.cell_count() > 1000000) {
      Area used;
      // On a sheet without used cells the huge area shrinks to its first cell.
      if (!ctx_.used_area(o.ref.sheet_id, used)) used = Area::cell(a.first_row, a.first_column);
      // Only the ends move, and never before the start: with the last used row at 99, an area from
      // row 0 keeps 100 rows, and one starting at row 500 keeps one. The matrix can thus be
      // smaller than the reference.
      a.last_row = std::max(a.first_row, std::min(a.last_row, used.last_row));
      a.last_column = std::max(a.first_column, std::min(a.last_column, used.last_column));
    }
    Matrix m(a.row_count(), a.column_count());
    ctx_.for_each_cell(o.ref.sheet_id, a, [&](int32_t r, int32_t c, const Scalar& v) {
      m.at(r - a.first_row, c - a.first_column) = v;
    });
    return m;
  }
  case Operand::Kind::Union: {
    Matrix m(1, 1);
    m.cells[0] = Scalar::err(ErrorValue::Value);
    return m;
  }
  }
  return Matrix();
}

// Applies fn to each value of an array, or of an area in array mode; outside it an area is first
// reduced to one value.
Operand Evaluator::lift(const Operand& o, const std::function<Scalar(const Scalar&)>& fn) {
  if (o.kind == Operand::Kind::Array || (o.kind == Operand::Kind::Ref && array_mode_)) {
    Matrix m = to_matrix(o);
    for (Scalar& s : m.cells) s = fn(s);
    return Operand::of(std::move(m));
  }
  return Operand::of(fn(to_scalar(o)));
}

namespace {

Scalar arithmetic(const Scalar& a, const Scalar& b, Op op, Context& ctx) {
  // Joining and comparing come before the number conversion below, since they take texts as they
  // are.
  if (op == Op::Concat) {
    std::string x, y;
    ErrorValue e = ErrorValue::Value;
    if (!to_text(a, x, e) || !to_text(b, y, e)) return Scalar::err(e);
    return Scalar::str(x + y);
  }
  if (op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge) {
    // Errors are passed on before comparing, the left one first; compare_values() would merely
    // rank them above other values.
    if (a.is_error()) return a;
    if (b.is_error()) return b;
    // Equality of two texts needs no order: no collation, and no folding of ASCII texts.
    if ((op == Op::Eq || op == Op::Ne) && a.is_string() && b.is_string())
      return Scalar::logical(equal_text(a.text, b.text) == (op == Op::Eq));
    int c = compare_values(a, b);
    switch (op) {
    case Op::Eq: return Scalar::logical(c == 0);
    case Op::Ne: return Scalar::logical(c != 0);
    case Op::Lt: return Scalar::logical(c < 0);
    case Op::Le: return Scalar::logical(c <= 0);
    case Op::Gt: return Scalar::logical(c > 0);
    default: return Scalar::logical(c >= 0);
    }
  }
  double x, y;
  ErrorValue e = ErrorValue::Value;
  // The left operand is converted first, so its error wins when both fail.
  if (!to_number(a, ctx, x, e)) return Scalar::err(e);
  if (!to_number(b, ctx, y, e)) return Scalar::err(e);
  double r = 0;
  switch (op) {
  // A sum or difference of numbers that nearly cancel is set to exactly 0, so that a rounding
  // residue does not show as a tiny number.
  case Op::Add: r = nearly_equal(x, -y) ? 0 : x + y; break;
  case Op::Sub: r = nearly_equal(x, y) ? 0 : x - y; break;
  case Op::Mul: r = x * y; break;
  case Op::Div:
    if (y == 0) return Scalar::err(ErrorValue::Div0);
    r = x / y;
    break;
  case Op::Pow:
    // Both cases are tested before std::pow, which would give 1 for 0^0 and infinity for 0^-1; the
    // latter would then end as #NUM! instead of #DIV/0!.
    if (x == 0 && y == 0) return Scalar::err(ErrorValue::Num);
    if (x == 0 && y < 0) return Scalar::err(ErrorValue::Div0);
    r = std::pow(x, y);
    break;
  default: return Scalar::err(ErrorValue::Value);
  }
  // Catches overflow, as in 1E+300*1E+300, and powers without a real result, as in (-8)^0.5.
  if (!std::isfinite(r)) return Scalar::err(ErrorValue::Num);
  return Scalar::num(r);
}

}  // namespace

// The result takes the larger height and the larger width, and a single row or column repeats: 3
// rows by 1 column with 1 row by 4 columns gives 3 by 4.
Operand Evaluator::elementwise(const Operand& a, const Operand& b, Op op) {
  Matrix x = to_matrix(a), y = to_matrix(b);
  int32_t rows = std::max(x.rows, y.rows), cols = std::max(x.columns, y.columns);
  Matrix m(rows, cols);
  auto pick = [](const Matrix& s, int32_t r, int32_t c, Scalar& out) {
    int32_t rr = s.rows == 1 ? 0 : r, cc = s.columns == 1 ? 0 : c;
    // A side that is neither single nor long enough has no value here: 3 rows against 2 leave the
    // third row #N/A.
    if (rr >= s.rows || cc >= s.columns) return false;
    out = s.at(rr, cc);
    return true;
  };
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      Scalar p, q;
      if (!pick(x, r, c, p) || !pick(y, r, c, q))
        m.at(r, c) = Scalar::err(ErrorValue::NA);
      else
        m.at(r, c) = arithmetic(p, q, op, ctx_);
    }
  return Operand::of(std::move(m));
}

Operand Evaluator::eval_binary(const Node& top) {
  // Operator chains are left-deep ("1+2+3" is (1+2)+3): walk down the left operands in a loop and
  // apply the operators on the way back up, so that a long chain costs no stack.
  const Node* spine_buffer[16];
  // spine[0] is the top operator and spine[depth - 1] the innermost. Chains of up to 16 operators
  // stay in the fixed buffer.
  std::vector<const Node*> long_spine;
  const Node** spine = spine_buffer;
  size_t depth = 0;
  for (const Node* n = &top; n->kind == NodeKind::Binary; n = &n->children[0]) {
    if (depth == 16) {
      // The seventeenth operator moves the chain to the vector. The null spine marks this, and the
      // pointer is taken again only after the last push_back, which may move the storage.
      long_spine.assign(spine_buffer, spine_buffer + 16);
      spine = nullptr;
    }
    if (spine)
      spine[depth] = n;
    else
      long_spine.push_back(n);
    ++depth;
  }
  if (!spine) spine = long_spine.data();
  // Outside array mode, operators between values and references to single values ("A1+1",
  // "B2*2") are worked out on the values, without an operand per step.
  size_t k = depth;
  Operand acc;
  Scalar x, y;
  auto on_values = [](const Node* n) { return n->op != Op::Intersect && n->op != Op::Union; };
  // Close to the depth limit the general path is taken, so that eval() applies its own check.
  if (!array_mode_ && depth_ + 1 < 2 * kMaxDepth && on_values(spine[k - 1]) &&
      leaf_scalar(spine[k - 1]->children[0], x)) {
    // Stops at the first reference operator or right operand that is no simple value, leaving it
    // unevaluated. For A1+1+SUM(B1:B3), k goes from 2 to 1 with A1+1 in x, and apply_binary() then
    // adds the SUM.
    while (k > 0 && on_values(spine[k - 1]) && leaf_scalar(spine[k - 1]->children[1], y)) {
      --k;
      x = arithmetic(x, y, spine[k]->op, ctx_);
    }
    if (k == 0) return Operand::of(std::move(x));
    acc = Operand::of(std::move(x));
  } else {
    acc = eval(spine[depth - 1]->children[0]);
  }
  while (k-- > 0) acc = apply_binary(*spine[k], std::move(acc));
  return acc;
}

// Takes the left operand already evaluated and evaluates the right one itself. For the reference
// operators an error on the left returns before the right side is evaluated.
Operand Evaluator::apply_binary(const Node& n, Operand a) {
  if (n.op == Op::Union) {
    if (a.is_error()) return a;
    Operand b = eval(n.children[1]);
    if (b.is_error()) return b;
    std::vector<RefValue> left, right;
    if (!a.ref_areas(left) || !b.ref_areas(right)) return Operand::error(ErrorValue::Value);
    // Areas are appended in written order without merging, so cells in both operands appear twice.
    left.insert(left.end(), right.begin(), right.end());
    return Operand::of_union(std::move(left));
  }
  if (n.op == Op::Intersect) {
    if (a.is_error()) return a;
    Operand b = eval(n.children[1]);
    if (b.is_error()) return b;
    if (a.kind != Operand::Kind::Ref || b.kind != Operand::Kind::Ref) return Operand::error(ErrorValue::Value);
    if (a.ref.sheet_id != b.ref.sheet_id) return Operand::error(ErrorValue::Value);
    const Area& x = a.ref.area;
    const Area& y = b.ref.area;
    if (!x.intersects(y)) return Operand::error(ErrorValue::Null);
    // The later starts and the earlier ends bound the common part: A1:C3 with B2:D5 gives B2:C3.
    Area r{std::max(x.first_row, y.first_row), std::max(x.first_column, y.first_column),
           std::min(x.last_row, y.last_row), std::min(x.last_column, y.last_column)};
    return Operand::of_ref(a.ref.sheet_id, r);
  }
  Operand b = eval(n.children[1]);
  auto is_array = [&](const Operand& o) {
    return o.kind == Operand::Kind::Array || (o.kind == Operand::Kind::Ref && array_mode_);
  };
  if (is_array(a) || is_array(b)) return elementwise(a, b, n.op);
  return Operand::of(arithmetic(to_scalar(a), to_scalar(b), n.op, ctx_));
}

Operand Evaluator::eval_call(const Node& n) {
  // An unknown function is #NAME? whatever its arguments hold, as they are not evaluated.
  if (!n.fn) return Operand::error(ErrorValue::Name);
  Call call(*this, n);
  if (!array_mode_ || !n.fn->scalar_args) return n.fn->impl(call);
  // In array context, arrays and areas given where one value is taken make the function apply to
  // each of their values; the result has the largest of their shapes (one row or column repeats).
  std::vector<std::shared_ptr<const Matrix>> mapped(call.count());
  int32_t rows = 0, columns = 0;
  for (size_t i = 0; i < call.count(); ++i) {
    if (!n.fn->takes_scalar(i) || call.missing(i)) continue;
    // To learn the shape, the arguments that take one value are all evaluated here, including ones
    // the function itself might have skipped.
    const Operand& o = call.arg(i);
    // Single values leave their mapped entry null, which the loop below reads as "the same for
    // every element".
    if (o.kind == Operand::Kind::Scalar || (o.kind == Operand::Kind::Ref && o.ref.area.is_single_cell())) continue;
    mapped[i] = o.kind == Operand::Kind::Array ? o.array : std::make_shared<const Matrix>(to_matrix(o));
    rows = std::max(rows, mapped[i]->rows);
    columns = std::max(columns, mapped[i]->columns);
  }
  // Nothing to spread: the function runs once and finds the arguments already evaluated in this
  // Call.
  if (rows == 0) return n.fn->impl(call);
  // Each argument is evaluated once and copied into the calls below, rather than evaluated again
  // for each element.
  std::vector<Operand> given(call.count());
  for (size_t i = 0; i < call.count(); ++i)
    if (!call.missing(i)) given[i] = call.arg(i);
  Matrix out(rows, columns);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      // A fresh Call for each element, with every argument that is not omitted set beforehand, so
      // the function cannot see a previous element's values.
      Call one(*this, n);
      bool fits = true;
      for (size_t i = 0; i < given.size(); ++i) {
        if (call.missing(i)) continue;
        const Matrix* m = mapped[i].get();
        if (!m) {
          one.set_arg(i, given[i]);
          continue;
        }
        int32_t rr = m->rows == 1 ? 0 : r, cc = m->columns == 1 ? 0 : c;
        if (rr >= m->rows || cc >= m->columns)
          fits = false;
        else
          one.set_arg(i, Operand::of(m->at(rr, cc)));
      }
      // Positions outside one of the arrays are #N/A without running the function. Each result is
      // reduced to one value, so an element cannot itself be an array.
      out.at(r, c) = fits ? to_scalar(n.fn->impl(one)) : Scalar::err(ErrorValue::NA);
    }
  return Operand::of(std::move(out));
}

Operand Evaluator::eval_name(const Node& n) {
  Context::NameTarget target;
  if (!ctx_.find_name(n.text, host_.sheet_id, n.name_sheet_id, target) || !target.formula)
    return Operand::error(n.name_sheet_id < -1 ? ErrorValue::Ref : ErrorValue::Name);  // "[1]!Name"
  // Names used inside names nest as deep as a formula may; a chain deeper than that (one that uses
  // itself never ends), or one whose names use the next ones so often that evaluating it would not
  // end in a useful time, is too deep to evaluate, as a formula too tall is.
  if (name_depth_ >= kMaxNesting || ++names_evaluated_ > kMaxNameEvaluations) return Operand::error(ErrorValue::Num);
  Host saved = host_;
  // Names inside this one are looked up from the sheet of the target's host, not from that of the
  // formula using it.
  host_ = target.host;
  // The name is evaluated where it is used: relative parts follow the formula's cell. Its tree is
  // its own, read as it stands.
  host_.cell = saved.cell;
  const int32_t saved_rows = row_offset_, saved_columns = column_offset_;
  row_offset_ = column_offset_ = 0;
  ++name_depth_;
  Operand r = eval(target.formula->root);
  --name_depth_;
  // Restored before returning, so that the rest of the outer formula is read with its own host and
  // offsets.
  host_ = saved;
  row_offset_ = saved_rows, column_offset_ = saved_columns;
  return r;
}

Operand Evaluator::eval(const Node& n) {
  // One formula is at most kMaxDepth tall; names used inside names may stack several.
  if (depth_ >= 2 * kMaxDepth) return Operand::error(ErrorValue::Num);
  // Lowers the depth on every way out of eval(), early returns and exceptions included.
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(++d) {}
    ~Level() { --depth; }
  } level(depth_);
  switch (n.kind) {
  case NodeKind::Number: return Operand::of(Scalar::num(n.number));
  case NodeKind::String: return Operand::of(Scalar::str(n.text));
  case NodeKind::Bool: return Operand::of(Scalar::logical(n.boolean));
  case NodeKind::Error: return Operand::error(n.error);
  case NodeKind::Missing: return Operand::of(Scalar::empty());
  case NodeKind::Unread: return Operand::error(ErrorValue::Name);
  case NodeKind::Ref:
    if (n.ref.deleted || n.ref.sheet_deleted) return Operand::error(ErrorValue::Ref);
    if (n.ref.last_sheet_id >= 0) return span_areas(n.ref);
    // Returned unread: functions and reference operators may need the place rather than the value.
    return Operand::of_ref(n.ref.sheet_id, area_of(n.ref));
  case NodeKind::Name: return eval_name(n);
  case NodeKind::Paren: return eval(n.children[0]);
  case NodeKind::Array: {
    // Expects at least one row; the first row sets the width for all of them.
    Matrix m(int32_t(n.array.size()), int32_t(n.array[0].size()));
    for (size_t r = 0; r < n.array.size(); ++r)
      for (size_t c = 0; c < n.array[r].size(); ++c) m.at(int32_t(r), int32_t(c)) = n.array[r][c];
    return Operand::of(std::move(m));
  }
  case NodeKind::Function: return eval_call(n);
  case NodeKind::Unary: {
    Operand o = eval(n.children[0]);
    // A leading '+' changes nothing, so a reference stays a reference and a text stays a text.
    if (n.op == Op::Add) return o;
    return lift(o, [this](const Scalar& s) {
      double v;
      ErrorValue e = ErrorValue::Value;
      if (!to_number(s, ctx_, v, e)) return Scalar::err(e);
      // Negating 0 would give a negative zero, so plain 0 is returned.
      return Scalar::num(v == 0 ? 0 : -v);
    });
  }
  case NodeKind::Percent: {
    Operand o = eval(n.children[0]);
    return lift(o, [this](const Scalar& s) {
      double v;
      ErrorValue e = ErrorValue::Value;
      if (!to_number(s, ctx_, v, e)) return Scalar::err(e);
      return Scalar::num(v / 100);
    });
  }
  case NodeKind::Binary: return eval_binary(n);
  }
  return Operand::error(ErrorValue::Value);
}

// A new Evaluator for each call starts the depth and name counters afresh. The result may still be
// a reference or an array, which the caller has to reduce if it wants one value.
Operand evaluate(const Formula& f, Context& ctx, const Host& host, bool array_mode) {
  Evaluator ev(ctx, host, array_mode);
  return ev.eval(f.root);
}

}  // namespace engine::formula
