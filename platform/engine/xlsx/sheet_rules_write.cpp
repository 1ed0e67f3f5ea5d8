// A sheet's conditional formats and data validations, as the sheet part holds them.
#include <set>

#include "engine/validation.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/rule_bindings.h"
#include "engine/xlsx/rule_names.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace {

// Takes off one leading '=' and no more: "=A1>5" gives "A1>5", "==A1" gives "=A1", and "=" alone
// gives an empty text, which the callers that test for emptiness treat as no formula.
std::string without_equals(const std::string& f) { return !f.empty() && f[0] == '=' ? f.substr(1) : f; }

// `formula` comes without its leading '=', so the limit counts only the text that is written. The
// length is checked before the element is begun, and `what` says which formula of the sheet an
// error is about.
void write_formula(XmlWriter& out, const Worksheet& ws, const std::string& what, const std::string& formula,
                   size_t limit) {
  const auto item = [&] { return sheet_item(ws, what); };
  check_length(item, formula, limit);
  naming(item, [&] { out.element("formula", formula, Text::Refused, ""); });
}

// The fixed settings of the kinds whose settings the engine does not model, as programs make them
// by default.
void write_scale(XmlWriter& out, RuleKind kind) {
  // Writes one whole cfvo element, so the order of the calls below is the order of the thresholds
  // in the part.
  const auto cfvo = [&](ScaleValueKind type, const char* val) {
    out.start("cfvo");
    write_bound(out, kCfvoBinding, ScaleValue{type, val});
    out.end();
  };
  const auto color = [&](uint32_t argb) { write_color(out, "color", Color::rgb(argb)); };
  if (kind == RuleKind::ColorScale) {
    out.start("colorScale");
    cfvo(ScaleValueKind::Min, "0");
    cfvo(ScaleValueKind::Percentile, "50");
    cfvo(ScaleValueKind::Max, "0");
    // Colours pair with the cfvo elements by position, and the format wants all thresholds before
    // the first colour: red goes with the minimum, yellow with the 50th percentile, green with the
    // maximum.
    color(0xFFF8696B);
    color(0xFFFFEB84);
    color(0xFF63BE7B);
  } else if (kind == RuleKind::DataBar) {
    // A bar has two thresholds, its shortest and its longest, but a single colour.
    out.start("dataBar");
    cfvo(ScaleValueKind::Min, "0");
    cfvo(ScaleValueKind::Max, "0");
    color(0xFF638EC6);
  } else {
    out.start("iconSet");
    write_bound(out, kIconSetBinding, IconSetSettings{0});  // 3Arrows
    // One threshold for each of the three icons, as percentages of the range: a value 40% of the
    // way up is past 33 and short of 67, so it gets the middle icon. Another icon count would need
    // as many thresholds.
    cfvo(ScaleValueKind::Percent, "0");
    cfvo(ScaleValueKind::Percent, "33");
    cfvo(ScaleValueKind::Percent, "67");
  }
  // Closes whichever of the three elements the branches opened.
  out.end();
}

void warn_left_out(SheetWriteContext& ctx, const std::string& what) {
  // A caller that wants no warnings passes none, and the loss then goes unreported.
  if (ctx.warnings)
    ctx.warnings->push_back({WarningKind::Limitation, "sheet \"" + ctx.sheet.name() + "\": " + what + " is not kept"});
}

// `cf.areas` must not be empty, since the first area is used below; write_conditional_formats
// skips formats without areas before it gets here.
void write_rule(XmlWriter& out, SheetWriteContext& ctx, const ConditionalFormat& cf, const ConditionalRule& r,
                int32_t priority) {
  const Worksheet& ws = ctx.sheet;
  const std::string where = "a conditional format of " + areas_text(cf.areas);
  const RuleKind k = r.type;
  const bool scale = k == RuleKind::ColorScale || k == RuleKind::DataBar || k == RuleKind::IconSet;
  const std::string f1 = without_equals(r.formula1), f2 = without_equals(r.formula2);
  out.start("cfRule");
  // The attributes must be written before any child element. RuleWritten carries what the rule
  // itself lacks: the names for errors, the priority settled for the whole sheet, and the format's
  // index. Scale kinds get kNoDxf, for which write_rule_format writes nothing.
  write_bound(out, kCfRuleBinding, r, bound::RuleWritten{ws, where, scale ? kNoDxf : ctx.dxf_of(r.style), priority});
  const Area& first = cf.areas.front();
  // The generated formulas are built on the top left cell of the first area: B2 for a format of
  // B2:D9.
  const std::string cell = cell_name(first.first_row, first.first_column);
  if (k == RuleKind::CellValue || k == RuleKind::Expression) {
    write_formula(out, ws, "the first formula of " + where, f1, kMaxFormulaText);
    // Only the two range operators take a second formula; with any other operator a second one
    // held by the rule is not written.
    if (k == RuleKind::CellValue && (r.op == RuleOperator::Between || r.op == RuleOperator::NotBetween))
      write_formula(out, ws, "the second formula of " + where, f2, kMaxFormulaText);
  } else if (k == RuleKind::TimePeriod && !f1.empty()) {
    // A time period's own formula wins over the generated one, which is used only when the rule
    // holds none.
    write_formula(out, ws, "the formula of " + where, f1, kMaxFormulaText);
  } else if (k == RuleKind::TimePeriod) {
    out.element("formula", kind_rule_formula(r, cell), Text::Refused);
  } else if (const std::string formula = kind_rule_formula(r, cell); !formula.empty()) {
    // For the remaining kinds the formula is built from the rule and its first cell, and
    // `formula1` is not used. A kind that yields no formula falls through to the scale test, and
    // one that is no scale either has no child element.
    write_formula(out, ws, "the text of " + where, formula, kMaxFormulaText);
  } else if (scale) {
    write_scale(out, k);
  }
  out.end();
}

// The rules' priorities as set when they tell the rules apart (each at least 1, no two the same),
// else their order on the sheet.
bool distinct_priorities(const SheetRules& rules) {
  // One set for all formats, as priorities rank rules across the sheet. Priorities 3, 1 and 2
  // pass; a 0, or a 2 in two different formats, fails the whole sheet.
  std::set<int32_t> seen;
  for (const auto& cf : rules.conditional_formats)
    for (const auto& r : cf->rules)
      if (r->priority < 1 || !seen.insert(r->priority).second) return false;
  return true;
}

void write_validation_text(XmlWriter& out, const BoundSpec& b, const std::string& value, const bound::ValidationWritten& w,
                           const char* what, size_t limit) {
  // An unset text leaves its attribute out altogether.
  if (value.empty()) return;
  const auto item = [&] { return sheet_item(w.sheet, what + w.where); };
  check_length(item, value, limit);
  naming(item, [&] { out.xattr(b.name, value, ""); });
}

}  // namespace

namespace bound {

void write_format_areas(XmlWriter& out, const BoundSpec& b, const ConditionalFormat& cf, const NoContext&) {
  out.attr(b.name, areas_text(cf.areas));
}

void write_validation_areas(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten&) {
  out.attr(b.name, areas_text(v.areas));
}

// The attribute is left out for a rule without a format, so kNoDxf itself never reaches the part.
void write_rule_format(XmlWriter& out, const BoundSpec& b, const ConditionalRule&, const RuleWritten& w) {
  if (w.dxf != kNoDxf) out.int_attr(b.name, w.dxf);
}

void write_rule_priority(XmlWriter& out, const BoundSpec& b, const ConditionalRule&, const RuleWritten& w) {
  out.int_attr(b.name, w.priority);
}

void write_rule_operator(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten&) {
  // Both name tables are indexed by enum value and must follow the enum's order. The text kinds
  // must stay consecutive from ContainsText, which is entry 0, the next kind entry 1. A cell value
  // rule with no operator gets no attribute.
  if (r.type == RuleKind::CellValue && r.op != RuleOperator::None)
    out.attr(b.name, kRuleOperatorNames[int(r.op)]);
  else if (of_text_kind(r))
    out.attr(b.name, kTextRuleOperatorNames[int(r.type) - int(RuleKind::ContainsText)]);
}

void write_rule_text(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten& w) {
  const auto item = [&] { return sheet_item(w.sheet, "the text of " + w.where); };
  check_length(item, r.text, kMaxRuleText);
  naming(item, [&] { out.attr(b.name, r.text, ""); });
}

void write_error_title(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w) {
  write_validation_text(out, b, v.error_title, w, "the error title of ", kMaxValidationTitle);
}
void write_error_message(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w) {
  write_validation_text(out, b, v.error_message, w, "the error message of ", kMaxValidationText);
}
void write_input_title(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w) {
  write_validation_text(out, b, v.input_title, w, "the input title of ", kMaxValidationTitle);
}
void write_input_message(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w) {
  write_validation_text(out, b, v.input_message, w, "the input message of ", kMaxValidationText);
}

}  // namespace bound

void write_conditional_formats(XmlWriter& out, SheetWriteContext& ctx) {
  const SheetRules& rules = ctx.sheet.rules();
  // Decided once for the sheet: mixing set priorities with counted ones could give two rules the
  // same number.
  const bool own = distinct_priorities(rules);
  int32_t order = 0;
  for (const auto& cf : rules.conditional_formats) {
    if (!cf || cf->areas.empty()) continue;
    std::vector<std::pair<const ConditionalRule*, int32_t>> kept;
    for (const auto& r : cf->rules) {
      // Counted before a rule can be dropped, so the numbers may have gaps but keep the order: if
      // the second of three rules is left out, the others get 1 and 3.
      ++order;
      if (!r) continue;
      // An empty reason means the rule is kept; any other is appended directly to the warning's
      // text.
      if (const char* why = rule_left_out(*r); *why) {
        warn_left_out(ctx, "a conditional format of " + areas_text(cf->areas) + why);
        continue;
      }
      kept.push_back({r.get(), own ? r->priority : order});
    }
    // The rules are sorted out before the element is opened, so a format that loses all its rules
    // leaves no empty element.
    if (kept.empty()) continue;
    out.start("conditionalFormatting");
    write_bound(out, kConditionalFormattingBinding, *cf);
    for (const auto& [r, priority] : kept) write_rule(out, ctx, *cf, *r, priority);
    out.end();
  }
}

void write_data_validations(XmlWriter& out, SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
  // Gathered first because the count attribute precedes the children and must match what is
  // written. The pointers borrow from the sheet's rules, which must not change meanwhile.
  std::vector<const DataValidation*> kept;
  for (const auto& v : ws.rules().validations) {
    if (!v || v->areas.empty()) continue;
    if (const char* why = validation_left_out(*v); *why) {
      warn_left_out(ctx, "a data validation of " + areas_text(v->areas) + why);
      continue;
    }
    kept.push_back(v.get());
  }
  if (kept.empty()) return;
  out.start("dataValidations").int_attr("count", int64_t(kept.size()));
  for (const DataValidation* v : kept) {
    const std::string where = "the data validation of " + areas_text(v->areas);
    out.start("dataValidation");
    write_bound(out, kDataValidationBinding, *v, bound::ValidationWritten{ws, where});
    // A second formula the operator does not read is kept as the file held it.
    const std::string formulas[] = {without_equals(v->formula1), without_equals(v->formula2)};
    for (size_t i = 0; i < std::size(formulas); ++i) {
      if (formulas[i].empty()) continue;
      const auto item = [&] { return sheet_item(ws, (i == 0 ? "the first formula of " : "the second formula of ") + where); };
      // The limit applies to what validation_formula_counted returns, while the text written below
      // is the whole formula.
      check_length(item, validation_formula_counted(formulas[i]), kMaxValidationText);
      out.start(i == 0 ? "formula1" : "formula2");
      naming(item, [&] { out.text(formulas[i], Text::Refused, ""); });
      out.end();
    }
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
