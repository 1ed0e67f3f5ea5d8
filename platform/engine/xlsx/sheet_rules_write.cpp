// A sheet's conditional formats and data validations, as the sheet part holds them.
#include <set>

#include "engine/validation.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/rule_names.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace {

std::string without_equals(const std::string& f) { return !f.empty() && f[0] == '=' ? f.substr(1) : f; }

void write_formula(XmlWriter& out, const Worksheet& ws, const std::string& what, const std::string& formula,
                   size_t limit) {
  const auto item = [&] { return sheet_item(ws, what); };
  check_length(item, formula, limit);
  naming(item, [&] { out.element("formula", formula, Text::Refused, ""); });
}

// The fixed settings of the kinds whose settings the engine does not model, as programs make them
// by default.
void write_scale(XmlWriter& out, RuleKind kind) {
  const auto cfvo = [&](const char* type, const char* val) { out.start("cfvo").attr("type", type).attr("val", val).end(); };
  const auto color = [&](uint32_t argb) { write_color(out, "color", Color::rgb(argb)); };
  if (kind == RuleKind::ColorScale) {
    out.start("colorScale");
    cfvo("min", "0");
    cfvo("percentile", "50");
    cfvo("max", "0");
    color(0xFFF8696B);
    color(0xFFFFEB84);
    color(0xFF63BE7B);
  } else if (kind == RuleKind::DataBar) {
    out.start("dataBar");
    cfvo("min", "0");
    cfvo("max", "0");
    color(0xFF638EC6);
  } else {
    out.start("iconSet").attr("iconSet", "3Arrows");
    cfvo("percent", "0");
    cfvo("percent", "33");
    cfvo("percent", "67");
  }
  out.end();
}

void warn_left_out(SheetWriteContext& ctx, const std::string& what) {
  if (ctx.warnings)
    ctx.warnings->push_back({WarningKind::Limitation, "sheet \"" + ctx.sheet.name() + "\": " + what + " is not kept"});
}

void write_rule(XmlWriter& out, SheetWriteContext& ctx, const ConditionalFormat& cf, const ConditionalRule& r,
                int32_t priority) {
  const Worksheet& ws = ctx.sheet;
  const std::string where = "a conditional format of " + areas_text(cf.areas);
  const RuleKind k = r.type;
  const bool scale = k == RuleKind::ColorScale || k == RuleKind::DataBar || k == RuleKind::IconSet;
  const bool text_kind = is_text_rule(k);
  const std::string f1 = without_equals(r.formula1), f2 = without_equals(r.formula2);
  out.start("cfRule").attr("type", kRuleKindNames[int(k)]);
  if (!scale)
    if (const uint32_t dxf = ctx.dxf_of(r.style); dxf != kNoDxf) out.int_attr("dxfId", dxf);
  out.int_attr("priority", priority);
  if (r.stop_if_true) out.attr("stopIfTrue", "1");
  if (k == RuleKind::CellValue && r.op != RuleOperator::None) out.attr("operator", kRuleOperatorNames[int(r.op)]);
  if (k == RuleKind::AboveAverage) {
    if (!r.above) out.attr("aboveAverage", "0");
    if (r.equal_average) out.attr("equalAverage", "1");
    if (r.std_dev) out.int_attr("stdDev", r.std_dev);
  }
  if (k == RuleKind::Top10) {
    if (r.percent) out.attr("percent", "1");
    if (r.bottom) out.attr("bottom", "1");
    out.int_attr("rank", r.rank);
  }
  if (text_kind) {
    out.attr("operator", k == RuleKind::ContainsText      ? "containsText"
                         : k == RuleKind::NotContainsText ? "notContains"
                         : k == RuleKind::BeginsWith      ? "beginsWith"
                                                          : "endsWith");
    const auto item = [&] { return sheet_item(ws, "the text of " + where); };
    check_length(item, r.text, kMaxRuleText);
    naming(item, [&] { out.attr("text", r.text, ""); });
  }
  if (k == RuleKind::TimePeriod) out.attr("timePeriod", kTimePeriodNames[r.time_period]);
  const Area& first = cf.areas.front();
  const std::string cell = cell_name(first.first_row, first.first_column);
  if (k == RuleKind::CellValue || k == RuleKind::Expression) {
    write_formula(out, ws, "the first formula of " + where, f1, kMaxFormulaText);
    if (k == RuleKind::CellValue && (r.op == RuleOperator::Between || r.op == RuleOperator::NotBetween))
      write_formula(out, ws, "the second formula of " + where, f2, kMaxFormulaText);
  } else if (k == RuleKind::TimePeriod && !f1.empty()) {
    write_formula(out, ws, "the formula of " + where, f1, kMaxFormulaText);
  } else if (k == RuleKind::TimePeriod) {
    out.element("formula", kind_rule_formula(r, cell), Text::Refused);
  } else if (const std::string formula = kind_rule_formula(r, cell); !formula.empty()) {
    write_formula(out, ws, "the text of " + where, formula, kMaxFormulaText);
  } else if (scale) {
    write_scale(out, k);
  }
  out.end();
}

// The rules' priorities as set when they tell the rules apart (each at least 1, no two the same),
// else their order on the sheet.
bool distinct_priorities(const SheetRules& rules) {
  std::set<int32_t> seen;
  for (const auto& cf : rules.conditional_formats)
    for (const auto& r : cf->rules)
      if (r->priority < 1 || !seen.insert(r->priority).second) return false;
  return true;
}

}  // namespace

void write_conditional_formats(XmlWriter& out, SheetWriteContext& ctx) {
  const SheetRules& rules = ctx.sheet.rules();
  const bool own = distinct_priorities(rules);
  int32_t order = 0;
  for (const auto& cf : rules.conditional_formats) {
    if (!cf || cf->areas.empty()) continue;
    std::vector<std::pair<const ConditionalRule*, int32_t>> kept;
    for (const auto& r : cf->rules) {
      ++order;
      if (!r) continue;
      if (const char* why = rule_left_out(*r); *why) {
        warn_left_out(ctx, "a conditional format of " + areas_text(cf->areas) + why);
        continue;
      }
      kept.push_back({r.get(), own ? r->priority : order});
    }
    if (kept.empty()) continue;
    out.start("conditionalFormatting").attr("sqref", areas_text(cf->areas));
    for (const auto& [r, priority] : kept) write_rule(out, ctx, *cf, *r, priority);
    out.end();
  }
}

void write_data_validations(XmlWriter& out, SheetWriteContext& ctx) {
  const Worksheet& ws = ctx.sheet;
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
    if (v->type != ValidationKind::AnyValue) out.attr("type", kValidationTypeNames[int(v->type)]);
    if (v->alert_style != AlertStyle::Stop) out.attr("errorStyle", kAlertStyleNames[int(v->alert_style)]);
    if (v->op != RuleOperator::Between && v->op != RuleOperator::None && v->type != ValidationKind::List &&
        v->type != ValidationKind::Custom)
      out.attr("operator", kRuleOperatorNames[int(v->op)]);
    write_bound(out, kValidationFlagsBinding, ValidationFlags{v->ignore_blank, !v->in_cell_dropdown, v->show_input, v->show_error});
    const std::pair<const char*, const std::string*> texts[] = {{"errorTitle", &v->error_title},
                                                                {"error", &v->error_message},
                                                                {"promptTitle", &v->input_title},
                                                                {"prompt", &v->input_message}};
    static constexpr const char* kNames[] = {"the error title of ", "the error message of ", "the input title of ",
                                             "the input message of "};
    for (size_t i = 0; i < std::size(texts); ++i) {
      const std::string& value = *texts[i].second;
      if (value.empty()) continue;
      const auto item = [&] { return sheet_item(ws, kNames[i] + where); };
      check_length(item, value, i % 2 == 0 ? kMaxValidationTitle : kMaxValidationText);
      naming(item, [&] { out.xattr(texts[i].first, value, ""); });
    }
    out.attr("sqref", areas_text(v->areas));
    // A second formula the operator does not read is kept as the file held it.
    const std::string formulas[] = {without_equals(v->formula1), without_equals(v->formula2)};
    for (size_t i = 0; i < std::size(formulas); ++i) {
      if (formulas[i].empty()) continue;
      const auto item = [&] { return sheet_item(ws, (i == 0 ? "the first formula of " : "the second formula of ") + where); };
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
