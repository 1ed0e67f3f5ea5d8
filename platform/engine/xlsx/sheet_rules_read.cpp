// The rule elements of a sheet part as its scan meets them (RuleCapture); then the sheet's data
// validations, conditional formats and protected ranges from them, the attributes through their rows
// (rule_bindings.h) with the differential formats of the styles part; then the warnings of what the
// sheet part's reader did not keep or read otherwise than written.
#include <cstdlib>

#include "engine/validation.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/rule_bindings.h"
#include "engine/xlsx/rule_names.h"
#include "engine/xlsx/sheet_rules_read.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// The areas of a sqref ("A1:B2 D4"); false when one is not an area.
bool areas_of(const std::string& sqref, std::vector<Area>& out) {
  // Only a space separates areas. For "A1:B2 D4" the first pass parses characters 0 to 4, the
  // second skips the space and parses "D4" up to the end. On a failure the areas parsed before it
  // stay in the output, so a caller has to discard the object it was filling.
  size_t i = 0;
  while (i < sqref.size()) {
    while (i < sqref.size() && sqref[i] == ' ') ++i;
    size_t j = sqref.find(' ', i);
    if (j == std::string::npos) j = sqref.size();
    // Trailing spaces leave nothing between i and j, and must not be parsed as an empty area.
    if (j > i) {
      try {
        out.push_back(parse_area(sv(sqref).substr(i, j - i)));
      } catch (const EngineError&) {
        return false;
      }
    }
    i = j;
  }
  // An empty or blank list counts as a failure, so after a true result there is at least one area;
  // read_conditional_format relies on that when it takes the front one.
  return !out.empty();
}

std::vector<std::string> formulas_of(const XmlNode& n, sv name) {
  std::vector<std::string> out;
  for (const XmlNode& c : n.children)
    if (c.name == name) out.push_back(c.text);
  return out;
}

// A missing child and an empty one give the same empty text.
std::string child_text(const XmlNode& n, sv name) {
  const XmlNode* c = n.child(name);
  return c ? c->text : "";
}

// A validation whose areas or type can't be read is dropped alone, with an entry in the dropped
// list, and the rest of the group is still read. Attributes that are merely out of rule go to the
// corrected list instead, and the validation is kept.
void read_validations(const XmlNode& group, SheetRules& rules, const std::string& sheet,
                      std::vector<std::string>& dropped, std::vector<std::string>& corrected) {
  for (const XmlNode& n : group.children) {
    if (n.name != "dataValidation") continue;
    auto v = std::make_shared<DataValidation>();
    const std::string sqref = n.get(kValidationAreasRow.name);
    if (!areas_of(sqref, v->areas)) {
      dropped.push_back("sheet \"" + sheet + "\": a data validation over \"" + sqref + "\", which is not a list of areas");
      continue;
    }
    const std::string type = n.get(kValidationKindRow.name, std::string(kValidationKindRow.fallback));
    if (!value_of_name(kValidationTypeNames, type, v->type)) {
      dropped.push_back("sheet \"" + sheet + "\": the data validation of " + sqref + " of the unknown type \"" +
                        n.get(kValidationKindRow.name) + "\"");
      continue;
    }
    const std::string item = "the dataValidation of " + sqref.substr(0, 64);
    ItemNotes notes(item, corrected);
    // The defaults go in before the attributes are read; the other way round they would overwrite
    // what the file states.
    at_declared_defaults(kDataValidationBinding, *v);
    read_bound(
      kDataValidationBinding, [&](sv name) { return n.attr(name); }, *v, notes);
    v->formula1 = child_text(n, "formula1");
    v->formula2 = child_text(n, "formula2");
    rules.validations.push_back(std::move(v));
  }
}

// Unreadable areas drop the whole format, since its rules share them; an unknown or unmodelled
// type drops just the one rule.
void read_conditional_format(const XmlNode& n, const std::vector<Style>& dxfs, SheetRules& rules,
                             const std::string& sheet, std::vector<std::string>& dropped,
                             std::vector<std::string>& corrected) {
  auto cf = std::make_shared<ConditionalFormat>();
  const std::string sqref = n.get(kFormatAreasRow.name);
  if (!areas_of(sqref, cf->areas)) {
    dropped.push_back("sheet \"" + sheet + "\": a conditional format over \"" + sqref + "\", which is not a list of areas");
    return;
  }
  for (const XmlNode& c : n.children) {
    if (c.name != "cfRule") continue;
    auto r = std::make_shared<ConditionalRule>();
    const std::string type = c.get(kRuleKindRow.name);
    if (!value_of_name(kRuleKindNames, type, r->type)) {
      dropped.push_back("sheet \"" + sheet + "\": a conditional format of " + sqref + " of the unknown type \"" + type + "\"");
      continue;
    }
    if (r->type == RuleKind::ColorScale || r->type == RuleKind::DataBar || r->type == RuleKind::IconSet) {
      dropped.push_back("sheet \"" + sheet + "\": the " + type + " of " + sqref + " (its settings have no model)");
      continue;
    }
    const std::string item = "the cfRule of " + sqref.substr(0, 64);
    ItemNotes notes(item, corrected);
    read_bound(
      kCfRuleBinding, [&](sv name) { return c.attr(name); }, *r, notes);
    std::vector<std::string> f = formulas_of(c, "formula");
    // The first two formula elements are used and further ones are ignored; a missing one leaves
    // its field as it was.
    if (!f.empty()) r->formula1 = f[0];
    if (f.size() > 1) r->formula2 = f[1];
    // The formula of a text, blank or error rule is its kind's, which the writer makes again from
    // the rule: the rule keeps none of its own, as when it is made. A time-period rule keeps the
    // file's where it is not the engine's (programs write each their own), until its period is set.
    const Area& first = cf->areas.front();
    // For a time period the comparison needs the real top-left cell of the first area, because the
    // formula is built for that cell. For the other kinds only whether the engine makes a formula
    // at all matters, so "A1" is just a cell to ask with.
    if (r->type == RuleKind::TimePeriod
          ? r->formula2.empty() && r->formula1 == kind_rule_formula(*r, cell_name(first.first_row, first.first_column))
          : !kind_rule_formula(*r, "A1").empty()) {
      r->formula1.clear();
      r->formula2.clear();
    }
    if (const std::string* d = c.attr(kRuleFormatRow.name)) {
      const int64_t id = integer_of(*d);
      // With 3 differential formats the ids 0 to 2 pick a style; an id of 3 leaves the rule's
      // style untouched and is noted as "no format". The lookup and the strict check below are
      // separate, so a text the check refuses can still give a usable id, and the note then names
      // the id used.
      if (id >= 0 && uint64_t(id) < dxfs.size()) r->style = dxfs[size_t(id)];
      if (!checked_integer(*d, 0, int64_t(dxfs.size()) - 1))
        note_corrected(corrected, item, kRuleFormatRow.name, *d,
                       index_rule("a differential format of the styles part", dxfs.size()), id >= 0 && uint64_t(id) < dxfs.size() ? std::to_string(id) : "no format");
    }
    cf->rules.push_back(std::move(r));
  }
  // A format left with no rules is not added to the sheet.
  if (!cf->rules.empty()) rules.conditional_formats.push_back(std::move(cf));
}

// Unlike the other two readers this one adds to the sheet's own list and not to SheetRules. The
// descriptor attribute and the descriptor child elements are kept in separate fields.
void read_protected_ranges(const XmlNode& n, Worksheet& ws, std::vector<std::string>& dropped) {
  for (const XmlNode& r : n.children) {
    if (r.name != "protectedRange") continue;
    auto range = std::make_shared<ProtectedRange>();
    range->name = r.get(range_names::kRangeName);
    const std::string sqref = r.get(range_names::kRangeAreas);
    if (range->name.empty() || !areas_of(sqref, range->areas)) {
      dropped.push_back("sheet \"" + ws.name() + "\": a protected range \"" + range->name + "\" over \"" + sqref +
                        "\", without a name or a list of areas");
      continue;
    }
    read_digest(r.attrs, "", range->password);
    range->security_descriptor = r.get(range_names::kRangeDescriptor);
    for (const XmlNode& d : r.children)
      if (d.name == "securityDescriptor") range->security_descriptors.push_back(d.text);
    ws.protected_ranges().push_back(std::move(range));
  }
}

}  // namespace

namespace bound {

// An absent attribute leaves the target as the caller preset it. The value is stored before the
// check so that the note can quote what was really taken.
void read_whole_noted(int32_t& to, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  to = integer_in(*text, int32_t(b.lo), int32_t(b.hi));
  if (!checked_integer(*text, int64_t(b.lo), int64_t(b.hi)))
    notes.corrected(b.name, *text, "a whole number from " + std::to_string(int64_t(b.lo)) + " to " + std::to_string(int64_t(b.hi)),
                    std::to_string(to));
}

// The position of the word becomes the value, so a match on the third word gives 2 and the order
// of the table must follow the enumeration it is read into. Empty table entries hold a place: no
// text matches them and the note leaves them out. The fallback is also used as an index into the
// words, so it must lie below word_count.
void read_word_noted(int32_t& to, int32_t fallback, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  for (size_t i = 0; i < b.word_count; ++i)
    if (!text->empty() && *text == b.words[i]) {
      to = int32_t(i);
      return;
    }
  to = fallback;
  std::string rule = "one of";
  for (size_t i = 0; i < b.word_count; ++i)
    if (!b.words[i].empty()) rule += (i ? ", " : " ") + std::string(b.words[i]);
  notes.corrected(b.name, *text, rule, std::string(b.words[size_t(fallback)]));
}

void read_escaped(std::string& to, const std::string* text) {
  if (!text) return;
  to = *text;
  decode_escapes(to);
}

// The rule's type must be set before this runs, as read_conditional_format does ahead of
// read_bound. The spec is copied to give it the operator names while keeping the attribute's name
// for the notes. Only a cell-value rule gets a note for an unknown operator; for other types a
// missing or unknown one becomes the default silently.
void read_rule_operator(ConditionalRule& r, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  int32_t op = int32_t(r.op);
  BoundSpec words = b;
  words.words = kRuleOperatorNames, words.word_count = std::size(kRuleOperatorNames);
  if (r.type == RuleKind::CellValue)
    read_word_noted(op, int32_t(ConditionalRule{}.op), words, text, notes);
  else if (!text || !value_of_name(kRuleOperatorNames, *text, op))
    op = int32_t(ConditionalRule{}.op);
  r.op = RuleOperator(op);
}

}  // namespace bound

bool is_rule_extension(sv n) { return n == "conditionalFormattings" || n == "dataValidations"; }

// Once an element is open or being skipped, everything inside it belongs to the capture whatever
// its name, until its end arrives.
bool RuleCapture::takes(sv n, bool in_extension) const {
  return !open_.empty() || skipped_depth_ ||
         (!in_extension && (n == "conditionalFormatting" || n == "dataValidations" || n == "protectedRanges"));
}

// Returns the node for the caller to fill, or null when the element is skipped. The pointer leads
// into open_, so use it before the next start or end changes that.
XmlNode* RuleCapture::start(sv n) {
  // skipped_depth_ pairs starts with ends: a skipped element with one child goes 1, 2, 1, 0, and
  // capture resumes after that. Only a skip that begins with nothing open is counted as a rule
  // left out. Nothing here lowers nodes_, so its limit spans all rules of this capture, not each
  // one.
  if (skipped_depth_ || open_.size() >= kMaxRuleDepth || nodes_ >= kMaxRuleNodes) {
    if (open_.empty() && !skipped_depth_) ++out_.rules_left_out;
    ++skipped_depth_;
    return nullptr;
  }
  ++nodes_;
  XmlNode& node = open_.emplace_back();
  node.name = std::string(n);
  return &node;
}

// False means that nothing was open, so the end was not the capture's.
bool RuleCapture::end() {
  if (skipped_depth_) {
    --skipped_depth_;
    return true;
  }
  if (open_.empty()) return false;
  // The finished node leaves the stack first, so that back() is then its parent; without a parent
  // it is a complete rule element and goes to the record.
  XmlNode done = std::move(open_.back());
  open_.pop_back();
  if (open_.empty())
    out_.rules.push_back(std::move(done));
  else
    open_.back().children.push_back(std::move(done));
  return true;
}

// Text is appended because it may come in pieces; text within a skipped element is ignored, or it
// would end up in the open ancestor.
void RuleCapture::characters(sv v) {
  if (!open_.empty() && !skipped_depth_) open_.back().text.append(v);
}

void RuleCapture::count_extension_rule(sv n) {
  if (n == "conditionalFormatting" || n == "dataValidation") ++out_.extension_rules;
}

void read_sheet_rules(const SheetRecord& record, const std::vector<Style>& dxfs, Worksheet& ws,
                      std::vector<std::string>& dropped, std::vector<std::string>& corrected) {
  SheetRules& rules = ws.rules();
  for (const XmlNode& n : record.rules) {
    if (n.name == "dataValidations")
      read_validations(n, rules, ws.name(), dropped, corrected);
    else if (n.name == "conditionalFormatting")
      read_conditional_format(n, dxfs, rules, ws.name(), dropped, corrected);
    else if (n.name == "protectedRanges")
      read_protected_ranges(n, ws, dropped);
  }
  if (record.rules_left_out)
    dropped.push_back("sheet \"" + ws.name() + "\": a rule element after the first million elements of rules (" +
                      std::to_string(record.rules_left_out) + " in all)");
  if (record.extension_rules)
    dropped.push_back("sheet \"" + ws.name() + "\": a rule of the part's extensions (extLst; " +
                      std::to_string(record.extension_rules) + " in all)");
}

// The record's own corrections come first, followed by those made while reading the rules.
// note_rewritten adds to the record's corrected and passed_over, so it has to run before this for
// its notes to be reported.
void put_rules_and_notes(const SheetRecord& record, const std::vector<Style>& dxfs, Worksheet& ws,
                         std::vector<FileWarning>* warnings) {
  std::vector<std::string> dropped, corrected = record.corrected;
  read_sheet_rules(record, dxfs, ws, dropped, corrected);
  // An item that already starts with its sort is left as it is, as "attribute filterMode of
  // sheetPr" from note_rewritten; others get "item " in front. The numbers are the lengths of the
  // compared words with their space.
  for (const auto& [item, kind] : record.passed_over)
    dropped.push_back("sheet \"" + ws.name() + "\": the " +
                      (item.compare(0, 10, "extension ") == 0 || item.compare(0, 10, "attribute ") == 0 || item.compare(0, 8, "element ") == 0 ? "" : "item ") +
                      item + " (" + kind + ")");
  // Dropped entries already name the sheet and must read on into "is not kept"; corrected ones get
  // the sheet's name here.
  for (const std::string& d : dropped) add_warning(warnings, WarningKind::Limitation, d + " is not kept: a save leaves it out");
  for (const std::string& c : corrected) add_warning(warnings, WarningKind::InvalidData, "sheet \"" + ws.name() + "\": " + c);
}

}  // namespace engine::files::xlsx
