// A sheet's data validations, conditional formats and protected ranges, from the rule elements its
// scan kept, with the differential formats of the styles part; then the warnings of what the sheet
// part's reader did not keep or read otherwise than written.
#include <cstdlib>

#include "engine/validation.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/rule_names.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// The areas of a sqref ("A1:B2 D4"); false when one is not an area.
bool areas_of(const std::string& sqref, std::vector<Area>& out) {
  size_t i = 0;
  while (i < sqref.size()) {
    while (i < sqref.size() && sqref[i] == ' ') ++i;
    size_t j = sqref.find(' ', i);
    if (j == std::string::npos) j = sqref.size();
    if (j > i) {
      try {
        out.push_back(parse_area(sv(sqref).substr(i, j - i)));
      } catch (const EngineError&) {
        return false;
      }
    }
    i = j;
  }
  return !out.empty();
}

bool attr_flag(const XmlNode& n, sv name, bool fallback) {
  const std::string* a = n.attr(name);
  return a ? truthy(*a) : fallback;
}

std::vector<std::string> formulas_of(const XmlNode& n, sv name) {
  std::vector<std::string> out;
  for (const XmlNode& c : n.children)
    if (c.name == name) out.push_back(c.text);
  return out;
}

std::string child_text(const XmlNode& n, sv name) {
  const XmlNode* c = n.child(name);
  return c ? c->text : "";
}

// An attribute named by one of `names` into `out` (`fallback` for another name); a name of none is
// noted in `corrected` after `item`.
template <typename T, size_t N>
void name_noted(const XmlNode& n, sv name, const char* const (&names)[N], T fallback, T& out, const std::string& item,
                std::vector<std::string>& corrected) {
  const std::string* v = n.attr(name);
  if (!v) {
    out = fallback;
    return;
  }
  if (value_of_name(names, *v, out)) return;
  out = fallback;
  std::string rule = "one of";
  for (size_t i = 0; i < N; ++i)
    if (*names[i]) rule += std::string(i ? ", " : " ") + names[i];
  note_corrected(corrected, item, name, *v, rule, names[size_t(fallback)]);
}

// The generic reader's notes, as note_corrected names them after `item`.
struct Noted final : BoundNotes {
  Noted(const std::string& item, std::vector<std::string>& out) : item(item), out(out) {}
  void corrected(sv name, sv value, const std::string& rule, const std::string& used) override {
    note_corrected(out, item, name, value, rule, used);
  }
  const std::string& item;
  std::vector<std::string>& out;
};

void read_validations(const XmlNode& group, SheetRules& rules, const std::string& sheet,
                      std::vector<std::string>& dropped, std::vector<std::string>& corrected) {
  for (const XmlNode& n : group.children) {
    if (n.name != "dataValidation") continue;
    auto v = std::make_shared<DataValidation>();
    const std::string sqref = n.get("sqref");
    if (!areas_of(sqref, v->areas)) {
      dropped.push_back("sheet \"" + sheet + "\": a data validation over \"" + sqref + "\", which is not a list of areas");
      continue;
    }
    if (!value_of_name(kValidationTypeNames, n.get("type", "none"), v->type)) {
      dropped.push_back("sheet \"" + sheet + "\": the data validation of " + sqref + " of the unknown type \"" +
                        n.get("type") + "\"");
      continue;
    }
    const std::string item = "the dataValidation of " + sqref.substr(0, 64);
    name_noted(n, "operator", kRuleOperatorNames, RuleOperator::Between, v->op, item, corrected);
    name_noted(n, "errorStyle", kAlertStyleNames, AlertStyle::Stop, v->alert_style, item, corrected);
    ValidationFlags flags;
    Noted notes(item, corrected);
    read_bound(
      kValidationFlagsBinding, [&](sv name) { return n.attr(name); }, flags, notes);
    v->ignore_blank = flags.allow_blank, v->show_input = flags.show_input, v->show_error = flags.show_error;
    v->in_cell_dropdown = !flags.hide_drop_down;
    v->input_title = n.xstring("promptTitle");
    v->input_message = n.xstring("prompt");
    v->error_title = n.xstring("errorTitle");
    v->error_message = n.xstring("error");
    v->formula1 = child_text(n, "formula1");
    v->formula2 = child_text(n, "formula2");
    rules.validations.push_back(std::move(v));
  }
}

void read_conditional_format(const XmlNode& n, const std::vector<Style>& dxfs, SheetRules& rules,
                             const std::string& sheet, std::vector<std::string>& dropped,
                             std::vector<std::string>& corrected) {
  auto cf = std::make_shared<ConditionalFormat>();
  const std::string sqref = n.get("sqref");
  if (!areas_of(sqref, cf->areas)) {
    dropped.push_back("sheet \"" + sheet + "\": a conditional format over \"" + sqref + "\", which is not a list of areas");
    return;
  }
  for (const XmlNode& c : n.children) {
    if (c.name != "cfRule") continue;
    auto r = std::make_shared<ConditionalRule>();
    const std::string type = c.get("type");
    if (!value_of_name(kRuleKindNames, type, r->type)) {
      dropped.push_back("sheet \"" + sheet + "\": a conditional format of " + sqref + " of the unknown type \"" + type + "\"");
      continue;
    }
    if (r->type == RuleKind::ColorScale || r->type == RuleKind::DataBar || r->type == RuleKind::IconSet) {
      dropped.push_back("sheet \"" + sheet + "\": the " + type + " of " + sqref + " (its settings have no model)");
      continue;
    }
    const std::string item = "the cfRule of " + sqref.substr(0, 64);
    auto whole = [&](sv name, int32_t fallback) {
      const std::string* v = c.attr(name);
      return v ? integer_noted(*v, INT32_MIN, INT32_MAX, item, name, &corrected) : fallback;
    };
    // The operator of a cell value's rule (the text rules' own operators are their kinds').
    if (type == "cellIs")
      name_noted(c, "operator", kRuleOperatorNames, RuleOperator::Between, r->op, item, corrected);
    else if (!value_of_name(kRuleOperatorNames, c.get("operator", "between"), r->op))
      r->op = RuleOperator::Between;
    r->priority = whole("priority", 1);
    r->stop_if_true = attr_flag(c, "stopIfTrue", false);
    std::vector<std::string> f = formulas_of(c, "formula");
    if (!f.empty()) r->formula1 = f[0];
    if (f.size() > 1) r->formula2 = f[1];
    r->text = c.get("text");
    value_of_name(kTimePeriodNames, c.get("timePeriod"), r->time_period);
    // The formula of a text, blank or error rule is its kind's, which the writer makes again from
    // the rule: the rule keeps none of its own, as when it is made. A time-period rule keeps the
    // file's where it is not the engine's (programs write each their own), until its period is set.
    const Area& first = cf->areas.front();
    if (r->type == RuleKind::TimePeriod
          ? r->formula2.empty() && r->formula1 == kind_rule_formula(*r, cell_name(first.first_row, first.first_column))
          : !kind_rule_formula(*r, "A1").empty()) {
      r->formula1.clear();
      r->formula2.clear();
    }
    r->rank = whole("rank", 10);
    r->percent = attr_flag(c, "percent", false);
    r->bottom = attr_flag(c, "bottom", false);
    r->above = attr_flag(c, "aboveAverage", true);
    r->equal_average = attr_flag(c, "equalAverage", false);
    r->std_dev = whole("stdDev", 0);
    if (const std::string* d = c.attr("dxfId")) {
      const int64_t id = integer_of(*d);
      if (id >= 0 && uint64_t(id) < dxfs.size()) r->style = dxfs[size_t(id)];
      if (!checked_integer(*d, 0, int64_t(dxfs.size()) - 1))
        note_corrected(corrected, item, "dxfId", *d,
                       index_rule("a differential format of the styles part", dxfs.size()), id >= 0 && uint64_t(id) < dxfs.size() ? std::to_string(id) : "no format");
    }
    cf->rules.push_back(std::move(r));
  }
  if (!cf->rules.empty()) rules.conditional_formats.push_back(std::move(cf));
}

void read_protected_ranges(const XmlNode& n, Worksheet& ws, std::vector<std::string>& dropped) {
  for (const XmlNode& r : n.children) {
    if (r.name != "protectedRange") continue;
    auto range = std::make_shared<ProtectedRange>();
    range->name = r.get("name");
    const std::string sqref = r.get("sqref");
    if (range->name.empty() || !areas_of(sqref, range->areas)) {
      dropped.push_back("sheet \"" + ws.name() + "\": a protected range \"" + range->name + "\" over \"" + sqref +
                        "\", without a name or a list of areas");
      continue;
    }
    read_digest(r.attrs, "", range->password);
    range->security_descriptor = r.get("securityDescriptor");
    for (const XmlNode& d : r.children)
      if (d.name == "securityDescriptor") range->security_descriptors.push_back(d.text);
    ws.protected_ranges().push_back(std::move(range));
  }
}

}  // namespace

void read_sheet_rules(const SheetExtras& extras, const std::vector<Style>& dxfs, Worksheet& ws,
                      std::vector<std::string>& dropped, std::vector<std::string>& corrected) {
  SheetRules& rules = ws.rules();
  for (const XmlNode& n : extras.rules) {
    if (n.name == "dataValidations")
      read_validations(n, rules, ws.name(), dropped, corrected);
    else if (n.name == "conditionalFormatting")
      read_conditional_format(n, dxfs, rules, ws.name(), dropped, corrected);
    else if (n.name == "protectedRanges")
      read_protected_ranges(n, ws, dropped);
  }
  if (extras.rules_left_out)
    dropped.push_back("sheet \"" + ws.name() + "\": a rule element after the first million elements of rules (" +
                      std::to_string(extras.rules_left_out) + " in all)");
  if (extras.extension_rules)
    dropped.push_back("sheet \"" + ws.name() + "\": a rule of the part's extensions (extLst; " +
                      std::to_string(extras.extension_rules) + " in all)");
}

void put_rules_and_notes(const SheetExtras& extras, const std::vector<Style>& dxfs, Worksheet& ws,
                         std::vector<FileWarning>* warnings) {
  std::vector<std::string> dropped, corrected = extras.corrected;
  read_sheet_rules(extras, dxfs, ws, dropped, corrected);
  for (const auto& [item, kind] : extras.passed_over)
    dropped.push_back("sheet \"" + ws.name() + "\": the " +
                      (item.compare(0, 10, "extension ") == 0 || item.compare(0, 10, "attribute ") == 0 || item.compare(0, 8, "element ") == 0 ? "" : "item ") +
                      item + " (" + kind + ")");
  for (const std::string& d : dropped) add_warning(warnings, WarningKind::Limitation, d + " is not kept: a save leaves it out");
  for (const std::string& c : corrected) add_warning(warnings, WarningKind::InvalidData, "sheet \"" + ws.name() + "\": " + c);
}

}  // namespace engine::files::xlsx
