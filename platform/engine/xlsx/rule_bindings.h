#pragma once
// The rule elements of the sheet part, each attribute tied to the model's field (attribute_binding.h)
// in the order a save writes them: conditionalFormatting and its cfRule, dataValidation, and the
// fixed settings a save gives the kinds whose settings have no model (cfvo, iconSet; their colours
// are the styles'). The tables are also the attributes the load's survey keeps of each element
// (attribute_survey.h, `kKept`). An attribute a rule's kind does not read is written only for the
// kinds that do (`written_when`); the areas, a rule's kind and its differential format, which decide
// whether an element is read at all, are read by the element's reader by their rows' names.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules.h"
#include "engine/xlsx/attribute_binding.h"
#include "engine/xlsx/rule_names.h"

namespace engine {
class Worksheet;
}

namespace engine::files::xlsx {

namespace bound {
constexpr std::string_view kConditionalFormatting = schema_attributes("worksheet", "conditionalFormatting");
constexpr std::string_view kCfRule = schema_attributes("worksheet", "cfRule");
constexpr std::string_view kDataValidation = schema_attributes("worksheet", "dataValidation");
constexpr std::string_view kCfvo = schema_attributes("worksheet", "cfvo");
constexpr std::string_view kIconSet = schema_attributes("worksheet", "iconSet");

// What the writers of a rule's computed attributes know beside it: the sheet and the rule's element
// ("a conditional format of A1:B2", "the data validation of A1:B2") to name it in an error, and a
// conditional format's differential format (kNoDxf: none) and priority as the save numbers them.
struct RuleWritten {
  const Worksheet& sheet;
  const std::string& where;
  uint32_t dxf;
  int32_t priority;
};
struct ValidationWritten {
  const Worksheet& sheet;
  const std::string& where;
};

// The kinds that read an attribute.
template <RuleKind K>
constexpr bool of_kind(const ConditionalRule& r) {
  return r.type == K;
}
constexpr bool of_text_kind(const ConditionalRule& r) {
  return r.type >= RuleKind::ContainsText && r.type <= RuleKind::EndsWith;
}
// Standard deviations from the average: none is the average itself, written as no attribute.
constexpr bool off_the_average(const ConditionalRule& r) { return r.type == RuleKind::AboveAverage && r.std_dev != 0; }
// A validation's operator: a list's and a custom rule's read none.
constexpr bool validation_compares(const DataValidation& v) {
  return v.op != RuleOperator::None && v.type != ValidationKind::List && v.type != ValidationKind::Custom;
}
// showDropDown says the in-cell list is hidden.
inline double drop_down_hidden(const DataValidation& v) { return v.in_cell_dropdown ? 0 : 1; }
inline void set_drop_down_hidden(DataValidation& v, double hidden) { v.in_cell_dropdown = hidden == 0; }

// The readers of the rules' attributes that name what they cannot take (sheet_rules_read.cpp): a
// whole number as strtoll reads its leading digits, moved into the row's range (named unless it is
// written whole within it); a word of the row's words, another named and read as the model's
// default (`fallback`); an escaped-string text, its _xHHHH_ escapes decoded.
void read_whole_noted(int32_t& to, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void read_word_noted(int32_t& to, int32_t fallback, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void read_escaped(std::string& to, const std::string* text);
template <auto M>
void read_whole_of(typename MemberOf<decltype(M)>::Owner& s, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  read_whole_noted(s.*M, b, text, notes);
}
template <auto M>
void read_word_of(typename MemberOf<decltype(M)>::Owner& s, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  using S = typename MemberOf<decltype(M)>::Owner;
  using T = typename MemberOf<decltype(M)>::Type;
  int32_t value = int32_t(s.*M);
  read_word_noted(value, int32_t(S{}.*M), b, text, notes);
  s.*M = T(value);
}
template <auto M>
void read_escaped_of(typename MemberOf<decltype(M)>::Owner& s, const BoundSpec&, const std::string* text, BoundNotes&) {
  read_escaped(s.*M, text);
}
// A cell value's operator is one of the operators (another named); a text kind's is its kind's and
// is read as none of them.
void read_rule_operator(ConditionalRule& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);

// The writers (sheet_rules_write.cpp): the areas as a sqref, a rule's format and priority as the save
// numbers them, its operator (a cell value's, or a text kind's own), its text and a validation's
// texts within the file's lengths.
void write_format_areas(XmlWriter& out, const BoundSpec& b, const ConditionalFormat& cf, const NoContext&);
void write_validation_areas(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten&);
void write_rule_format(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten& w);
void write_rule_priority(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten& w);
void write_rule_operator(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten& w);
void write_rule_text(XmlWriter& out, const BoundSpec& b, const ConditionalRule& r, const RuleWritten& w);
void write_error_title(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w);
void write_error_message(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w);
void write_input_title(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w);
void write_input_message(XmlWriter& out, const BoundSpec& b, const DataValidation& v, const ValidationWritten& w);
}  // namespace bound

inline constexpr BoundAttribute<ConditionalFormat> kConditionalFormattingBinding[] = {
  bind_computed<ConditionalFormat>(bound::kConditionalFormatting, "sqref", nullptr, bound::write_format_areas),
};

// cfRule: a load names a value out of range or of no word in the order the reader has always named
// them (the operator, the priority, the rank, the standard deviations; then the format).
inline constexpr BoundAttribute<ConditionalRule, bound::RuleWritten> kCfRuleBinding[] = {
  checked_by_reader(bind_word<&ConditionalRule::type>(bound::kCfRule, "type", kRuleKindNames)),
  bind_computed<ConditionalRule, bound::RuleWritten>(bound::kCfRule, "dxfId", nullptr, bound::write_rule_format),
  read_after(written_by<bound::RuleWritten>(read_by(bind<&ConditionalRule::priority>(bound::kCfRule, "priority", Bound::Whole,
                                                                                     INT32_MIN, INT32_MAX),
                                                    bound::read_whole_of<&ConditionalRule::priority>),
                                            bound::write_rule_priority),
             1),
  bind_flag<&ConditionalRule::stop_if_true>(bound::kCfRule, "stopIfTrue"),
  bind_computed<ConditionalRule, bound::RuleWritten>(bound::kCfRule, "operator", bound::read_rule_operator, bound::write_rule_operator),
  written_when(bind_flag<&ConditionalRule::above>(bound::kCfRule, "aboveAverage"), bound::of_kind<RuleKind::AboveAverage>),
  written_when(bind_flag<&ConditionalRule::equal_average>(bound::kCfRule, "equalAverage"), bound::of_kind<RuleKind::AboveAverage>),
  read_after(written_when(read_by(bind<&ConditionalRule::std_dev>(bound::kCfRule, "stdDev", Bound::Whole, INT32_MIN, INT32_MAX),
                                  bound::read_whole_of<&ConditionalRule::std_dev>),
                          bound::off_the_average),
             3),
  written_when(bind_flag<&ConditionalRule::percent>(bound::kCfRule, "percent"), bound::of_kind<RuleKind::Top10>),
  written_when(bind_flag<&ConditionalRule::bottom>(bound::kCfRule, "bottom"), bound::of_kind<RuleKind::Top10>),
  read_after(written_when(read_by(bind<&ConditionalRule::rank>(bound::kCfRule, "rank", Bound::Whole, INT32_MIN, INT32_MAX),
                                  bound::read_whole_of<&ConditionalRule::rank>),
                          bound::of_kind<RuleKind::Top10>),
             2),
  written_when(written_by<bound::RuleWritten>(bind<&ConditionalRule::text>(bound::kCfRule, "text", Bound::Text), bound::write_rule_text),
               bound::of_text_kind),
  written_when(checked_by_reader(bind_word<&ConditionalRule::time_period>(bound::kCfRule, "timePeriod", kTimePeriodNames)),
               bound::of_kind<RuleKind::TimePeriod>),
};

// dataValidation: its switches at the schema's defaults where the file gives none (a new
// validation's own are the other way round: blanks allowed, the in-cell list shown, the input and
// error messages shown); a load names an operator, then an error style, of no word.
inline constexpr BoundAttribute<DataValidation, bound::ValidationWritten> kDataValidationBinding[] = {
  checked_by_reader(bind_word<&DataValidation::type>(bound::kDataValidation, "type", kValidationTypeNames)),
  read_after(checked_by_reader(read_by(bind_word<&DataValidation::alert_style>(bound::kDataValidation, "errorStyle", kAlertStyleNames),
                                       bound::read_word_of<&DataValidation::alert_style>)),
             1),
  written_when(checked_by_reader(read_by(bind_word<&DataValidation::op>(bound::kDataValidation, "operator", kRuleOperatorNames),
                                         bound::read_word_of<&DataValidation::op>)),
               bound::validation_compares),
  bind_flag<&DataValidation::ignore_blank>(bound::kDataValidation, "allowBlank"),
  bind_through(bind_flag<&DataValidation::in_cell_dropdown>(bound::kDataValidation, "showDropDown"), bound::drop_down_hidden,
               bound::set_drop_down_hidden),
  bind_flag<&DataValidation::show_input>(bound::kDataValidation, "showInputMessage"),
  bind_flag<&DataValidation::show_error>(bound::kDataValidation, "showErrorMessage"),
  read_by(written_by<bound::ValidationWritten>(bind<&DataValidation::error_title>(bound::kDataValidation, "errorTitle", Bound::Text),
                                               bound::write_error_title),
          bound::read_escaped_of<&DataValidation::error_title>),
  read_by(written_by<bound::ValidationWritten>(bind<&DataValidation::error_message>(bound::kDataValidation, "error", Bound::Text),
                                               bound::write_error_message),
          bound::read_escaped_of<&DataValidation::error_message>),
  read_by(written_by<bound::ValidationWritten>(bind<&DataValidation::input_title>(bound::kDataValidation, "promptTitle", Bound::Text),
                                               bound::write_input_title),
          bound::read_escaped_of<&DataValidation::input_title>),
  read_by(written_by<bound::ValidationWritten>(bind<&DataValidation::input_message>(bound::kDataValidation, "prompt", Bound::Text),
                                               bound::write_input_message),
          bound::read_escaped_of<&DataValidation::input_message>),
  bind_computed<DataValidation, bound::ValidationWritten>(bound::kDataValidation, "sqref", nullptr, bound::write_validation_areas),
};

// The rows the readers read first, by name.
inline constexpr const BoundSpec& kFormatAreasRow = bound_spec(kConditionalFormattingBinding, "sqref");
inline constexpr const BoundSpec& kRuleKindRow = bound_spec(kCfRuleBinding, "type");
inline constexpr const BoundSpec& kRuleFormatRow = bound_spec(kCfRuleBinding, "dxfId");
inline constexpr const BoundSpec& kValidationAreasRow = bound_spec(kDataValidationBinding, "sqref");
inline constexpr const BoundSpec& kValidationKindRow = bound_spec(kDataValidationBinding, "type");

// A value of a colour scale, data bar or icon set (cfvo), and an icon set's icons, as a save writes
// the fixed settings of those kinds.
struct ScaleValue {
  ScaleValueKind type = ScaleValueKind::Number;
  std::string val;
  bool gte = true;
};
inline constexpr BoundAttribute<ScaleValue> kCfvoBinding[] = {
  bind_word<&ScaleValue::type>(bound::kCfvo, "type", kScaleValueNames),
  bind<&ScaleValue::val>(bound::kCfvo, "val", Bound::Text),
  bind_flag<&ScaleValue::gte>(bound::kCfvo, "gte"),
};
struct IconSetSettings {
  int32_t icons = 3;  // of kIconSetNames: the schema's 3TrafficLights1
};
inline constexpr BoundAttribute<IconSetSettings> kIconSetBinding[] = {
  bind_word<&IconSetSettings::icons>(bound::kIconSet, "iconSet", kIconSetNames),
};

}  // namespace engine::files::xlsx
