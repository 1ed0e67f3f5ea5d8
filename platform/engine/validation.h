// The formulas of a sheet's rules as they stand at a cell, the verdicts of its data validations
// on the cells' values, and the style its conditional formats give a cell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/rules.h"
#include "engine/style.h"
#include "engine/value.h"

namespace engine {

class Workbook;
class Worksheet;

// Joins the areas of a list that lie side by side with the same rows, or one above the other with
// the same columns (or overlap so), until none do: a few passes over sorted neighbours, so that a
// list of many areas costs a few sorts. The list comes out sorted.
void merge_adjacent_areas(std::vector<Area>& areas);
// The same for the areas of every validation and conditional format of the workbook's sheets.
void merge_rule_areas(Workbook& book);

// A rule's formulas are kept in A1 notation without "=", for the rule's first cell (the top-left of
// its first area; A1 while it has none).
CellPos rule_anchor(const std::vector<Area>& areas);
// The first cell of the conditional format of the sheet that holds the rule (A1 for a rule of none).
CellPos rule_anchor(const Worksheet& sheet, const ConditionalRule& rule);
// The formula as it stands at `at` (its relative references moved there), in R1C1 or A1, without
// "=". A text that is no formula (one the engine cannot parse) is given as it is kept.
std::string rule_formula_at(const Worksheet& sheet, const std::string& formula, CellPos anchor, CellPos at, bool r1c1);

// The formula texts of a rule.
std::vector<std::string*> rule_formulas(DataValidation& v);
std::vector<std::string*> rule_formulas(ConditionalFormat& f);

// Formula texts of rules an edit rewrites, each beside its new text: staged, so that the edit checks
// the new texts before its first change, and puts them in after.
struct StagedTexts {
  std::vector<std::pair<std::string*, std::string>> texts;

  void put() {
    for (auto& [text, now] : texts) *text = std::move(now);
    texts.clear();
  }
};

// The one re-anchoring of a rule: its formulas, kept for its first cell `was`, written for `now`
// (relative references moved by the distance, as a copy moves a cell's formula; a text the engine
// does not read stays as it is), read on `sheet`. Staged in `staged` when given, else written in
// place. `as_read`: a formula as it will read once the edit is done, where the rule's texts are
// rewritten by a step the edit has not made yet (none: as it reads now).
using FormulaAsRead = std::function<std::string(const std::string&)>;
template <typename Rule>
void reanchor_rule(const Worksheet& sheet, Rule& rule, CellPos was, CellPos now, StagedTexts* staged,
                   const FormulaAsRead& as_read = nullptr) {
  if (was == now) return;
  for (std::string* text : rule_formulas(rule)) {
    std::string moved = rule_formula_at(sheet, as_read ? as_read(*text) : *text, was, now, false);
    if (staged)
      staged->texts.push_back({text, std::move(moved)});
    else
      *text = std::move(moved);
  }
}

// A rule's areas replaced, its formulas re-anchored to their first cell (a rule left without areas
// keeps them as they are).
template <typename Rule>
void set_rule_areas(const Worksheet& sheet, Rule& rule, std::vector<Area> areas) {
  if (!areas.empty()) reanchor_rule(sheet, rule, rule_anchor(rule.areas), rule_anchor(areas), nullptr);
  rule.areas = std::move(areas);
}

// Takes each of `cuts` out of a rule's areas (one it covers in part split as area_without splits
// it), its formulas re-anchored once, to what is left; whether its areas changed.
template <typename Rule>
bool cut_rule_areas(const Worksheet& sheet, Rule& rule, const std::vector<Area>& cuts) {
  std::vector<Area> kept = rule.areas, left;
  for (const Area& cut : cuts) {
    left.clear();
    for (const Area& a : kept) area_without(a, cut, left);
    kept.swap(left);
  }
  if (kept == rule.areas) return false;
  set_rule_areas(sheet, rule, std::move(kept));
  return true;
}
template <typename Rule>
bool cut_rule_areas(const Worksheet& sheet, Rule& rule, const Area& cut) {
  return cut_rule_areas(sheet, rule, std::vector<Area>{cut});
}

// The same for each rule of a list: one it leaves without areas goes (one that had none stays: it
// is still being made).
template <typename Rule>
void cut_rules_areas(const Worksheet& sheet, std::vector<std::shared_ptr<Rule>>& rules, const Area& cut) {
  rules.erase(std::remove_if(rules.begin(), rules.end(),
                             [&](const std::shared_ptr<Rule>& r) { return cut_rule_areas(sheet, *r, cut) && r->areas.empty(); }),
              rules.end());
}

// What an edit does to a sheet's rules of one kind, planned before its first change: the new areas
// of the rules it changes (none: the rule goes), their formulas re-anchored to their new first
// cells (`reanchor_rule`), and the rules it adds after them.
template <typename Rule>
struct RuleEdits {
  std::vector<std::pair<std::shared_ptr<Rule>, std::vector<Area>>> areas;
  StagedTexts formulas;
  std::vector<std::shared_ptr<Rule>> added;

  // A rule's new areas, its formulas re-anchored from its first cell to theirs.
  void change(const Worksheet& sheet, const std::shared_ptr<Rule>& rule, std::vector<Area> now,
              const FormulaAsRead& as_read = nullptr) {
    if (!now.empty()) reanchor_rule(sheet, *rule, rule_anchor(rule->areas), rule_anchor(now), &formulas, as_read);
    areas.push_back({rule, std::move(now)});
  }

  void apply(std::vector<std::shared_ptr<Rule>>& rules) {
    formulas.put();
    for (auto& [rule, now] : areas) rule->areas = std::move(now);
    rules.erase(std::remove_if(rules.begin(), rules.end(), [](const auto& r) { return r->areas.empty(); }), rules.end());
    rules.insert(rules.end(), added.begin(), added.end());
  }
};

// A list rule's first formula as a user gives it: after "=" a formula (kept without it), else the
// items themselves ("Yes,No"), kept as the quoted list a file holds ("\"Yes,No\"", a quote in an
// item doubled); a text quoted already stays as it is.
std::string list_rule_formula(std::string_view given);
// The first formula of a rule that becomes a list, as it was kept for its former kind: a text no
// formula reads ("Yes,No", the items as a user gives them) is the quoted list; a formula stays.
std::string kept_as_list_formula(const Worksheet& sheet, const DataValidation& v);

// Whether the cell's value passes the validation over it (true without one): a blank passes where
// blanks are ignored; numbers, dates and times compare with the bounds calculated for the cell, a
// text's length (in UTF-16 units) does for a text-length rule, a list's value must be one of its
// items (texts ignoring case, numbers by value), and a custom rule's formula must be true there.
bool validation_passes(Worksheet& sheet, int32_t row, int32_t column);
// The item of a list rule that the cell's value is, as the list gives it; none when the rule is no
// list, does not cover the cell, or the value is none of its items. The items are the texts of an
// inline list ("a,b,c"), else the values of the cells its formula refers to, else its value.
std::optional<CellValue> validation_list_value(Worksheet& sheet, const DataValidation& v, int32_t row, int32_t column);

// The formula that tells a rule of the text, blank, error and time-period kinds (as files hold it),
// `cell` standing for the rule's first cell; "" for other kinds (and a time period of none).
std::string kind_rule_formula(const ConditionalRule& rule, const std::string& cell);

// The kinds whose rule tells a text (contains, does not contain, begins, ends).
bool is_text_rule(RuleKind kind);
// Whether a rule between two values (or not between them) lacks its second formula.
bool lacks_second_formula(const ConditionalRule& rule);
// Why a file cannot hold the rule as it stands, as words that follow "a conditional format of A1:A5"
// (" without a formula"); "" when it can. A save leaves such a rule out with a warning; the setters
// refuse to make one.
const char* rule_left_out(const ConditionalRule& rule);
// The same of a data validation: " without a formula" for one of a kind that needs it.
const char* validation_left_out(const DataValidation& validation);

// The style a cell shows: its own with the formats of the conditional format rules that hold for it
// laid over it, rules in the order of their priority (the first that sets a part of the style sets
// it; a rule that holds and stops if true ends the search). Rules that rank the format's range (top
// and bottom, above and below the average, unique and duplicate values) hold by the values of its
// cells; scales, data bars and icon sets give the cell no format of their own and are passed over,
// as is a rule a file cannot hold as it stands (`rule_left_out`: a save leaves it out).
Style displayed_style(Worksheet& sheet, int32_t row, int32_t column);

}  // namespace engine
