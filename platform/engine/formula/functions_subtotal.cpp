// SUBTOTAL: a function of the table over the cells of references, leaving out the cells whose
// formulas call SUBTOTAL themselves and, for the function numbers from 101, the hidden rows. Since
// hiding a row changes no value it reads, a calculation evaluates it again when rows of a sheet it
// reads were hidden or shown (Formula::calls_subtotal).
#include <cmath>
#include <vector>

#include "engine/formula/functions.h"

namespace engine::formula {

namespace {

// The variance of the numbers among the values (a sample's, or the population's); an error value
// among them is the result.
Operand variance(const std::vector<Scalar>& values, bool sample, bool root) {
  std::vector<double> v;
  for (const Scalar& s : values) {
    if (s.is_error()) return Operand::error(s.error);
    if (s.is_number()) v.push_back(s.number);
  }
  if (v.size() < (sample ? 2u : 1u)) return Operand::error(ErrorValue::Div0);
  double mean = 0, squares = 0;
  for (double d : v) mean += d;
  mean /= double(v.size());
  for (double d : v) squares += (d - mean) * (d - mean);
  const double result = squares / double(v.size() - (sample ? 1 : 0));
  const double shown = root ? std::sqrt(result) : result;
  if (!std::isfinite(shown)) return Operand::error(ErrorValue::Num);
  return Operand::of(Scalar::num(shown));
}

// The function a number of 1 to 11 names, called on the values as one array.
Operand total(Call& c, int kind, std::vector<Scalar> values) {
  switch (kind) {
  case 7: return variance(values, true, true);
  case 8: return variance(values, false, true);
  case 10: return variance(values, true, false);
  case 11: return variance(values, false, false);
  default: break;
  }
  static const char* const kNames[] = {"AVERAGE", "COUNT", "COUNTA", "MAX", "MIN", "PRODUCT", "", "", "SUM"};
  Matrix m(1, int32_t(values.size()));
  m.cells = std::move(values);
  Node node;
  node.kind = NodeKind::Function;
  node.children.resize(1);
  Call call(c.evaluator(), node);
  call.set_arg(0, Operand::of(std::move(m)));
  return find_function(kNames[kind - 1])->impl(call);
}

}  // namespace

bool calls_function(const Node& n, std::string_view upper_name) {
  if (n.kind == NodeKind::Function && n.text == upper_name) return true;
  for (const Node& child : n.children)
    if (calls_function(child, upper_name)) return true;
  return false;
}

Operand fn_subtotal(Call& c) {
  double number = 0;
  ErrorValue err = ErrorValue::Value;
  if (!to_number(c.scalar(0), c.context(), number, err)) return Operand::error(err);
  const double whole = std::trunc(number);
  const bool visible_only = whole >= 101 && whole <= 111;
  const int kind = int(visible_only ? whole - 100 : whole >= 1 && whole <= 11 ? whole
                                                                              : 0);
  if (kind == 0) return Operand::error(ErrorValue::Value);
  Context& ctx = c.context();
  std::vector<Scalar> values;
  std::vector<RefValue> areas;
  for (size_t i = 1; i < c.count(); ++i) {
    if (c.missing(i)) continue;
    const Operand& o = c.arg(i);
    if (o.is_error()) return o;
    if (!o.ref_areas(areas)) return Operand::error(ErrorValue::Value);
    for (const RefValue& r : areas)
      ctx.for_each_cell(r.sheet_id, r.area, [&](int32_t row, int32_t column, const Scalar& v) {
        if ((visible_only && ctx.row_hidden(r.sheet_id, row)) || ctx.calls_subtotal(r.sheet_id, row, column)) return;
        values.push_back(v);
      });
  }
  return total(c, kind, std::move(values));
}

}  // namespace engine::formula
