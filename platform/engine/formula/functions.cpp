/*
 * Implements the worksheet functions that formulas call and the table that finds them by name.
 * Each implementation takes a Call, asks it for arguments as it needs them, and returns an
 * Operand; the conversion macros leave the function with an error operand at the first argument
 * that fails, so the order in which arguments are read decides which error wins. Aggregates share
 * one walker that tells cell and array elements from values typed directly. Conditional aggregates
 * share one criterion parser and two routes, line indexes first and a walk over the cells
 * otherwise. Lookups share one search over a grid view of a reference, an array or a single value.
 * Apart from constant tables, nothing is kept here between calls.
 */
#include "engine/formula/functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unordered_map>

#include "engine/errors.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"

namespace engine::formula {

namespace {

using Kind = Operand::Kind;

DateSystem sys(Call& c) { return c.context().date_system(); }

// The whole part of a number (toward zero) as an integer, held within ±2^62 so that the conversion
// cannot overflow: a larger argument stays beyond every count, position and index it is compared
// with, and takes the error that function gives for one too large or too small.
int64_t whole_number(double v) {
  // 2^62 is exact as a double and stays clear of the limits of int64_t, so callers can still
  // subtract 1 from the result or compare it with a count without overflow. Inside the limits -2.7
  // gives -2.
  constexpr double kLimit = 0x1p62;
  double t = std::trunc(v);
  if (t >= kLimit) return int64_t(kLimit);
  if (!(t > -kLimit)) return -int64_t(kLimit);  // NaN too
  return int64_t(t);
}

// The common exit for numeric results: an overflow or an undefined operation, such as EXP(1000) or
// a negative base raised to a fraction, becomes #NUM! here, so callers need no check of their own.
// Negative zero compares equal to 0 and is replaced by plain 0.
Operand num_result(double v) {
  if (!std::isfinite(v)) return Operand::error(ErrorValue::Num);
  return Operand::of(Scalar::num(v == 0 ? 0 : v));
}

// Whether an argument is written: an empty one ("MATCH(x,line,)") is the value of its kind that
// an empty value converts to (0, FALSE, ""), where only one left out takes the default.
bool written(const Call& c, size_t i) { return i < c.count(); }

// An argument where the function tells an empty value from others (a value sought, a criterion, a
// value counted): an empty one is 0, as MATCH(,A1:A3,0) finds a 0.
Scalar value_arg(Call& c, size_t i) { return c.missing(i) && written(c, i) ? Scalar::num(0) : c.scalar(i); }

// Argument conversions that return the error from the function when they fail.
#define NUM(var, i)                                                      \
  double var = 0;                                                        \
  {                                                                      \
    Scalar s_ = c.scalar(i);                                             \
    ErrorValue e_ = ErrorValue::Value;                                   \
    if (!to_number(s_, c.context(), var, e_)) return Operand::error(e_); \
  }
// The default stands in only for an argument left out. LOG(8) takes base 10, while LOG(8,)
// converts the empty argument to base 0 and ends in #NUM!.
#define NUM_OR(var, i, dflt)                                             \
  double var = dflt;                                                     \
  if (written(c, i)) {                                                   \
    Scalar s_ = c.scalar(i);                                             \
    ErrorValue e_ = ErrorValue::Value;                                   \
    if (!to_number(s_, c.context(), var, e_)) return Operand::error(e_); \
  }
// The variable is declared in the caller's scope, while the inner block hides s_ and e_ so that
// the macro can be used several times in one function. The return leaves the calling function, not
// just the block.
#define TEXT(var, i)                                      \
  std::string var;                                        \
  {                                                       \
    Scalar s_ = c.scalar(i);                              \
    ErrorValue e_ = ErrorValue::Value;                    \
    if (!to_text(s_, var, e_)) return Operand::error(e_); \
  }
// As with NUM_OR, an empty argument is converted and does not take the default, so it reads as
// FALSE even where the default is true.
#define BOOL_OR(var, i, dflt)                             \
  bool var = dflt;                                        \
  if (written(c, i)) {                                    \
    Scalar s_ = c.scalar(i);                              \
    ErrorValue e_ = ErrorValue::Value;                    \
    if (!to_bool(s_, var, e_)) return Operand::error(e_); \
  }

// Calls fn(value, direct) for the values of the arguments from `first`: the non-empty cells of
// references and the elements of arrays (direct false), and values given directly (direct true).
// Stops when fn returns false.
template <class F>
void visit(Call& c, size_t first, F fn) {
  // Arguments are evaluated one by one as the walk reaches them, so once fn refuses a value the
  // later arguments are not evaluated by this walk.
  for (size_t i = first; i < c.count(); ++i) {
    if (c.missing(i)) {
      // An empty argument is passed on as a direct 0 and so takes part in the result: COUNT(1,) is
      // 2 and AVERAGE(4,) is 2.
      if (!fn(value_arg(c, i), true)) return;
      continue;
    }
    const Operand& o = c.arg(i);
    bool go = true;
    switch (o.kind) {
    case Kind::Ref:
      c.context().for_each_cell(o.ref.sheet_id, o.ref.area, [&](int32_t, int32_t, const Scalar& v) {
        // for_each_cell cannot be stopped from its callback, so after a refusal the remaining
        // cells are still walked but not passed on. Without the guard a later error in the area
        // would overwrite the first one.
        if (go) go = fn(v, false);
      });
      break;
    case Kind::Union:  // each area in turn; a cell in two of them counts twice
      for (const RefValue& r : *o.areas) {
        c.context().for_each_cell(r.sheet_id, r.area, [&](int32_t, int32_t, const Scalar& v) {
          if (go) go = fn(v, false);
        });
        // This leaves the loop over the areas only; the check after the switch ends the whole
        // visit.
        if (!go) break;
      }
      break;
    case Kind::Array:
      for (const Scalar& v : o.array->cells)
        if (!(go = fn(v, false))) break;
      break;
    case Kind::Scalar: go = fn(o.scalar, true); break;
    }
    if (!go) return;
  }
}

// The numbers SUM sees: numbers of references and arrays, and direct values converted to numbers.
bool numbers(Call& c, size_t first, std::vector<double>& out, ErrorValue& err) {
  // Set to false inside the callback, where the same assignment also serves as the return value
  // that stops the visit. On failure err holds the first error met and out may be partly filled.
  bool ok = true;
  Context& ctx = c.context();
  visit(c, first, [&](const Scalar& v, bool direct) {
    if (v.is_error()) {
      err = v.error;
      return ok = false;
    }
    if (v.is_number()) {
      out.push_back(v.number);
      return true;
    }
    // Texts and logical values in cells or arrays are skipped, where direct ones are converted:
    // SUM("3",TRUE) is 4, but the same two values in A1:A2 sum to 0.
    if (!direct || v.is_empty()) return true;
    double d;
    if (!to_number(v, ctx, d, err)) return ok = false;
    out.push_back(d);
    return true;
  });
  return ok;
}

// Collects the numbers from argument `first` on, or returns the first error met in argument order.
// The vector can be empty, and each function below decides what that means for it.
#define NUMBERS(var, first)                                     \
  std::vector<double> var;                                      \
  {                                                             \
    ErrorValue e_ = ErrorValue::Value;                          \
    if (!numbers(c, first, var, e_)) return Operand::error(e_); \
  }

// --- arithmetic -------------------------------------------------------------------------------

Operand fn_sum(Call& c) {
  // With no numbers the loop does not run and the sum is 0.
  NUMBERS(v, 0);
  double s = 0;
  for (double d : v) s += d;
  return num_result(s);
}

Operand fn_product(Call& c) {
  NUMBERS(v, 0);
  // With no numbers the loop would leave its starting value 1, so the empty case is answered with
  // 0 first.
  if (v.empty()) return num_result(0);
  double p = 1;
  for (double d : v) p *= d;
  return num_result(p);
}

Operand fn_average(Call& c) {
  NUMBERS(v, 0);
  // Tested before the division, since 0/0 is NaN and num_result would report #NUM! in place of
  // #DIV/0!.
  if (v.empty()) return Operand::error(ErrorValue::Div0);
  double s = 0;
  for (double d : v) s += d;
  return num_result(s / double(v.size()));
}

Operand fn_min(Call& c) {
  NUMBERS(v, 0);
  // min_element of an empty list returns the end iterator, which must not be read; no numbers at
  // all give 0.
  if (v.empty()) return num_result(0);
  return num_result(*std::min_element(v.begin(), v.end()));
}

Operand fn_max(Call& c) {
  NUMBERS(v, 0);
  // The same holds for max_element: the empty list has to be answered before the iterator is read.
  if (v.empty()) return num_result(0);
  return num_result(*std::max_element(v.begin(), v.end()));
}

Operand fn_median(Call& c) {
  NUMBERS(v, 0);
  if (v.empty()) return Operand::error(ErrorValue::Num);
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // With an even count the two middle values are averaged: 1, 2, 4, 10 has n = 4, so places 1 and
  // 2 give (2 + 4) / 2 = 3. An odd count has its middle at n / 2.
  return num_result(n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

Operand fn_stdev(Call& c) {
  NUMBERS(v, 0);
  // The divisor is the count less one, so a single number would divide by zero.
  if (v.size() < 2) return Operand::error(ErrorValue::Div0);
  double mean = 0;
  for (double d : v) mean += d;
  mean /= double(v.size());
  // A second pass sums the squared distances from the finished mean. For 2, 4, 6 the mean is 4,
  // the squares add up to 8, and sqrt(8 / 2) gives 2.
  double ss = 0;
  for (double d : v) ss += (d - mean) * (d - mean);
  return num_result(std::sqrt(ss / double(v.size() - 1)));
}

Operand fn_count(Call& c) {
  double n = 0;
  Context& ctx = c.context();
  visit(c, 0, [&](const Scalar& v, bool direct) {
    double d;
    ErrorValue e = ErrorValue::Value;
    // Errors are passed over, not returned, since the callback goes on after each value. A direct
    // text counts only if it converts: COUNT("7","x",TRUE) is 2, and the same values in cells
    // count 0.
    if (v.is_number() || (direct && (v.is_bool() || (v.is_string() && to_number(v, ctx, d, e))))) ++n;
    return true;
  });
  return num_result(n);
}

Operand fn_counta(Call& c) {
  double n = 0;
  visit(c, 0, [&](const Scalar& v, bool) {
    // Whatever is not empty counts, including errors and texts of length zero. An empty argument
    // arrives as 0 and so counts too: COUNTA(1,) is 2.
    if (!v.is_empty()) ++n;
    return true;
  });
  return num_result(n);
}

Operand fn_countblank(Call& c) {
  const Operand& o = c.arg(0);
  // The count needs the size of an area, so arrays, unions and single values are refused.
  if (o.kind != Kind::Ref) return Operand::error(ErrorValue::Value);
  double filled = 0;
  c.context().for_each_cell(o.ref.sheet_id, o.ref.area, [&](int32_t, int32_t, const Scalar& v) {
    // for_each_cell skips the empty cells, so the filled ones are counted and taken from the size
    // of the area. A cell holding a text of length zero is blank here: ten cells with three
    // numbers and one such text give 10 - 3 = 7.
    if (!(v.is_string() && v.text.empty())) ++filled;
  });
  return num_result(double(o.ref.area.cell_count()) - filled);
}

// A text given as one value (directly, or as a reference to one cell) is #VALUE!; the texts of
// arrays and of larger areas count as 0.
Operand fn_sumproduct(Call& c) {
  std::vector<Matrix> ms;
  for (size_t i = 0; i < c.count(); ++i) {
    const Operand& o = c.arg(i);
    if (o.is_error()) return o;
    // A single value is tested apart because the loop below would quietly count its text as 0.
    if ((o.kind == Kind::Scalar || (o.kind == Kind::Ref && o.ref.area.is_single_cell())) && c.scalar(i).is_string())
      return Operand::error(ErrorValue::Value);
    ms.push_back(c.evaluator().to_matrix(o));
    // Every matrix is compared with the first, so that one index k addresses the same place in all
    // of them below.
    if (ms.back().rows != ms[0].rows || ms.back().columns != ms[0].columns) return Operand::error(ErrorValue::Value);
  }
  double total = 0;
  // ms[0] exists because the function table asks for at least one argument. For {1,2} and {3,4}
  // the total is 1*3 + 2*4 = 11; a text or logical element makes the product at its place 0.
  for (size_t k = 0; k < ms[0].cells.size(); ++k) {
    double p = 1;
    for (const Matrix& m : ms) {
      const Scalar& v = m.cells[k];
      // The places are walked row by row and the arguments in order within each, so the error
      // returned is the one at the earliest place and not simply the one in the first argument.
      if (v.is_error()) return Operand::error(v.error);
      p *= v.is_number() ? v.number : 0;
    }
    total += p;
  }
  return num_result(total);
}

Operand fn_abs(Call& c) {
  NUM(x, 0);
  return num_result(std::fabs(x));
}

Operand fn_int(Call& c) {
  NUM(x, 0);
  // Rounds toward minus infinity, so INT(-2.5) is -3 where TRUNC(-2.5) is -2.
  return num_result(std::floor(x));
}

Operand fn_sign(Call& c) {
  NUM(x, 0);
  return num_result(x > 0 ? 1 : x < 0 ? -1
                                      : 0);
}

Operand fn_sqrt(Call& c) {
  NUM(x, 0);
  if (x < 0) return Operand::error(ErrorValue::Num);
  return num_result(std::sqrt(x));
}

Operand fn_exp(Call& c) {
  NUM(x, 0);
  return num_result(std::exp(x));
}

Operand fn_ln(Call& c) {
  NUM(x, 0);
  if (x <= 0) return Operand::error(ErrorValue::Num);
  return num_result(std::log(x));
}

Operand fn_log10(Call& c) {
  NUM(x, 0);
  if (x <= 0) return Operand::error(ErrorValue::Num);
  return num_result(std::log10(x));
}

Operand fn_log(Call& c) {
  NUM(x, 0);
  NUM_OR(b, 1, 10);
  if (x <= 0 || b <= 0) return Operand::error(ErrorValue::Num);
  // The logarithm of 1 is 0, so the quotient would be infinite or NaN and num_result would turn it
  // into #NUM! in place of #DIV/0!.
  if (b == 1) return Operand::error(ErrorValue::Div0);
  return num_result(std::log(x) / std::log(b));
}

Operand fn_pi(Call&) { return num_result(3.14159265358979323846); }

Operand fn_power(Call& c) {
  NUM(x, 0);
  NUM(y, 1);
  // std::pow(0, 0) is 1 in C++, so this case has to be caught before the call.
  if (x == 0 && y == 0) return Operand::error(ErrorValue::Num);
  // std::pow would give an infinity here, which num_result reports as #NUM!; dividing by zero has
  // its own error.
  if (x == 0 && y < 0) return Operand::error(ErrorValue::Div0);
  return num_result(std::pow(x, y));
}

Operand fn_mod(Call& c) {
  NUM(a, 0);
  NUM(b, 1);
  if (b == 0) return Operand::error(ErrorValue::Div0);
  // Rounding the quotient down gives the result the sign of the divisor: MOD(-7,3) is -7 - 3*(-3)
  // = 2, and MOD(7,-3) is 7 - (-3)*(-3) = -2. std::fmod would take the sign of the dividend.
  double r = a - b * std::floor(a / b);
  // Keep the remainder from drifting past the divisor through rounding.
  if (std::fabs(r - b) < std::fabs(b) * 1e-15) r = 0;
  return num_result(r);
}

// ROUND, ROUNDUP, ROUNDDOWN and TRUNC round the number's 15 significant digits (round_decimal):
// ROUND(0.285,2) is 0.29, ROUND(0.049999999999999975,1) is 0.1 and ROUNDDOWN(0.049999999999999975,2)
// is 0.05 (its digits are 0.0500000000000000); ROUNDUP(0.1+0.2,1) is 0.3. The result is the double
// nearest the rounded decimal: ROUND(202.23000000000002,2) is 202.23.
Operand round_with(Call& c, RoundMode mode, bool digits_optional) {
  NUM(x, 0);
  // The macros declare their variable where they stand, so each branch has to copy its own dd into
  // d before its scope ends.
  double d = 0;
  if (digits_optional) {
    NUM_OR(dd, 1, 0);
    d = dd;
  } else {
    NUM(dd, 1);
    d = dd;
  }
  // The digit count is limited before it is narrowed to int, which a huge argument would overflow.
  // Doubles run from about 1e-324 to 1e308, so with 15 significant digits no place beyond 400 on
  // either side can matter.
  return num_result(round_decimal(x, int(std::max<int64_t>(-400, std::min<int64_t>(400, whole_number(d)))), mode));
}

Operand fn_round(Call& c) { return round_with(c, RoundMode::HalfAway, false); }
Operand fn_roundup(Call& c) { return round_with(c, RoundMode::Up, false); }
Operand fn_rounddown(Call& c) { return round_with(c, RoundMode::Down, false); }
// TRUNC is ROUNDDOWN with the digit count optional, 0 when it is left out.
Operand fn_trunc(Call& c) { return round_with(c, RoundMode::Down, true); }

// --- criteria: SUMIF, COUNTIF and their -IFS forms -------------------------------------------

struct Criterion {
  enum class Cmp { Eq,
                   Ne,
                   Lt,
                   Le,
                   Gt,
                   Ge } cmp = Cmp::Eq;
  // The type of this value decides which cells can match at all. An empty operand stands for
  // "blank".
  Scalar operand;
  std::string folded;  // the criterion's text, folded, when it is a text
  bool wildcard = false;
  // Needed when a cell's text is compared with a number, since a date text reads as a different
  // serial in each system.
  DateSystem system = DateSystem::D1900;

  // "Not equal" is the plain opposite of equality, so "<>5" holds for texts, errors and empty
  // cells as well. The ordering comparisons hold only between values of one kind.
  bool matches(const Scalar& v) const {
    bool eq = equal(v);
    switch (cmp) {
    case Cmp::Eq: return eq;
    case Cmp::Ne: return !eq;
    default: break;
    }
    // Without this test compare_values would rank across kinds and ">3" would match every text.
    // The text "5" therefore fails ">3", although the text "3" meets "=3".
    if (operand.is_number() ? !v.is_number() : operand.is_string() ? !v.is_string()
                                                                   : operand.type != v.type)
      return false;
    // Two errors pass the kind test above, but compare_values does not order errors.
    if (v.is_error()) return false;
    int r = compare_values(v, operand);
    switch (cmp) {
    case Cmp::Lt: return r < 0;
    case Cmp::Le: return r <= 0;
    case Cmp::Gt: return r > 0;
    default: return r >= 0;
    }
  }

 private:
  bool equal(const Scalar& v) const {
    switch (operand.type) {
    case Scalar::Type::Number:
      // A number, given as one or as text (5 and "5" alike), counts the texts that read as it too.
      return v.is_number() ? v.number == operand.number : v.is_string() && text_reads_as(v.text, operand.number, system);
    case Scalar::Type::Bool: return v.is_bool() && v.boolean == operand.boolean;
    case Scalar::Type::Error: return v.is_error() && v.error == operand.error;
    // This operand comes from the criterion "" or a bare "=". It holds for cells without a value
    // and for texts of length zero, and a bare "<>" holds for everything else.
    case Scalar::Type::Empty: return v.is_empty() || (v.is_string() && v.text.empty());
    case Scalar::Type::String:
      if (!v.is_string()) return false;
      // The pattern keeps its original text because wildcard_match ignores case itself. A plain
      // text was folded once when the criterion was made, so only the cell's text is folded here.
      return wildcard ? wildcard_match(operand.text, v.text) : fold_case(v.text) == folded;
    }
    return false;
  }
};

Criterion make_criterion(const Scalar& s, DateSystem system) {
  Criterion c;
  c.system = system;
  // A number, logical value or error has no operator in front: it is compared for equality as it
  // stands.
  if (!s.is_string()) {
    c.operand = s;
    return c;
  }
  // A view into the caller's text. The operator is cut off by moving its start, and the remainder
  // is copied only if it ends up as a text operand.
  std::string_view t = s.text;
  // clang-format off
  static const std::pair<const char*, Criterion::Cmp> ops[] = {
      {"<=", Criterion::Cmp::Le}, {">=", Criterion::Cmp::Ge}, {"<>", Criterion::Cmp::Ne},
      {"<", Criterion::Cmp::Lt},  {">", Criterion::Cmp::Gt},  {"=", Criterion::Cmp::Eq}};
  // clang-format on
  for (const auto& [text, cmp] : ops) {
    size_t n = std::char_traits<char>::length(text);
    // The first match wins, so the two-character operators stand ahead of "<", ">" and "=" in the
    // table. Otherwise "<=5" would be taken as "<" with the text "=5". For ">=10" this leaves Ge
    // and "10".
    if (t.substr(0, n) == text) {
      c.cmp = cmp;
      t.remove_prefix(n);
      break;
    }
  }
  double d;
  ErrorValue e = ErrorValue::Value;
  std::string lower = ascii_lower(t);
  // The kinds are tried from the narrowest to the widest, and plain text is what remains. The
  // tries apply with or without an operator, so "TRUE" and "=TRUE" both look for the logical
  // value.
  if (t.empty()) {
    c.operand = Scalar::empty();
  } else if (parse_number_text(t, system, d)) {
    // Other number forms end up here as their value: ">10%" compares with 0.1.
    c.operand = Scalar::num(d);
  } else if (lower == "true" || lower == "false") {
    c.operand = Scalar::logical(lower == "true");
  } else if (parse_error_text(t, e)) {
    c.operand = Scalar::err(e);
  } else {
    c.operand = Scalar::str(std::string(t));
    c.folded = fold_case(t);
    // The tilde counts as well, because an escaped "~*" has to go through the matcher to stand for
    // a plain asterisk.
    c.wildcard = t.find_first_of("*?~") != std::string_view::npos;
  }
  return c;
}

// One range and the test its cells must pass. The ranges of several conditions, and the range of
// values, are paired by the offset from their own top left cell, not by sheet position.
struct Condition {
  RefValue range;
  Criterion criterion;
};

enum class Aggregate { Sum,
                       Count,
                       Average };

// Whether a condition can be answered by its line's index: equality with a number, a text
// without wildcards or a logical value, over one row or one column.
bool indexable(const Condition& k) {
  // Inequalities, wildcards, errors and blanks are left to the cell walk. A blank criterion in
  // particular holds for empty cells, which an answer made of matching offsets could not account
  // for.
  const Criterion& crit = k.criterion;
  const Area& a = k.range.area;
  return crit.cmp == Criterion::Cmp::Eq && !crit.wildcard && (a.row_count() == 1 || a.column_count() == 1) &&
         (crit.operand.is_number() || crit.operand.is_string() || crit.operand.is_bool());
}

// The offsets in its line where an indexable condition holds, in order; false when the line is
// scanned this time.
bool indexed_offsets(Call& c, LookupCache& cache, const Condition& k, std::vector<uint32_t>& offsets) {
  const Criterion& crit = k.criterion;
  // A null line is no failure: the caller then checks this condition cell by cell or falls back to
  // the full walk.
  const LineIndex* index = cache.line(c.context(), k.range.sheet_id, k.range.area);
  if (!index) return false;
  offsets.clear();
  index->equal_offsets(crit.operand, offsets);
  if (crit.operand.is_number()) {  // and the texts that read as the number
    index->numeric_text_offsets(crit.operand.number, offsets);
    // The offsets of the texts follow those of the numbers, so the list as a whole may be out of
    // order. With the number 5 at 4 and 9 and the text "5" at 2 it is 4, 9, 2 until sorted; the
    // intersection in the caller needs ascending order.
    std::sort(offsets.begin(), offsets.end());
  }
  return true;
}

// Conditions on lines of cells with at least one of equality, through the lines' indexes: the
// offsets where every indexable condition holds (their indexes intersected), checked against the
// other conditions cell by cell. Equality with a value is never met by an empty cell, so the
// cells outside the offsets count for nothing. false when no condition allows it (or its line is
// scanned this time).
bool indexed_conditional(Call& c, const std::vector<Condition>& conds, const RefValue* values, Aggregate mode,
                         Operand& out) {
  LookupCache* cache = c.context().lookups();
  if (!cache) return false;
  // The first range can speak for all, since multi_if has refused conditions of differing shape.
  const Area& a = conds[0].range.area;
  if (a.row_count() != 1 && a.column_count() != 1) return false;
  // `offsets` holds the result so far, `more` the offsets of the next condition and `both` their
  // intersection. `rest` gathers the conditions that have to be checked on the cells themselves.
  std::vector<uint32_t> offsets, more, both;
  std::vector<const Condition*> rest;
  bool any = false;
  for (const Condition& k : conds) {
    if (!indexable(k)) {
      rest.push_back(&k);
      continue;
    }
    if (!indexed_offsets(c, *cache, k, any ? more : offsets)) {
      // Nothing has been narrowed down yet, so the whole call goes to the cell walk. Once one
      // condition has given offsets, a line without an index merely joins `rest`.
      if (!any) return false;
      rest.push_back(&k);
      continue;
    }
    if (any) {
      both.clear();
      // Both lists are ascending, as set_intersection requires: 2, 4, 9 and 4, 9, 12 leave 4, 9.
      // The swap then makes the intersection the new result and keeps the old buffer for reuse.
      std::set_intersection(offsets.begin(), offsets.end(), more.begin(), more.end(), std::back_inserter(both));
      offsets.swap(both);
    }
    any = true;
  }
  if (!any) return false;
  const bool down = a.column_count() == 1;
  // Reads the cell at an offset from the start of a line, in the direction of the condition lines.
  // It returns false past the edge of the sheet, which the values of SUMIF can reach because only
  // their corner is given; the sums are made in 64 bits for that reason.
  auto cell_at = [&](const RefValue& line, uint32_t off, Scalar& v) {
    int64_t vr = int64_t(line.area.first_row) + (down ? off : 0);
    int64_t vc = int64_t(line.area.first_column) + (down ? 0 : off);
    if (vr > kMaxRow || vc > kMaxColumn) return false;
    v = c.context().cell_value(line.sheet_id, int32_t(vr), int32_t(vc));
    return true;
  };
  // The offsets that pass are moved to the front of the same vector. `kept` never runs ahead of
  // the reading position, so no offset is overwritten before it is read.
  if (!rest.empty()) {
    size_t kept = 0;
    Scalar v;
    for (uint32_t off : offsets) {
      bool all = true;
      for (const Condition* k : rest)
        if (!cell_at(k->range, off, v) || !k->criterion.matches(v)) {
          all = false;
          break;
        }
      if (all) offsets[kept++] = off;
    }
    offsets.resize(kept);
  }
  // COUNTIF and COUNTIFS pass no values, so this has to return before `values` is dereferenced.
  if (mode == Aggregate::Count) {
    out = num_result(double(offsets.size()));
    return true;
  }
  double sum = 0, count = 0;
  for (uint32_t off : offsets) {
    Scalar v;
    if (!cell_at(*values, off, v)) continue;
    // An error counts only where all the conditions hold; errors beside cells that fail them are
    // not read.
    if (v.is_error()) {
      out = Operand::error(v.error);
      return true;
    }
    // Texts, logical values and empty cells add to neither the sum nor the count, so an average
    // divides by the numbers alone.
    if (v.is_number()) sum += v.number, ++count;
  }
  if (mode == Aggregate::Sum)
    out = num_result(sum);
  else
    out = count == 0 ? Operand::error(ErrorValue::Div0) : num_result(sum / count);
  return true;
}

// The -IF and -IFS functions: offsets where every condition holds, summed, counted or averaged.
Operand conditional(Call& c, const std::vector<Condition>& conds, const RefValue* values, Aggregate mode) {
  // `values` may be null only when counting. The conditions must not be empty and must share one
  // shape, which both callers see to.
  Operand indexed;
  if (indexed_conditional(c, conds, values, mode, indexed)) return indexed;
  Context& ctx = c.context();
  const int32_t rows = conds[0].range.area.row_count(), cols = conds[0].range.area.column_count();
  // Beyond the used cells of every sheet involved, all cells are empty: walk only the box that
  // covers the used parts and count the rest at once.
  bool any = false;
  // The box is held in offsets from the corner of each range, both ends included. Its starting
  // numbers mean nothing until `any` is set.
  Area box{0, 0, -1, -1};
  auto include = [&](const RefValue& r) {
    Area used;
    if (!ctx.used_area(r.sheet_id, used) || !used.intersects(r.area)) return;
    // The used part is expressed relative to the range's own corner, so that ranges at different
    // places can share one box. Used rows 0 to 19 and a range over rows 4 to 99 give the offsets 0
    // to 15.
    Area off{std::max(used.first_row, r.area.first_row) - r.area.first_row,
             std::max(used.first_column, r.area.first_column) - r.area.first_column,
             std::min(used.last_row, r.area.last_row) - r.area.first_row,
             std::min(used.last_column, r.area.last_column) - r.area.first_column};
    off.last_row = std::min(off.last_row, rows - 1);
    off.last_column = std::min(off.last_column, cols - 1);
    if (off.first_row > off.last_row || off.first_column > off.last_column) return;
    if (!any)
      box = off;
    else
      box = {std::min(box.first_row, off.first_row), std::min(box.first_column, off.first_column),
             std::max(box.last_row, off.last_row), std::max(box.last_column, off.last_column)};
    any = true;
  };
  for (const Condition& k : conds) include(k.range);
  if (values) include(*values);

  double sum = 0, count = 0;
  if (any) {
    for (int32_t r = box.first_row; r <= box.last_row; ++r)
      for (int32_t col = box.first_column; col <= box.last_column; ++col) {
        // The conditions are tried in the order written and the first that fails ends the test, so
        // the cells of the later ranges are not read for this offset.
        bool all = true;
        for (const Condition& k : conds) {
          Scalar v = ctx.cell_value(k.range.sheet_id, k.range.area.first_row + r, k.range.area.first_column + col);
          if (!k.criterion.matches(v)) {
            all = false;
            break;
          }
        }
        if (!all) continue;
        if (mode == Aggregate::Count) {
          ++count;
          continue;
        }
        // Added in 64 bits and compared before narrowing, because the values may start close to
        // the edge of the sheet. An offset that falls outside adds nothing.
        int64_t vr = int64_t(values->area.first_row) + r, vc = int64_t(values->area.first_column) + col;
        if (vr > kMaxRow || vc > kMaxColumn) continue;
        Scalar v = ctx.cell_value(values->sheet_id, int32_t(vr), int32_t(vc));
        // The walk goes row by row, so of several errors beside matching cells the first in that
        // order is returned.
        if (v.is_error()) return Operand::error(v.error);
        if (v.is_number()) sum += v.number, ++count;
      }
  }
  if (mode == Aggregate::Count) {
    // The cells outside the box are all empty, so testing one empty value settles them together.
    // Sums and averages need no such step, since empty cells add nothing to them.
    bool blank_matches = true;
    for (const Condition& k : conds) blank_matches = blank_matches && k.criterion.matches(Scalar::empty());
    if (blank_matches) {
      double walked = any ? double(box.row_count()) * box.column_count() : 0;
      // For "<>5" on 1000 rows of which the first 10 are used, the walk covers 10 and the other
      // 990 are added here. The product is taken in double because the cell count of a large area
      // can exceed 32 bits.
      count += double(rows) * cols - walked;
    }
    return num_result(count);
  }
  if (mode == Aggregate::Sum) return num_result(sum);
  if (count == 0) return Operand::error(ErrorValue::Div0);
  return num_result(sum / count);
}

// Gives the area of an argument that must be a plain reference. An error in the argument is passed
// on as it is, anything else that is no reference is #VALUE!, and `out` is set only on success.
bool range_arg(Call& c, size_t i, RefValue& out, Operand& err) {
  const Operand& o = c.arg(i);
  if (o.is_error()) {
    err = o;
    return false;
  }
  if (o.kind != Kind::Ref) {
    err = Operand::error(ErrorValue::Value);
    return false;
  }
  out = o.ref;
  return true;
}

#define RANGE(var, i)                         \
  RefValue var;                               \
  {                                           \
    Operand e_;                               \
    if (!range_arg(c, i, var, e_)) return e_; \
  }

Operand single_if(Call& c, Aggregate mode) {
  RANGE(range, 0);
  // Reading the criterion through value_arg makes an empty one 0, so COUNTIF(A1:A3,) counts the
  // zeros.
  std::vector<Condition> conds{{range, make_criterion(value_arg(c, 1), sys(c))}};
  if (mode == Aggregate::Count) return conditional(c, conds, nullptr, mode);
  RefValue values = range;
  if (written(c, 2)) {
    RANGE(v, 2);
    // Only the corner of the third argument is used, and the shape comes from the tested range:
    // SUMIF(A1:A3,1,C5) adds cells from C5:C7.
    values.sheet_id = v.sheet_id;
    values.area.first_row = v.area.first_row;
    values.area.first_column = v.area.first_column;
  }
  return conditional(c, conds, &values, mode);
}

Operand multi_if(Call& c, Aggregate mode) {
  // SUMIFS and AVERAGEIFS have their values in front of the pairs; COUNTIFS starts with the first
  // pair.
  size_t first = mode == Aggregate::Count ? 0 : 1;
  // The minimum counts in the function table keep this unsigned subtraction from wrapping. A range
  // without its criterion, or no pair at all, is #VALUE!.
  if ((c.count() - first) % 2 != 0 || c.count() - first < 2) return Operand::error(ErrorValue::Value);
  std::vector<Condition> conds;
  for (size_t i = first; i < c.count(); i += 2) {
    RANGE(r, i);
    conds.push_back({r, make_criterion(value_arg(c, i + 1), sys(c))});
    // Equal shapes are what lets one offset stand for matching cells in all ranges. The first pair
    // is compared with itself and passes.
    if (r.area.row_count() != conds[0].range.area.row_count() ||
        r.area.column_count() != conds[0].range.area.column_count())
      return Operand::error(ErrorValue::Value);
  }
  if (mode == Aggregate::Count) return conditional(c, conds, nullptr, mode);
  // Read last although it is written first, so an error in a condition range wins over one here.
  RANGE(values, 0);
  if (values.area.row_count() != conds[0].range.area.row_count() ||
      values.area.column_count() != conds[0].range.area.column_count())
    return Operand::error(ErrorValue::Value);
  return conditional(c, conds, &values, mode);
}

Operand fn_sumif(Call& c) { return single_if(c, Aggregate::Sum); }
Operand fn_countif(Call& c) { return single_if(c, Aggregate::Count); }
Operand fn_averageif(Call& c) { return single_if(c, Aggregate::Average); }
Operand fn_sumifs(Call& c) { return multi_if(c, Aggregate::Sum); }
Operand fn_countifs(Call& c) { return multi_if(c, Aggregate::Count); }
Operand fn_averageifs(Call& c) { return multi_if(c, Aggregate::Average); }

// --- logical ----------------------------------------------------------------------------------

Operand fn_if(Call& c) {
  Scalar cond = c.scalar(0);
  bool b;
  ErrorValue e = ErrorValue::Value;
  if (!to_bool(cond, b, e)) return Operand::error(e);
  // Only the branch chosen is evaluated, so an error in the other one does not show. Moving it out
  // keeps a reference or an array as it is.
  if (b) return c.take(1);
  // Without a third argument a false condition gives FALSE. In IF(x,1,) the third is present
  // though empty, and is taken below.
  if (c.count() < 3) return Operand::of(Scalar::logical(false));
  return c.take(2);
}

Operand fn_ifs(Call& c) {
  // The arguments are pairs of a condition and a result, so an odd count leaves one without its
  // partner.
  if (c.count() % 2) return Operand::error(ErrorValue::NA);
  for (size_t i = 0; i < c.count(); i += 2) {
    Scalar cond = c.scalar(i);
    bool b;
    ErrorValue e = ErrorValue::Value;
    if (!to_bool(cond, b, e)) return Operand::error(e);
    // The first true condition ends the search: later conditions and the results passed over are
    // not evaluated.
    if (b) return c.take(i + 1);
  }
  return Operand::error(ErrorValue::NA);
}

Operand replace_errors(Call& c, bool only_na) {
  const Operand& o = c.arg(0);
  auto hit = [only_na](const Scalar& s) { return s.is_error() && (!only_na || s.error == ErrorValue::NA); };
  // A range is handled element by element only in array mode. Otherwise it falls to the single
  // value below, the cell in the formula's own row or column.
  if (o.kind == Kind::Array || (o.kind == Kind::Ref && c.evaluator().array_mode())) {
    Matrix m = c.evaluator().to_matrix(o);
    // The replacement is reduced to one value used for every hit, and here it is evaluated even if
    // no element is an error.
    Scalar alt = c.scalar(1);
    for (Scalar& s : m.cells)
      if (hit(s)) s = alt;
    return Operand::of(std::move(m));
  }
  Scalar s = c.evaluator().to_scalar(o);
  // For a single value the replacement is evaluated only when it is needed, and it keeps its kind,
  // so it may itself be a reference or an array.
  if (hit(s)) return c.take(1);
  return Operand::of(s);
}

Operand fn_iferror(Call& c) { return replace_errors(c, false); }
Operand fn_ifna(Call& c) { return replace_errors(c, true); }

Operand logical_fold(Call& c, bool is_and) {
  // Starts with the value that leaves the fold unchanged, true for AND and false for OR. `any`
  // records whether a value took part, since the starting value alone is no answer.
  bool any = false, result = is_and;
  ErrorValue err = ErrorValue::Value;
  bool failed = false;
  // The walk does not stop once the result is settled, so a later error still wins: AND(FALSE,1/0)
  // is #DIV/0!. An empty argument arrives as 0, which makes AND(TRUE,) FALSE.
  visit(c, 0, [&](const Scalar& v, bool direct) {
    if (v.is_error()) {
      err = v.error;
      failed = true;
      return false;
    }
    bool b;
    if (v.is_bool())
      b = v.boolean;
    else if (v.is_number())
      b = v.number != 0;
    else if (direct && !v.is_empty()) {
      // Only texts and the like given directly are converted. The same text in a cell is skipped
      // by the else branch.
      ErrorValue e = ErrorValue::Value;
      if (!to_bool(v, b, e)) {
        err = e;
        failed = true;
        return false;
      }
    } else {
      return true;
    }
    any = true;
    result = is_and ? (result && b) : (result || b);
    return true;
  });
  if (failed) return Operand::error(err);
  // Arguments that hold nothing but texts or empty cells leave no value to fold.
  if (!any) return Operand::error(ErrorValue::Value);
  return Operand::of(Scalar::logical(result));
}

Operand fn_and(Call& c) { return logical_fold(c, true); }
Operand fn_or(Call& c) { return logical_fold(c, false); }

Operand fn_not(Call& c) {
  Scalar s = c.scalar(0);
  bool b;
  ErrorValue e = ErrorValue::Value;
  if (!to_bool(s, b, e)) return Operand::error(e);
  return Operand::of(Scalar::logical(!b));
}

Operand fn_true(Call&) { return Operand::of(Scalar::logical(true)); }
Operand fn_false(Call&) { return Operand::of(Scalar::logical(false)); }

// --- text -------------------------------------------------------------------------------------

// Byte offsets of the characters of a UTF-8 text, with the length at the end.
std::vector<size_t> char_offsets(const std::string& s) {
  // Bytes of the form 10xxxxxx continue a character and are skipped. "aé" takes three bytes and
  // gives 0, 1, 3. The list has one entry more than there are characters, so it is never empty and
  // the end can be addressed like a character.
  std::vector<size_t> r;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  r.push_back(s.size());
  return r;
}

Operand text_result(std::string s) { return Operand::of(Scalar::str(std::move(s))); }

Operand fn_len(Call& c) {
  TEXT(t, 0);
  // Counts characters and not bytes; the last entry is the end of the text and is taken off.
  return num_result(double(char_offsets(t).size() - 1));
}

Operand fn_left(Call& c) {
  TEXT(t, 0);
  NUM_OR(n, 1, 1);
  // Tested before the fraction is dropped, so -0.5 is refused although its whole part is 0.
  if (n < 0) return Operand::error(ErrorValue::Value);
  std::vector<size_t> o = char_offsets(t);
  // Limited to the number of characters, so a count too large gives the whole text and o[k] stays
  // inside the list.
  size_t k = size_t(std::min<int64_t>(whole_number(n), int64_t(o.size() - 1)));
  return text_result(t.substr(0, o[k]));
}

Operand fn_right(Call& c) {
  TEXT(t, 0);
  NUM_OR(n, 1, 1);
  if (n < 0) return Operand::error(ErrorValue::Value);
  std::vector<size_t> o = char_offsets(t);
  size_t len = o.size() - 1;
  size_t k = size_t(std::min<int64_t>(whole_number(n), int64_t(len)));
  // Counts back from the end: for "aé" and one character, o[2 - 1] is 1 and the two bytes of "é"
  // are returned.
  return text_result(t.substr(o[len - k]));
}

Operand fn_mid(Call& c) {
  TEXT(t, 0);
  NUM(start, 1);
  NUM(n, 2);
  if (start < 1 || n < 0) return Operand::error(ErrorValue::Value);
  std::vector<size_t> o = char_offsets(t);
  size_t len = o.size() - 1;
  // A start past the end is held at the end and gives an empty text, not an error.
  size_t s0 = size_t(std::min<int64_t>(whole_number(start) - 1, int64_t(len)));
  // The count is limited to the characters left, so the sum cannot overflow. MID("héllo",2,3) has
  // s0 = 1 and s1 = 4, which are the bytes 1 to 5 and give "éll".
  size_t s1 = s0 + size_t(std::min<int64_t>(whole_number(n), int64_t(len - s0)));
  return text_result(t.substr(o[s0], o[s1] - o[s0]));
}

Operand find_text(Call& c, bool search) {
  TEXT(what, 0);
  TEXT(within, 1);
  NUM_OR(start, 2, 1);
  if (search) {  // folded one character for one, so positions stay
    what = fold_case(what);
    within = fold_case(within);
  }
  std::vector<size_t> o = char_offsets(within);
  size_t len = o.size() - 1;
  // A start past the last character is refused, for empty text too.
  const int64_t first = whole_number(start);
  // A text without characters has no valid start, so every search in it is #VALUE!.
  if (first < 1 || first > int64_t(len)) return Operand::error(ErrorValue::Value);
  size_t from = size_t(first) - 1;
  if (what.empty()) return num_result(double(from + 1));
  for (size_t k = from; k < len; ++k) {
    std::string_view rest(within.data() + o[k], within.size() - o[k]);
    // The added "*" lets the pattern match at the beginning of the remaining text without having
    // to cover it all. SEARCH("b?d","abcd") fails at "abcd", then "b?d*" matches "bcd" and gives
    // 2. FIND compares the bytes as they are.
    bool hit = search ? wildcard_match(what + "*", rest) : rest.substr(0, what.size()) == what;
    if (hit) return num_result(double(k + 1));
  }
  return Operand::error(ErrorValue::Value);
}

Operand fn_find(Call& c) { return find_text(c, false); }
Operand fn_search(Call& c) { return find_text(c, true); }

Operand fn_substitute(Call& c) {
  TEXT(t, 0);
  TEXT(from, 1);
  TEXT(to, 2);
  NUM_OR(which, 3, 0);
  // An empty fourth argument is 0 and is refused too; the value 0 for "all occurrences" comes only
  // from leaving the argument out.
  if (written(c, 3) && which < 1) return Operand::error(ErrorValue::Value);
  // find would report an empty text at every position without moving forward, and the loop below
  // would not end.
  if (from.empty()) return text_result(t);
  std::string out;
  size_t pos = 0, n = 0;
  for (;;) {
    size_t hit = t.find(from, pos);
    if (hit == std::string::npos) break;
    ++n;
    out += t.substr(pos, hit - pos);
    // Occurrences other than the one asked for are copied back unchanged.
    // SUBSTITUTE("aXaXa","a","b",2) is "aXbXa".
    out += (which == 0 || double(n) == std::trunc(which)) ? to : from;
    // The search goes on after the whole match, so occurrences do not overlap and replaced text is
    // not searched again.
    pos = hit + from.size();
  }
  out += t.substr(pos);
  return text_result(out);
}

Operand fn_upper(Call& c) {
  TEXT(t, 0);
  return text_result(upper_text(t));
}

Operand fn_lower(Call& c) {
  TEXT(t, 0);
  return text_result(lower_text(t));
}

Operand fn_trim(Call& c) {
  TEXT(t, 0);
  std::string out;
  for (char ch : t) {
    // Drops leading spaces and all but the first space of a run. Going byte by byte is sound
    // because no multi-byte UTF-8 character contains the byte of a space.
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  // Runs were already cut to one space, so at most one can remain at the end.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return text_result(out);
}

Operand fn_concatenate(Call& c) {
  std::string out;
  for (size_t i = 0; i < c.count(); ++i) {
    TEXT(t, i);
    out += t;
  }
  return text_result(out);
}

Operand fn_text(Call& c) {
  Scalar v = c.scalar(0);
  TEXT(format, 1);
  // Tested after the format was converted, so an error in the format wins over one in the value.
  if (v.is_error()) return Operand::error(v.error);
  if (format.empty()) return text_result("");  // no code shows nothing (a cell's empty code is General)
  double d = 0;
  // Logical values are formatted as the words TRUE and FALSE, not as 1 and 0.
  if (v.is_bool()) return text_result(format_text(v.boolean ? "TRUE" : "FALSE", format));
  // A text that reads as a number leaves it in d and is formatted as one: TEXT("0.5","0%") works
  // on 0.5. Other texts go through the format as texts.
  if (v.is_string() && !parse_number_text(v.text, sys(c), d)) return text_result(format_text(v.text, format));
  // An empty value reaches this point with d still 0 and is formatted as that.
  if (v.is_number()) d = v.number;
  std::string out;
  if (!format_number(d, format, sys(c), out)) return Operand::error(ErrorValue::Value);
  return text_result(out);
}

Operand fn_value(Call& c) {
  Scalar v = c.scalar(0);
  switch (v.type) {
  case Scalar::Type::Number: return num_result(v.number);
  case Scalar::Type::Empty: return num_result(0);
  case Scalar::Type::Error: return Operand::error(v.error);
  case Scalar::Type::Bool: return Operand::of(v);  // VALUE(TRUE) is TRUE
  case Scalar::Type::String: {                     // "TRUE" is no number here
    double d;
    if (!text_to_number(v.text, c.context(), d)) return Operand::error(ErrorValue::Value);
    return num_result(d);
  }
  }
  // Every case above returns; this line gives the function a result for a type outside the list.
  return Operand::error(ErrorValue::Value);
}

// --- lookup -----------------------------------------------------------------------------------

// A reference or an array read cell by cell; a scan of a whole column stops at the last used row.
struct Grid {
  Call* call = nullptr;
  // Points to an operand owned by the call or by the caller, which has to outlive the grid. The
  // cells of a reference are read one at a time on demand, so making a grid over a large range
  // costs nothing.
  const Operand* src = nullptr;
  Matrix single;
  int32_t rows = 0, columns = 0;

  Scalar at(int32_t r, int32_t col) const {
    // Places past the end read as empty cells and not as an error.
    if (r >= rows || col >= columns) return Scalar::empty();
    if (src->kind == Kind::Ref)
      return call->context().cell_value(src->ref.sheet_id, src->ref.area.first_row + r, src->ref.area.first_column + col);
    if (src->kind == Kind::Array) return src->array->at(r, col);
    return single.at(r, col);
  }

  // The rows (or columns) a scan reads: up to the sheet's last used one. Asked only by scans,
  // since the used area is found anew (from each column's ends) after every change.
  int32_t scan_length(bool along_rows) const {
    if (src->kind != Kind::Ref) return along_rows ? rows : columns;
    Area used;
    if (!call->context().used_area(src->ref.sheet_id, used)) return 0;
    const Area& a = src->ref.area;
    // The last used row is counted from the start of the area. With row 99 as the last one used,
    // an area from row 0 has 100 rows to read, and one from row 200 gives 99 - 200 + 1 = -100,
    // which is held at 0.
    return along_rows ? std::max(0, std::min(rows, used.last_row - a.first_row + 1))
                      : std::max(0, std::min(columns, used.last_column - a.first_column + 1));
  }

  // The places an approximate search halves: the line as written, empty cells after the last used
  // one too, but for a whole column (or row), which ends where a scan does.
  int32_t search_length(bool along_rows) const {
    if (src->kind != Kind::Ref) return along_rows ? rows : columns;
    const Area& a = src->ref.area;
    // Both ends have to be the sheet's own: a column reference starting at the second row is not
    // whole and keeps its full written length.
    const bool whole = along_rows ? a.first_row == 0 && a.last_row == kMaxRow
                                  : a.first_column == 0 && a.last_column == kMaxColumn;
    return whole ? scan_length(along_rows) : along_rows ? rows
                                                        : columns;
  }
};

Grid make_grid(Call& c, const Operand& o) {
  Grid g;
  g.call = &c;
  g.src = &o;
  if (o.kind == Kind::Ref) {
    g.rows = o.ref.area.row_count();
    g.columns = o.ref.area.column_count();
  } else if (o.kind == Kind::Array) {
    g.rows = o.array->rows;
    g.columns = o.array->columns;
  } else {
    // A single value is kept as a 1 by 1 matrix, so the searches need no case of their own for it.
    g.single = Matrix(1, 1);
    g.single.cells[0] = o.scalar;
    g.rows = g.columns = 1;
  }
  return g;
}

// Empty cells and errors are of no kind here, so lookups pass over them. A number does not match a
// text that reads as it, unlike in the criteria above.
bool same_kind(const Scalar& a, const Scalar& b) {
  return (a.is_number() && b.is_number()) || (a.is_string() && b.is_string()) || (a.is_bool() && b.is_bool());
}

// Lookups compare numbers exactly, as their index does; texts and logical values as comparisons do.
int lookup_compare(const Scalar& x, const Scalar& v) {
  // The two values must be of the same kind, which lookup makes sure of first.
  if (x.is_number()) return x.number < v.number ? -1 : x.number > v.number ? 1
                                                                           : 0;
  return compare_values(x, v);
}

// Position (0-based) of the value in a row or column of the grid, or -1.
// mode 0: exact (wildcards for text); 1: largest value <= v in ascending data; -1: smallest >= v
// in descending data, both by the binary search of approximate_search. A line of a reference
// searched again goes through its index.
int64_t lookup(const Grid& g, bool along_rows, int32_t fixed, const Scalar& v, int mode) {
  // Wildcards count only in exact mode; an approximate search takes "*" as a plain character.
  bool wild = mode == 0 && v.is_string() && v.text.find_first_of("*?~") != std::string::npos;
  if (g.src->kind == Kind::Ref && !wild) {
    if (LookupCache* cache = g.call->context().lookups()) {
      const Area& a = g.src->ref.area;
      Area line = along_rows ? Area{a.first_row, a.first_column + fixed, a.last_row, a.first_column + fixed}
                             : Area{a.first_row + fixed, a.first_column, a.first_row + fixed, a.last_column};
      // A null index means the line is scanned this time and control falls through to the code
      // below. Patterns do not come here, since the index is asked for equal values and not for
      // matches.
      if (const LineIndex* index = cache->line(g.call->context(), g.src->ref.sheet_id, line))
        return mode == 0 ? index->first_equal(v) : index->approximate(v, mode > 0, g.search_length(along_rows));
    }
  }
  const int32_t n = g.scan_length(along_rows);
  auto at = [&](int32_t i) { return along_rows ? g.at(i, fixed) : g.at(fixed, i); };
  if (mode != 0) {  // the places of the values of v's kind, searched
    // Values of other kinds may be mixed into the line, so the positions of the comparable ones
    // are gathered first. The reading stops at the last used cell, while the search is still told
    // the length of the line as written.
    std::vector<int32_t> places;
    for (int32_t i = 0; i < n; ++i)
      if (same_kind(at(i), v)) places.push_back(i);
    const int64_t found = approximate_search(g.search_length(along_rows), places, mode > 0, [&](int64_t k) {
      const int c = lookup_compare(at(places[size_t(k)]), v);
      return c < 0 ? -1 : c > 0 ? 1
                                : 0;
    });
    // The search answers with an index into `places`, which is turned back into a position in the
    // line: with places 0, 2, 5 an answer of 1 means position 2.
    return found < 0 ? -1 : places[size_t(found)];
  }
  // Texts are equal when their folded forms are (compare_text): the one sought is folded once.
  const std::string folded = v.is_string() && !wild ? fold_case(v.text) : std::string();
  for (int32_t i = 0; i < n; ++i) {
    Scalar x = at(i);
    if (!same_kind(x, v)) continue;
    // The walk starts at the front, so the first of several equal values is returned.
    if (wild ? wildcard_match(v.text, x.text) : v.is_string() ? fold_case(x.text) == folded
                                                              : lookup_compare(x, v) == 0)
      return i;
  }
  return -1;
}

Operand table_lookup(Call& c, bool vertical) {
  Scalar v = c.scalar(0);
  if (v.is_error()) return Operand::error(v.error);
  const Operand& table = c.arg(1);
  if (table.is_error()) return table;
  NUM(index, 2);
  // An empty fourth argument is FALSE and asks for an exact match, while leaving it out asks for
  // an approximate one.
  BOOL_OR(approx, 3, true);
  Grid g = make_grid(c, table);
  if (v.is_empty()) return Operand::error(ErrorValue::NA);  // before the index is checked
  int64_t k = whole_number(index);
  if (k < 1) return Operand::error(ErrorValue::Value);
  // Checked before the search, so an index outside the table is reported even if the value would
  // not be found.
  if (k > (vertical ? g.columns : g.rows)) return Operand::error(ErrorValue::Ref);
  int64_t pos = lookup(g, vertical, 0, v, approx ? 1 : 0);
  if (pos < 0) return Operand::error(ErrorValue::NA);
  // The line searched is the first column or row, and the index counts from it.
  // VLOOKUP(7,A1:C10,3,FALSE) with the 7 at position 4 reads row 4, column 2 of the grid, both
  // from 0.
  return Operand::of(vertical ? g.at(int32_t(pos), int32_t(k - 1)) : g.at(int32_t(k - 1), int32_t(pos)));
}

Operand fn_vlookup(Call& c) { return table_lookup(c, true); }
Operand fn_hlookup(Call& c) { return table_lookup(c, false); }

// LOOKUP(value, line, results): the approximate search of a row or a column, and the value at the
// place found in the results (a row or a column, the line itself without them). LOOKUP(value,
// table): the table's first row searched and its last row read where it has more columns than rows,
// else its first and last column.
Operand fn_lookup(Call& c) {
  Scalar v = c.scalar(0);
  if (v.is_error()) return Operand::error(v.error);
  const Operand& line = c.arg(1);
  if (line.is_error()) return line;
  Grid g = make_grid(c, line);
  if (v.is_empty()) return Operand::error(ErrorValue::NA);
  // A square table counts as upright: its first column is searched.
  const bool along_rows = g.rows >= g.columns;
  if (!written(c, 2)) {
    const int64_t pos = lookup(g, along_rows, 0, v, 1);
    if (pos < 0) return Operand::error(ErrorValue::NA);
    return Operand::of(along_rows ? g.at(int32_t(pos), g.columns - 1) : g.at(g.rows - 1, int32_t(pos)));
  }
  if (g.rows != 1 && g.columns != 1) return Operand::error(ErrorValue::NA);
  const Operand& results = c.arg(2);
  if (results.is_error()) return results;
  Grid r = make_grid(c, results);
  if (r.rows != 1 && r.columns != 1) return Operand::error(ErrorValue::NA);
  const int64_t pos = lookup(g, g.columns == 1, 0, v, 1);
  // The line and the results may differ in length and direction, so the position is checked
  // against the longer side of the results.
  if (pos < 0 || pos >= std::max(r.rows, r.columns)) return Operand::error(ErrorValue::NA);
  return Operand::of(r.columns == 1 ? r.at(int32_t(pos), 0) : r.at(0, int32_t(pos)));
}

Operand fn_match(Call& c) {
  Scalar v = value_arg(c, 0);
  if (v.is_error()) return Operand::error(v.error);
  if (c.missing(1)) return Operand::error(ErrorValue::Value);  // an empty line is none
  const Operand& arr = c.arg(1);
  if (arr.is_error()) return arr;
  // An empty type is 0 and asks for an exact match; one left out is 1 and expects ascending data.
  NUM_OR(type, 2, 1);
  Grid g = make_grid(c, arr);
  if (g.rows != 1 && g.columns != 1) return Operand::error(ErrorValue::NA);
  // Only the sign of the type matters, so 0.5 acts as 1 and -3 as -1.
  int mode = type > 0 ? 1 : type < 0 ? -1
                                     : 0;
  int64_t pos = lookup(g, g.columns == 1, 0, v, mode);
  if (pos < 0) return Operand::error(ErrorValue::NA);
  // Positions are counted from 1 within the line given, not by the rows of the sheet.
  return num_result(double(pos + 1));
}

// --- references ---------------------------------------------------------------------------------

// The number of areas of a reference or a union.
Operand fn_areas(Call& c) {
  const Operand& o = c.arg(0);
  if (o.is_error()) return o;
  std::vector<RefValue> areas;
  if (!o.ref_areas(areas)) return Operand::error(ErrorValue::Value);
  // AREAS((A1:A2,C1:C2)) is 2, and a plain reference of any size is 1.
  return num_result(double(areas.size()));
}

// ROWS and COLUMNS of an area or an array; a union of several areas is #REF!.
template <bool Rows>
Operand fn_rows_or_columns(Call& c) {
  const Operand& o = c.arg(0);
  if (o.is_error()) return o;
  if (o.kind == Kind::Union) return Operand::error(ErrorValue::Ref);
  if (o.kind == Kind::Ref) return num_result(Rows ? o.ref.area.row_count() : o.ref.area.column_count());
  if (o.kind == Kind::Array) return num_result(Rows ? o.array->rows : o.array->columns);
  // A single value counts as one row and one column.
  return num_result(1);
}

Operand fn_index_area(Call& c, const Operand& src);

// INDEX(reference, row, column, area): the area (from 1) picks one area of a union.
Operand fn_index(Call& c) {
  const Operand& given = c.arg(0);
  if (given.is_error()) return given;
  // The area number is read ahead of row and column, so an error in it wins over theirs.
  NUM_OR(area_arg, 3, 1);
  if (given.kind != Kind::Union && given.kind != Kind::Ref && c.count() > 3 && std::trunc(area_arg) != 1)
    return Operand::error(ErrorValue::Ref);
  if (given.kind == Kind::Union || given.kind == Kind::Ref) {
    std::vector<RefValue> areas;
    given.ref_areas(areas);
    // Compared as a double: an area number far out of range is no integer.
    const double k = std::trunc(area_arg);
    if (k < 1) return Operand::error(ErrorValue::Value);
    if (k > double(areas.size())) return Operand::error(ErrorValue::Ref);
    const RefValue& area = areas[size_t(k) - 1];
    // The chosen area becomes a plain reference, so fn_index_area has no unions to deal with. It
    // reads the row and column arguments from the same call.
    Operand one = Operand::of_ref(area.sheet_id, area.area);
    return fn_index_area(c, one);
  }
  return fn_index_area(c, given);
}

Operand fn_index_area(Call& c, const Operand& src) {
  NUM_OR(row_arg, 1, 0);
  NUM_OR(col_arg, 2, 0);
  int32_t rows, cols;
  if (src.kind == Kind::Ref)
    rows = src.ref.area.row_count(), cols = src.ref.area.column_count();
  else if (src.kind == Kind::Array)
    rows = src.array->rows, cols = src.array->columns;
  else
    rows = cols = 1;
  int64_t r = whole_number(row_arg), k = whole_number(col_arg);
  // INDEX(A1:D1,3) has one row and four columns, so the 3 is moved to the column and the row
  // becomes 1. Once a column argument is written, even an empty one, the row stays a row.
  if (c.count() < 3 && rows == 1 && cols > 1) {  // one row: the index counts columns
    k = r;
    r = 1;
  }
  if (r < 0 || k < 0) return Operand::error(ErrorValue::Value);
  if (r > rows || k > cols) return Operand::error(ErrorValue::Ref);
  if (cols == 1 && k == 0 && r > 0) k = 1;
  if (rows == 1 && r == 0 && k > 0) r = 1;
  // A 0 stands for the full extent of its direction, both ends included from 0. INDEX(A1:C5,0,2)
  // gives rows 0 to 4 and column 1, which is B1:B5.
  int32_t r0 = r ? int32_t(r - 1) : 0, r1 = r ? int32_t(r - 1) : rows - 1;
  int32_t c0 = k ? int32_t(k - 1) : 0, c1 = k ? int32_t(k - 1) : cols - 1;
  if (src.kind == Kind::Ref) {
    const Area& a = src.ref.area;
    // The result stays a reference and is not read here, so a function around it still sees cells
    // and their position.
    return Operand::of_ref(src.ref.sheet_id, {a.first_row + r0, a.first_column + c0, a.first_row + r1, a.first_column + c1});
  }
  if (src.kind == Kind::Scalar) return src;
  // One element is returned as a plain value and not as a 1 by 1 array.
  if (r0 == r1 && c0 == c1) return Operand::of(src.array->at(r0, c0));
  Matrix m(r1 - r0 + 1, c1 - c0 + 1);
  for (int32_t i = r0; i <= r1; ++i)
    for (int32_t j = c0; j <= c1; ++j) m.at(i - r0, j - c0) = src.array->at(i, j);
  return Operand::of(std::move(m));
}

Operand fn_choose(Call& c) {
  NUM(i, 0);
  int64_t k = whole_number(i);
  // Argument 0 is the index itself, so with two choices count() is 3 and the index can be 1 or 2.
  if (k < 1 || k >= int64_t(c.count())) return Operand::error(ErrorValue::Value);
  // The choices not picked are not evaluated.
  return c.take(size_t(k));
}

// --- dates and times ------------------------------------------------------------------------

Operand fn_date(Call& c) {
  NUM(y0, 0);
  NUM(m0, 1);
  NUM(d0, 2);
  double y = std::trunc(y0), m = std::trunc(m0), d = std::trunc(d0);
  if (y < 0 || y >= 10000) return Operand::error(ErrorValue::Num);
  // A year below 1900 is counted from 1900, so 24 means 1924. The range was checked on the year as
  // written.
  if (y < 1900) y += 1900;
  // Months and days out of their range carry into the neighbouring years, before the system's
  // first year too (DATE(1900,0,32) is day 1): only the day the sum reaches must be the system's.
  double months = y * 12 + (m - 1);
  // Rounding down makes months carry both ways. DATE(2024,14,1) has 24301 months, which is year
  // 2025 and month 2; month 0 of 2024 has 24287, which is December 2023.
  y = std::floor(months / 12);
  m = months - y * 12 + 1;
  DateSystem s = sys(c);
  // Also keeps the conversions to int below within range when the month argument is huge.
  if (y < -20000 || y > 20000) return Operand::error(ErrorValue::Num);  // no day of the system, whatever the days
  // The serial of the first of the month plus the day less one, so a day past the end of the month
  // or below 1 simply runs into the neighbouring months.
  double serial = double(spreadsheet_month_start(int(y), int(m), s)) + d - 1;
  if (serial < 0 || serial > max_serial(s)) return Operand::error(ErrorValue::Num);
  return num_result(serial);
}

Operand fn_today(Call& c) { return num_result(std::floor(c.context().now_serial())); }
Operand fn_now(Call& c) { return num_result(c.context().now_serial()); }

Operand date_part(Call& c, int which) {
  NUM(v, 0);
  int y, m, d;
  if (!spreadsheet_date(v, sys(c), y, m, d)) return Operand::error(ErrorValue::Num);
  return num_result(which == 0 ? y : which == 1 ? m
                                                : d);
}

Operand fn_year(Call& c) { return date_part(c, 0); }
Operand fn_month(Call& c) { return date_part(c, 1); }
Operand fn_day(Call& c) { return date_part(c, 2); }

Operand fn_weekday(Call& c) {
  NUM(v, 0);
  NUM_OR(type, 1, 1);
  // The upper bound is a day past the last serial and excluded, so that any time on the last day
  // is accepted.
  if (v < 0 || v >= max_serial(sys(c)) + 1) return Operand::error(ErrorValue::Num);
  // Serials of the 1904 system are moved to the 1900 count, which is 1462 days ahead, so one
  // weekday formula serves both.
  int64_t s = int64_t(std::floor(v)) + (sys(c) == DateSystem::D1904 ? 1462 : 0);
  int sunday0 = int((s + 6) % 7);  // 0 Sunday .. 6 Saturday
  int64_t t = whole_number(type);
  switch (t) {
  case 1:
  case 17: return num_result(sunday0 + 1);
  // The week starts on Monday: a Sunday gives (0 + 6) % 7 + 1 = 7 and a Monday 7 % 7 + 1 = 1.
  case 2:
  case 11: return num_result((sunday0 + 6) % 7 + 1);
  case 3: return num_result((sunday0 + 6) % 7);
  case 12:
  case 13:
  case 14:
  case 15:
  case 16: {
    // Type 12 makes Tuesday the first day: a Tuesday gives (2 - 2 + 7) % 7 + 1 = 1 and a Monday (1
    // - 2 + 7) % 7 + 1 = 7.
    int first = int(t) - 10;  // 2 Tuesday .. 6 Saturday
    return num_result((sunday0 - first + 7) % 7 + 1);
  }
  default: return Operand::error(ErrorValue::Num);
  }
}

// Months added in the spreadsheet calendar that DAY reads, where the 1900 system's February 1900
// has 29 days; the day is cut to the end of a shorter month.
Operand fn_edate(Call& c) {
  NUM(start, 0);
  NUM(months, 1);
  DateSystem s = sys(c);
  int y, m, d;
  // The limit on the months keeps the sum below well inside the range of int.
  if (!spreadsheet_date(start, s, y, m, d) || !std::isfinite(months) || std::fabs(months) > 120000)
    return Operand::error(ErrorValue::Num);
  double total = double(y) * 12 + (m - 1) + std::trunc(months);
  // Months are counted from year 0 and split again by rounding down. January 2023 plus one gives
  // 24277, which is February 2023; minus one gives 24275, which is December 2022.
  y = int(std::floor(total / 12));
  m = int(total - double(y) * 12) + 1;
  if (y < (s == DateSystem::D1904 ? 1904 : 1900) || y > 9999) return Operand::error(ErrorValue::Num);
  int last = s == DateSystem::D1900 && y == 1900 && m == 2 ? 29 : days_in_month(y, m);
  // January 31 plus one month in 2023 takes min(31, 28) and lands on February 28.
  return num_result(double(spreadsheet_month_start(y, m, s)) + std::min(d, last) - 1);
}

Operand fn_time(Call& c) {
  NUM(h, 0);
  NUM(m, 1);
  NUM(sec, 2);
  // The parts may exceed their usual range or be negative as long as the sum is not: TIME(1,90,0)
  // is 9000 seconds and TIME(1,-30,0) is 1800.
  double total = std::trunc(h) * 3600 + std::trunc(m) * 60 + std::trunc(sec);
  if (total < 0) return Operand::error(ErrorValue::Num);
  // Whole days are dropped, so TIME(25,0,0) equals TIME(1,0,0) and the result stays below 1.
  return num_result(std::fmod(total, 86400) / 86400);
}

Operand time_part(Call& c, int which) {
  NUM(v, 0);
  if (v < 0 || v >= max_serial(sys(c)) + 1) return Operand::error(ErrorValue::Num);
  // The time rounded to the second on its 15 significant digits (round_decimal), then split:
  // SECOND(59.5/86400) is 0 and MINUTE of it 1, though the double's seconds are 59.49999999999999,
  // and SECOND(59.4996/86400) is 59.
  const double total = round_decimal(v * 86400, 0);
  // The days are taken off after the rounding. A time less than half a second before midnight
  // rounds up to 86400 and becomes 0:00:00, so an hour of 24 cannot come out.
  const int64_t s = int64_t(total - std::floor(total / 86400) * 86400);
  // 3725 seconds are 1 hour, 62 % 60 = 2 minutes and 5 seconds.
  return num_result(which == 0 ? double(s / 3600) : which == 1 ? double(s / 60 % 60)
                                                               : double(s % 60));
}

Operand fn_hour(Call& c) { return time_part(c, 0); }
Operand fn_minute(Call& c) { return time_part(c, 1); }
Operand fn_second(Call& c) { return time_part(c, 2); }

// --- information ------------------------------------------------------------------------------

template <bool (*Test)(const Scalar&)>
Operand is_fn(Call& c) {
  // The value is tested as it is, so an error is an input like any other and is not passed on.
  // With the test as a template argument each instance has the plain function type that the table
  // stores.
  return Operand::of(Scalar::logical(Test(c.scalar(0))));
}

bool t_blank(const Scalar& s) { return s.is_empty(); }
bool t_number(const Scalar& s) { return s.is_number(); }
bool t_text(const Scalar& s) { return s.is_string(); }
bool t_logical(const Scalar& s) { return s.is_bool(); }
bool t_error(const Scalar& s) { return s.is_error(); }
bool t_err(const Scalar& s) { return s.is_error() && s.error != ErrorValue::NA; }
bool t_na(const Scalar& s) { return s.is_error() && s.error == ErrorValue::NA; }

Operand fn_na(Call&) { return Operand::error(ErrorValue::NA); }

// Which arguments take one value (FunctionDef::scalar_args).
constexpr uint32_t kEveryArg = ~0u, kArg0 = 1u << 0, kArg1 = 1u << 1, kArg2 = 1u << 2, kArg3 = 1u << 3;

// The numbers after a name are the fewest and the most arguments, -1 for no upper limit. Several
// implementations rely on the minimum and read those arguments without a check. Names must be in
// upper case, as find_function compares them exactly. The mask names the arguments taken as one
// value; functions that need whole ranges or arrays leave those out of it.
const FunctionDef kFunctions[] = {
  {"ABS", 1, 1, false, false, fn_abs, kEveryArg},
  {"AND", 1, -1, false, false, fn_and},
  {"AREAS", 1, 1, false, false, fn_areas},
  {"AVERAGE", 1, -1, false, false, fn_average},
  {"AVERAGEIF", 2, 3, false, false, fn_averageif, kArg1},
  {"AVERAGEIFS", 3, -1, false, false, fn_averageifs},
  {"CHOOSE", 2, -1, false, false, fn_choose, kArg0},
  {"COLUMNS", 1, 1, false, false, fn_rows_or_columns<false>},
  {"CONCATENATE", 1, -1, false, false, fn_concatenate, kEveryArg},
  {"COUNT", 1, -1, false, false, fn_count},
  {"COUNTA", 1, -1, false, false, fn_counta},
  {"COUNTBLANK", 1, 1, false, false, fn_countblank},
  {"COUNTIF", 2, 2, false, false, fn_countif, kArg1},
  {"COUNTIFS", 2, -1, false, false, fn_countifs},
  {"DATE", 3, 3, false, false, fn_date, kEveryArg},
  {"DAY", 1, 1, false, false, fn_day, kEveryArg},
  {"EDATE", 2, 2, false, false, fn_edate, kEveryArg},
  {"EXP", 1, 1, false, false, fn_exp, kEveryArg},
  {"FALSE", 0, 0, false, false, fn_false},
  {"FIND", 2, 3, false, false, fn_find, kEveryArg},
  {"HLOOKUP", 3, 4, false, false, fn_hlookup, kArg0 | kArg2 | kArg3},
  {"HOUR", 1, 1, false, false, fn_hour, kEveryArg},
  {"IF", 2, 3, false, false, fn_if, kEveryArg},
  {"IFERROR", 2, 2, false, false, fn_iferror},
  {"IFNA", 2, 2, false, false, fn_ifna, 0, true},
  {"IFS", 2, -1, false, false, fn_ifs, kEveryArg, true},
  {"INDEX", 2, 4, false, false, fn_index},
  {"INT", 1, 1, false, false, fn_int, kEveryArg},
  {"ISBLANK", 1, 1, false, false, is_fn<t_blank>, kEveryArg},
  {"ISERR", 1, 1, false, false, is_fn<t_err>, kEveryArg},
  {"ISERROR", 1, 1, false, false, is_fn<t_error>, kEveryArg},
  {"ISLOGICAL", 1, 1, false, false, is_fn<t_logical>, kEveryArg},
  {"ISNA", 1, 1, false, false, is_fn<t_na>, kEveryArg},
  {"ISNUMBER", 1, 1, false, false, is_fn<t_number>, kEveryArg},
  {"ISTEXT", 1, 1, false, false, is_fn<t_text>, kEveryArg},
  {"LEFT", 1, 2, false, false, fn_left, kEveryArg},
  {"LEN", 1, 1, false, false, fn_len, kEveryArg},
  {"LN", 1, 1, false, false, fn_ln, kEveryArg},
  {"LOG", 1, 2, false, false, fn_log, kEveryArg},
  {"LOG10", 1, 1, false, false, fn_log10, kEveryArg},
  {"LOOKUP", 2, 3, false, true, fn_lookup, kArg0},
  {"LOWER", 1, 1, false, false, fn_lower, kEveryArg},
  {"MATCH", 2, 3, false, false, fn_match, kArg0 | kArg2},
  {"MAX", 1, -1, false, false, fn_max},
  {"MEDIAN", 1, -1, false, false, fn_median},
  {"MID", 3, 3, false, false, fn_mid, kEveryArg},
  {"MIN", 1, -1, false, false, fn_min},
  {"MINUTE", 1, 1, false, false, fn_minute, kEveryArg},
  {"MOD", 2, 2, false, false, fn_mod, kEveryArg},
  {"MONTH", 1, 1, false, false, fn_month, kEveryArg},
  {"NA", 0, 0, false, false, fn_na},
  {"NOT", 1, 1, false, false, fn_not, kEveryArg},
  {"NOW", 0, 0, true, false, fn_now},
  {"OR", 1, -1, false, false, fn_or},
  {"PI", 0, 0, false, false, fn_pi},
  {"POWER", 2, 2, false, false, fn_power, kEveryArg},
  {"PRODUCT", 1, -1, false, false, fn_product},
  {"RIGHT", 1, 2, false, false, fn_right, kEveryArg},
  {"ROUND", 2, 2, false, false, fn_round, kEveryArg},
  {"ROUNDDOWN", 2, 2, false, false, fn_rounddown, kEveryArg},
  {"ROUNDUP", 2, 2, false, false, fn_roundup, kEveryArg},
  {"ROWS", 1, 1, false, false, fn_rows_or_columns<true>},
  {"SEARCH", 2, 3, false, false, fn_search, kEveryArg},
  {"SECOND", 1, 1, false, false, fn_second, kEveryArg},
  {"SIGN", 1, 1, false, false, fn_sign, kEveryArg},
  {"SQRT", 1, 1, false, false, fn_sqrt, kEveryArg},
  {"STDEV", 1, -1, false, false, fn_stdev},
  {"SUBSTITUTE", 3, 4, false, false, fn_substitute, kEveryArg},
  {"SUBTOTAL", 2, -1, false, false, fn_subtotal, kArg0},
  {"SUM", 1, -1, false, false, fn_sum},
  {"SUMIF", 2, 3, false, false, fn_sumif, kArg1},
  {"SUMIFS", 3, -1, false, false, fn_sumifs},
  {"SUMPRODUCT", 1, -1, false, true, fn_sumproduct},
  {"TEXT", 2, 2, false, false, fn_text, kEveryArg},
  {"TIME", 3, 3, false, false, fn_time, kEveryArg},
  {"TODAY", 0, 0, true, false, fn_today},
  {"TRIM", 1, 1, false, false, fn_trim, kEveryArg},
  {"TRUE", 0, 0, false, false, fn_true},
  {"TRUNC", 1, 2, false, false, fn_trunc, kEveryArg},
  {"UPPER", 1, 1, false, false, fn_upper, kEveryArg},
  {"VALUE", 1, 1, false, false, fn_value, kEveryArg},
  {"VLOOKUP", 3, 4, false, false, fn_vlookup, kArg0 | kArg2 | kArg3},
  {"WEEKDAY", 1, 2, false, false, fn_weekday, kEveryArg},
  {"YEAR", 1, 1, false, false, fn_year, kEveryArg},
};

}  // namespace

bool meets_criterion(const Scalar& value, const Scalar& criterion, DateSystem system) {
  // Applies the same rules as COUNTIF to a single value. The criterion is parsed anew on each
  // call.
  return make_criterion(criterion, system).matches(value);
}

const FunctionDef* find_function(std::string_view upper_name) {
  // Built on the first call, which C++ guarantees to happen once even with several threads. The
  // keys and pointers refer to the static table above, so they stay valid for the life of the
  // program.
  static const std::unordered_map<std::string_view, const FunctionDef*> table = [] {
    std::unordered_map<std::string_view, const FunctionDef*> t;
    for (const FunctionDef& f : kFunctions) t.emplace(f.name, &f);
    return t;
  }();
  // The comparison is exact, so the caller has to pass the name in upper case; an unknown name
  // gives null.
  auto it = table.find(upper_name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace engine::formula
