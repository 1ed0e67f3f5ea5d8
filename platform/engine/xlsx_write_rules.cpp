// A sheet's data validations and conditional formats, given to libxlsxwriter.
#include "engine/xlsx_write_rules.h"

#include <cstring>
#include <memory>
#include <string>

namespace engine::files {

// Turns a sheet's validation and conditional format rules into libxlsxwriter calls, then corrects
// in the finished XML what those calls cannot express. write_sheet_rules goes first: it hands over
// the rules one by one, adds a message to the caller's dropped list for a rule that is refused,
// and returns a SheetRulePatch. apply_rule_patch comes later, on the sheet text the library has
// produced, and puts in the replacement validation block and the ranks. The two passes are tied by
// counting: a rank is found again by the priority number its rule had in the first pass.
lxw_color_t file_color(const Color& c) {
  uint32_t v = c.to_argb() & 0xFFFFFF;
  // Zero means "no colour set" in libxlsxwriter, so pure black goes in as the library's own black
  // constant. Opaque black 0xFF000000 loses its alpha in the mask, becomes 0 and takes this path,
  // while 0xFFFF0000 is passed on as 0xFF0000.
  return v == 0 ? lxw_color_t(LXW_COLOR_BLACK) : v;
}

namespace {

// The criteria of both kinds have the same order in libxlsxwriter, from "between".
uint8_t validation_criteria(RuleOperator op) {
  switch (op) {
    case RuleOperator::Between: return LXW_VALIDATION_CRITERIA_BETWEEN;
    case RuleOperator::NotBetween: return LXW_VALIDATION_CRITERIA_NOT_BETWEEN;
    case RuleOperator::Equal: return LXW_VALIDATION_CRITERIA_EQUAL_TO;
    case RuleOperator::NotEqual: return LXW_VALIDATION_CRITERIA_NOT_EQUAL_TO;
    case RuleOperator::GreaterThan: return LXW_VALIDATION_CRITERIA_GREATER_THAN;
    case RuleOperator::LessThan: return LXW_VALIDATION_CRITERIA_LESS_THAN;
    case RuleOperator::GreaterOrEqual: return LXW_VALIDATION_CRITERIA_GREATER_THAN_OR_EQUAL_TO;
    case RuleOperator::LessOrEqual: return LXW_VALIDATION_CRITERIA_LESS_THAN_OR_EQUAL_TO;
    case RuleOperator::None: break;
  }
  return LXW_VALIDATION_CRITERIA_BETWEEN;
}

uint8_t condition_criteria(RuleOperator op) {
  switch (op) {
    case RuleOperator::Between: return LXW_CONDITIONAL_CRITERIA_BETWEEN;
    case RuleOperator::NotBetween: return LXW_CONDITIONAL_CRITERIA_NOT_BETWEEN;
    case RuleOperator::Equal: return LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
    case RuleOperator::NotEqual: return LXW_CONDITIONAL_CRITERIA_NOT_EQUAL_TO;
    case RuleOperator::GreaterThan: return LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
    case RuleOperator::LessThan: return LXW_CONDITIONAL_CRITERIA_LESS_THAN;
    case RuleOperator::GreaterOrEqual: return LXW_CONDITIONAL_CRITERIA_GREATER_THAN_OR_EQUAL_TO;
    case RuleOperator::LessOrEqual: return LXW_CONDITIONAL_CRITERIA_LESS_THAN_OR_EQUAL_TO;
    case RuleOperator::None: break;
  }
  // None ends here and is compared as "equal to". That fits write_rule, which gives a single
  // formula when two_formulas is false, as it is for None.
  return LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
}

// Decides in both writers whether the minimum and maximum members are filled or the single value
// member, so it has to agree with the criteria chosen for the same operator.
bool two_formulas(RuleOperator op) { return op == RuleOperator::Between || op == RuleOperator::NotBetween; }

// The file format stores formulas without their leading equals sign. One sign is removed at most:
// "=A1>5" gives "A1>5", and "A1>5" comes back as it is. An empty string, or a lone "=", gives an
// empty result, which the callers treat as no formula.
std::string without_equals(const std::string& f) { return !f.empty() && f[0] == '=' ? f.substr(1) : f; }

// The differential format of a rule: the parts of its style that differ from a plain style.
lxw_format* dxf_format(lxw_workbook* book, const Style& s) {
  const Style plain;
  // A style without such differences gives null, so the rule goes in without a format and no
  // unused one is added to the workbook.
  if (s.font == plain.font && s.fill == plain.fill && s.custom.empty() && s.number == 0 &&
      !s.borders.any())
    return nullptr;
  // The workbook owns the format and frees it on closing; nothing here may free it.
  lxw_format* f = workbook_add_format(book);
  const Font& font = s.font;
  if (!font.color.is_automatic()) format_set_font_color(f, file_color(font.color));
  if (font.bold) format_set_bold(f);
  if (font.italic) format_set_italic(f);
  if (font.underline != Underline::None) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (font.is_strikeout()) format_set_font_strikeout(f);
  // A custom number format wins over a built-in index; the index is read only when the custom text
  // is empty.
  if (!s.custom.empty()) format_set_num_format(f, s.custom.c_str());
  else if (s.number != 0) format_set_num_format_index(f, uint8_t(s.number));
  // A solid differential fill is its background colour in the file.
  const Fill& fill = s.fill;
  if (fill.pattern == FillPattern::Solid) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    // A solid fill may carry its colour in either member, so the foreground is tried first and the
    // background is the fallback. With both automatic, the pattern is set but no colour.
    Color c = !fill.foreground.is_automatic() ? fill.foreground : fill.background;
    if (!c.is_automatic()) format_set_bg_color(f, file_color(c));
  } else if (fill.pattern != FillPattern::None && !fill.foreground.is_automatic()) {
    // With another pattern only the foreground colour is carried over, as the background of the
    // format; the pattern itself is not set.
    format_set_bg_color(f, file_color(fill.foreground));
  }
  const Borders& b = s.borders;
  // Takes the library's setters as function pointers, so one body serves the four sides. A side
  // that is set is drawn as a thin line whatever its own line style, and keeps its colour unless
  // that is automatic.
  auto side = [&](BorderSide which, void (*set)(lxw_format*, uint8_t), void (*color)(lxw_format*, lxw_color_t)) {
    const BorderLine& l = b[which];
    if (!l.is_set()) return;
    set(f, LXW_BORDER_THIN);
    if (!l.color.is_automatic()) color(f, file_color(l.color));
  };
  side(BorderSide::Left, format_set_left, format_set_left_color);
  side(BorderSide::Right, format_set_right, format_set_right_color);
  side(BorderSide::Top, format_set_top, format_set_top_color);
  side(BorderSide::Bottom, format_set_bottom, format_set_bottom_color);
  return f;
}

std::string areas_text(const std::vector<Area>& areas) {
  std::string out;
  // The separator depends on what has been gathered so far, so there is no leading space. The
  // space-separated result is the form the sqref attribute and the library's multi_range need, and
  // it also names the cells in the dropped messages.
  for (const Area& a : areas) out += (out.empty() ? "" : " ") + area_name(a);
  return out;
}

std::string xml_attr(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // Line breaks and tabs become character references, because an XML reader turns raw ones
    // inside an attribute into spaces. Other control characters below 0x20 are left out, since XML
    // 1.0 does not allow them. The cast to unsigned matters where char is signed: without it the
    // bytes of a multi-byte UTF-8 character would be negative, fail the comparison and vanish.
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else if (ch == '"') out += "&quot;";
    else if (ch == '\n') out += "&#10;";
    else if (ch == '\r') out += "&#13;";
    else if (ch == '\t') out += "&#9;";
    else if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
  }
  return out;
}

// The <dataValidation> element of a validation, as the file format has it.
std::string validation_xml(const DataValidation& v) {
  // Both tables are indexed by the number of the enum value, so their order must follow
  // ValidationKind and RuleOperator. A new or moved enum value needs the same change here. The
  // empty entry stands for an operator without a name in the file.
  static const char* const kTypes[] = {"none", "whole", "decimal", "list", "date", "time", "textLength", "custom"};
  static const char* const kOperators[] = {"between",  "equal", "greaterThan", "greaterThanOrEqual", "lessThan",
                                           "lessThanOrEqual", "",    "notBetween",  "notEqual"};
  std::string x = "<dataValidation";
  if (v.type != ValidationKind::AnyValue) x += std::string(" type=\"") + kTypes[int(v.type)] + "\"";
  // The stop style is the format's default and is therefore not written; the same goes for the
  // "between" operator below.
  if (v.alert_style == AlertStyle::Warning) x += " errorStyle=\"warning\"";
  if (v.alert_style == AlertStyle::Information) x += " errorStyle=\"information\"";
  const char* op = kOperators[int(v.op)];
  // Lists and custom formulas are not compared through an operator, so theirs is left out even
  // when one is set.
  if (*op && v.op != RuleOperator::Between && v.type != ValidationKind::List && v.type != ValidationKind::Custom)
    x += std::string(" operator=\"") + op + "\"";
  if (v.ignore_blank) x += " allowBlank=\"1\"";
  // The attribute has the opposite sense of its name: in the file format, showDropDown="1" hides
  // the arrow in the cell. Hence the negation.
  if (!v.in_cell_dropdown) x += " showDropDown=\"1\"";
  if (v.show_input) x += " showInputMessage=\"1\"";
  if (v.show_error) x += " showErrorMessage=\"1\"";
  auto text = [&](const char* name, const std::string& value) {
    if (!value.empty()) x += std::string(" ") + name + "=\"" + xml_attr(value) + "\"";
  };
  text("errorTitle", v.error_title);
  text("error", v.error_message);
  text("promptTitle", v.input_title);
  text("prompt", v.input_message);
  // All areas go into this one element, while the library call in write_validation takes just the
  // first. That difference is one of the reasons for rewriting the block.
  x += " sqref=\"" + areas_text(v.areas) + "\">";
  const std::string f1 = without_equals(v.formula1), f2 = without_equals(v.formula2);
  if (!f1.empty()) x += "<formula1>" + xml_attr(f1) + "</formula1>";
  // A second formula the operator does not read is kept as the file held it.
  if (!f2.empty()) x += "<formula2>" + xml_attr(f2) + "</formula2>";
  return x + "</dataValidation>";
}

// Whether the validation holds a second formula the writer leaves out: it writes one only for the
// operators that read two.
bool unused_second_formula(const DataValidation& v) {
  // A "greater than" rule with a second formula gives true and makes write_sheet_rules rewrite the
  // block; a whole number rule with "between" and two formulas gives false, as the library writes
  // both.
  return !without_equals(v.formula2).empty() &&
         (!two_formulas(v.op) || v.type == ValidationKind::List || v.type == ValidationKind::Custom);
}

size_t utf8_length(const std::string& s) {
  size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), which gives code points: "é" is
  // the two bytes C3 A9 and counts as 1. The limits are in characters, so a byte count would
  // refuse accented text too early.
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// Why the format cannot hold the validation ("" when it can): its texts have limits, which the
// writer checks only after it has taken copies it then loses.
std::string validation_limit(const DataValidation& v) {
  const std::pair<const char*, const std::string*> titles[] = {{"input title", &v.input_title},
                                                               {"error title", &v.error_title}};
  // The first text over its limit decides the message. A title of 32 characters passes and one of
  // 33 is refused.
  for (const auto& [name, text] : titles)
    if (utf8_length(*text) > 32) return std::string("its ") + name + " is longer than 32 characters";
  const std::pair<const char*, const std::string*> texts[] = {{"input message", &v.input_message},
                                                              {"error message", &v.error_message},
                                                              {"first formula", &v.formula1},
                                                              {"second formula", &v.formula2}};
  for (const auto& [name, text] : texts)
    if (utf8_length(*text) > 255) return std::string("its ") + name + " is longer than 255 characters";
  return "";
}

// Whether the writer took the validation.
bool write_validation(lxw_worksheet* sh, const DataValidation& v, std::vector<std::string>& dropped) {
  // Checked before anything reaches the library. The caller must already have made sure that there
  // is at least one area, because the first one is read below without a check.
  const std::string limit = validation_limit(v);
  if (!limit.empty()) {
    dropped.push_back("the data validation of " + areas_text(v.areas) + " (" + limit + ")");
    return false;
  }
  // These copies have to live until the library call returns: the struct below holds bare pointers
  // into their buffers.
  std::string f1 = without_equals(v.formula1), f2 = without_equals(v.formula2);
  lxw_data_validation d{};
  switch (v.type) {
    case ValidationKind::AnyValue: d.validate = LXW_VALIDATION_TYPE_ANY; break;
    case ValidationKind::WholeNumber: d.validate = LXW_VALIDATION_TYPE_INTEGER_FORMULA; break;
    case ValidationKind::Decimal: d.validate = LXW_VALIDATION_TYPE_DECIMAL_FORMULA; break;
    // The writer loses the formula of a list it is given (a leak): a list goes in as a custom
    // formula, and the element is set in the part afterwards (write_sheet_rules).
    case ValidationKind::List: d.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA; break;
    case ValidationKind::Date: d.validate = LXW_VALIDATION_TYPE_DATE_FORMULA; break;
    case ValidationKind::Time: d.validate = LXW_VALIDATION_TYPE_TIME_FORMULA; break;
    case ValidationKind::TextLength: d.validate = LXW_VALIDATION_TYPE_LENGTH_FORMULA; break;
    case ValidationKind::Custom: d.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA; break;
  }
  const bool any = v.type == ValidationKind::AnyValue;
  // True for the kinds that compare a value through an operator: whole number, decimal, date, time
  // and text length.
  const bool ranged = !any && v.type != ValidationKind::List && v.type != ValidationKind::Custom;
  if (ranged) d.criteria = validation_criteria(v.op);
  if (!any) {
    if (f1.empty()) {
      dropped.push_back("a data validation of " + areas_text(v.areas) + " without a formula");
      return false;
    }
    if (ranged && two_formulas(v.op)) {
      d.minimum_formula = const_cast<char*>(f1.c_str());
      // Without a second formula the first serves as both bounds, so "between 5 and nothing" is
      // given to the library as 5 to 5.
      d.maximum_formula = const_cast<char*>(f2.empty() ? f1.c_str() : f2.c_str());
    } else {
      d.value_formula = const_cast<char*>(f1.c_str());
    }
  }
  // Off has to be said outright: zero in these members means the library's default, which is on.
  d.ignore_blank = v.ignore_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.show_input = v.show_input ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.show_error = v.show_error ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.dropdown = v.in_cell_dropdown ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.error_type = v.alert_style == AlertStyle::Warning       ? LXW_VALIDATION_ERROR_TYPE_WARNING
                 : v.alert_style == AlertStyle::Information ? LXW_VALIDATION_ERROR_TYPE_INFORMATION
                                                            : LXW_VALIDATION_ERROR_TYPE_STOP;
  // An empty text becomes a null pointer, which the library reads as "not given". The pointers
  // lead into the validation itself, which outlives the call.
  auto text = [](const std::string& s) { return s.empty() ? nullptr : const_cast<char*>(s.c_str()); };
  d.input_title = text(v.input_title);
  d.input_message = text(v.input_message);
  d.error_title = text(v.error_title);
  d.error_message = text(v.error_message);
  // The writer takes one area a call: the first one, the others are patched in.
  const Area& a = v.areas.front();
  lxw_error e = worksheet_data_validation_range(sh, lxw_row_t(a.first_row), lxw_col_t(a.first_column),
                                                lxw_row_t(a.last_row), lxw_col_t(a.last_column), &d);
  if (e == LXW_NO_ERROR) return true;
  dropped.push_back("the data validation of " + areas_text(v.areas) + " (" + lxw_strerror(e) + ")");
  return false;
}

// Whether the writer took the rule.
bool write_rule(lxw_workbook* book, lxw_worksheet* sh, const std::vector<Area>& areas, const ConditionalRule& r,
                std::vector<std::string>& dropped) {
  // As in write_validation, the struct points into these strings, so they must stay alive and
  // unchanged until the call at the end.
  std::string f1 = without_equals(r.formula1), f2 = without_equals(r.formula2);
  // What the writer refuses is left out before it takes copies it would then lose.
  const bool needs_formula = r.type == RuleKind::CellValue || r.type == RuleKind::Expression;
  const bool needs_text = r.type == RuleKind::ContainsText || r.type == RuleKind::NotContainsText ||
                          r.type == RuleKind::BeginsWith || r.type == RuleKind::EndsWith;
  // Blank, error, duplicate and similar kinds need neither a formula nor a text and pass straight
  // through.
  if ((needs_formula && f1.empty()) || (needs_text && r.text.empty())) {
    dropped.push_back("a conditional format of " + areas_text(areas) + (needs_text ? " without a text" : " without a formula"));
    return false;
  }
  lxw_conditional_format c{};
  // May be null for a plain style; the rule is then written without a format of its own.
  c.format = dxf_format(book, r.style);
  c.stop_if_true = r.stop_if_true;
  switch (r.type) {
    case RuleKind::CellValue:
      c.type = LXW_CONDITIONAL_TYPE_CELL;
      c.criteria = condition_criteria(r.op);
      if (two_formulas(r.op)) {
        c.min_value_string = const_cast<char*>(f1.c_str());
        // A missing upper bound repeats the lower one, as for validations.
        c.max_value_string = const_cast<char*>(f2.empty() ? f1.c_str() : f2.c_str());
      } else {
        c.value_string = const_cast<char*>(f1.c_str());
      }
      break;
    case RuleKind::Expression:
      c.type = LXW_CONDITIONAL_TYPE_FORMULA;
      c.value_string = const_cast<char*>(f1.c_str());
      break;
    // Colour scales and data bars are given by type alone, so the library's default colours and
    // limits apply.
    case RuleKind::ColorScale: c.type = LXW_CONDITIONAL_3_COLOR_SCALE; break;
    case RuleKind::DataBar: c.type = LXW_CONDITIONAL_DATA_BAR; break;
    case RuleKind::IconSet:
      c.type = LXW_CONDITIONAL_TYPE_ICON_SETS;
      c.icon_style = LXW_CONDITIONAL_ICONS_3_ARROWS_COLORED;
      break;
    case RuleKind::Top10:
      c.type = r.bottom ? LXW_CONDITIONAL_TYPE_BOTTOM : LXW_CONDITIONAL_TYPE_TOP;
      // A rank other than 10 is also noted by write_sheet_rules and set in the XML by
      // apply_rule_patch.
      c.value = r.rank;
      if (r.percent) c.criteria = LXW_CONDITIONAL_CRITERIA_TOP_OR_BOTTOM_PERCENT;
      break;
    case RuleKind::UniqueValues: c.type = LXW_CONDITIONAL_TYPE_UNIQUE; break;
    case RuleKind::DuplicateValues: c.type = LXW_CONDITIONAL_TYPE_DUPLICATE; break;
    case RuleKind::ContainsText:
    case RuleKind::NotContainsText:
    case RuleKind::BeginsWith:
    case RuleKind::EndsWith:
      c.type = LXW_CONDITIONAL_TYPE_TEXT;
      c.criteria = r.type == RuleKind::ContainsText      ? LXW_CONDITIONAL_CRITERIA_TEXT_CONTAINING
                   : r.type == RuleKind::NotContainsText ? LXW_CONDITIONAL_CRITERIA_TEXT_NOT_CONTAINING
                   : r.type == RuleKind::BeginsWith      ? LXW_CONDITIONAL_CRITERIA_TEXT_BEGINS_WITH
                                                         : LXW_CONDITIONAL_CRITERIA_TEXT_ENDS_WITH;
      c.value_string = const_cast<char*>(r.text.c_str());
      break;
    case RuleKind::ContainsBlanks: c.type = LXW_CONDITIONAL_TYPE_BLANKS; break;
    case RuleKind::NotContainsBlanks: c.type = LXW_CONDITIONAL_TYPE_NO_BLANKS; break;
    case RuleKind::ContainsErrors: c.type = LXW_CONDITIONAL_TYPE_ERRORS; break;
    case RuleKind::NotContainsErrors: c.type = LXW_CONDITIONAL_TYPE_NO_ERRORS; break;
    case RuleKind::TimePeriod: {
      // TimePeriodType's order: today, yesterday, tomorrow, last 7 days, this/last/next month,
      // this/last/next week (the years have no criterion in the writer).
      static const uint8_t kPeriods[] = {
          LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_TODAY,      LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_YESTERDAY,
          LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_TOMORROW,   LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_LAST_7_DAYS,
          LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_THIS_MONTH, LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_LAST_MONTH,
          LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_NEXT_MONTH, LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_THIS_WEEK,
          LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_LAST_WEEK,  LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_NEXT_WEEK};
      // The table has ten entries, so periods 0 to 9 are accepted; 10 and up, or a negative
      // number, would read outside it and are reported instead.
      if (r.time_period < 0 || r.time_period >= int32_t(std::size(kPeriods))) {
        dropped.push_back("a conditional format of " + areas_text(areas) + " over a time period the XLSX writer lacks");
        return false;
      }
      c.type = LXW_CONDITIONAL_TYPE_TIME_PERIOD;
      c.criteria = kPeriods[r.time_period];
      break;
    }
    case RuleKind::AboveAverage: {
      c.type = LXW_CONDITIONAL_TYPE_AVERAGE;
      // One to three standard deviations select a table entry: 2 with above false takes kBelow[1],
      // two deviations below. Any other number, 0 included, means a comparison with the plain
      // average, and only there does equal_average count.
      if (r.std_dev >= 1 && r.std_dev <= 3) {
        static const uint8_t kAbove[] = {LXW_CONDITIONAL_CRITERIA_AVERAGE_1_STD_DEV_ABOVE,
                                         LXW_CONDITIONAL_CRITERIA_AVERAGE_2_STD_DEV_ABOVE,
                                         LXW_CONDITIONAL_CRITERIA_AVERAGE_3_STD_DEV_ABOVE};
        static const uint8_t kBelow[] = {LXW_CONDITIONAL_CRITERIA_AVERAGE_1_STD_DEV_BELOW,
                                         LXW_CONDITIONAL_CRITERIA_AVERAGE_2_STD_DEV_BELOW,
                                         LXW_CONDITIONAL_CRITERIA_AVERAGE_3_STD_DEV_BELOW};
        c.criteria = (r.above ? kAbove : kBelow)[r.std_dev - 1];
      } else {
        c.criteria = r.above ? (r.equal_average ? LXW_CONDITIONAL_CRITERIA_AVERAGE_ABOVE_OR_EQUAL
                                                : LXW_CONDITIONAL_CRITERIA_AVERAGE_ABOVE)
                             : (r.equal_average ? LXW_CONDITIONAL_CRITERIA_AVERAGE_BELOW_OR_EQUAL
                                                : LXW_CONDITIONAL_CRITERIA_AVERAGE_BELOW);
      }
      break;
    }
  }
  const Area& first = areas.front();
  std::string range = areas_text(areas);
  // With several areas the library writes this text as the rule's range in place of the single
  // one. The first area is still passed, since the call needs valid coordinates.
  if (areas.size() > 1) c.multi_range = const_cast<char*>(range.c_str());
  lxw_error e = worksheet_conditional_format_range(sh, lxw_row_t(first.first_row), lxw_col_t(first.first_column),
                                                   lxw_row_t(first.last_row), lxw_col_t(first.last_column), &c);
  if (e == LXW_NO_ERROR) return true;
  dropped.push_back("a conditional format of " + range + " (" + lxw_strerror(e) + ")");
  return false;
}

}  // namespace

SheetRulePatch write_sheet_rules(lxw_workbook* book, lxw_worksheet* sh, const Worksheet& ws,
                                 std::vector<std::string>& dropped) {
  const SheetRules& rules = ws.rules();
  SheetRulePatch patch;
  std::string elements;
  size_t written = 0;
  bool rewrite = false;  // a validation the writer cannot say as it is
  for (const auto& v : rules.validations) {
    // The order of the tests matters: a null entry must not be dereferenced, and write_validation
    // reads the first area. A refused validation adds neither XML nor to the count.
    if (!v || v->areas.empty() || !write_validation(sh, *v, dropped)) continue;
    // The XML is gathered for every accepted validation, even one the library writes correctly,
    // because the patch replaces the whole block. With three accepted and one of them a list, the
    // patch holds all three and count="3".
    elements += validation_xml(*v);
    ++written;
    rewrite |= v->areas.size() > 1 || v->type == ValidationKind::List || unused_second_formula(*v);
  }
  if (rewrite)
    patch.validations = "<dataValidations count=\"" + std::to_string(written) + "\">" + elements + "</dataValidations>";
  // Has to run in step with the priorities the library gives to the rules it accepts, from 1
  // upwards across all formats of the sheet. It therefore moves on only after a successful write,
  // and relies on the sheet having had no conditional formats before this call.
  uint32_t priority = 0;
  for (const auto& cf : rules.conditional_formats) {
    if (!cf || cf->areas.empty()) continue;
    for (const auto& r : cf->rules) {
      if (!r || !write_rule(book, sh, cf->areas, *r, dropped)) continue;
      ++priority;
      // If a cell value rule is accepted first and a top 5 rule second, the entry is {2, 5}. A
      // rank of 10 needs no entry.
      if (r->type == RuleKind::Top10 && r->rank != 10) patch.ranks.push_back({priority, r->rank});
    }
  }
  return patch;
}

namespace {

// The start tag around `at` in `text` (from its '<' to its '>').
std::pair<size_t, size_t> tag_around(const std::string& text, size_t at) {
  // Searches backwards from the position for the opening bracket and forwards for the closing one.
  // Either may be npos, which the caller has to test.
  size_t open = text.rfind('<', at);
  size_t close = text.find('>', at);
  return {open, close};
}

}  // namespace

// Edits the text in place. An empty validation patch and an empty rank list leave it as it was.
void apply_rule_patch(std::string& tail, const SheetRulePatch& patch) {
  if (!patch.validations.empty()) {
    // The plural name keeps this from matching a single dataValidation element. If the start is
    // missing, the search for the end begins at npos, finds nothing as well, and the text stays
    // unchanged.
    size_t from = tail.find("<dataValidations");
    size_t to = tail.find("</dataValidations>", from);
    if (from != std::string::npos && to != std::string::npos)
      tail.replace(from, to + std::strlen("</dataValidations>") - from, patch.validations);
  }
  for (const auto& [priority, rank] : patch.ranks) {
    // The leading space and both quotes make the match exact, so priority 1 does not hit
    // priority="12".
    const std::string key = " priority=\"" + std::to_string(priority) + "\"";
    for (size_t at = tail.find(key); at != std::string::npos; at = tail.find(key, at + 1)) {
      auto [open, close] = tag_around(tail, at);
      if (open == std::string::npos || close == std::string::npos) break;
      // Another element may carry the same priority attribute; the search then goes on to the next
      // match. 7 is the length of the compared text.
      if (tail.compare(open, 7, "<cfRule") != 0) continue;
      size_t r = tail.find(" rank=\"", open);
      // A rank found beyond the closing bracket belongs to a later element and must not be
      // touched.
      if (r == std::string::npos || r > close) break;
      size_t end = tail.find('"', r + 7);
      // The 7 characters of the search text are skipped, so just the digits between the quotes are
      // exchanged: rank="10" becomes rank="5". The text may change length here, which does no harm
      // because the loop ends and the next priority is searched from the start.
      tail.replace(r + 7, end - (r + 7), std::to_string(rank));
      break;
    }
  }
}

}  // namespace engine::files
