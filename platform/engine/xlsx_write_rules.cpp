// A sheet's data validations and conditional formats, given to libxlsxwriter.
#include "engine/xlsx_write_rules.h"

#include <string>

namespace engine::files {

lxw_color_t file_color(const Color& c) {
  uint32_t v = c.to_argb() & 0xFFFFFF;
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
  return LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
}

bool two_formulas(RuleOperator op) { return op == RuleOperator::Between || op == RuleOperator::NotBetween; }

std::string without_equals(const std::string& f) { return !f.empty() && f[0] == '=' ? f.substr(1) : f; }

// The differential format of a rule: the parts of its style that differ from a plain style.
lxw_format* dxf_format(lxw_workbook* book, const Style& s) {
  const Style plain;
  if (s.font == plain.font && s.fill == plain.fill && s.custom.empty() && s.number == 0 &&
      !s.borders.any())
    return nullptr;
  lxw_format* f = workbook_add_format(book);
  const Font& font = s.font;
  if (!font.color.is_automatic()) format_set_font_color(f, file_color(font.color));
  if (font.bold) format_set_bold(f);
  if (font.italic) format_set_italic(f);
  if (font.underline != Underline::None) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (font.is_strikeout()) format_set_font_strikeout(f);
  if (!s.custom.empty()) format_set_num_format(f, s.custom.c_str());
  else if (s.number != 0) format_set_num_format_index(f, uint8_t(s.number));
  // A solid differential fill is its background colour in the file.
  const Fill& fill = s.fill;
  if (fill.pattern == FillPattern::Solid) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    Color c = !fill.foreground.is_automatic() ? fill.foreground : fill.background;
    if (!c.is_automatic()) format_set_bg_color(f, file_color(c));
  } else if (fill.pattern != FillPattern::None && !fill.foreground.is_automatic()) {
    format_set_bg_color(f, file_color(fill.foreground));
  }
  const Borders& b = s.borders;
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
  for (const Area& a : areas) out += (out.empty() ? "" : " ") + area_name(a);
  return out;
}

void write_validation(lxw_worksheet* sh, const DataValidation& v, std::vector<std::string>& dropped) {
  std::string f1 = without_equals(v.formula1), f2 = without_equals(v.formula2);
  lxw_data_validation d{};
  switch (v.type) {
    case ValidationKind::AnyValue: d.validate = LXW_VALIDATION_TYPE_ANY; break;
    case ValidationKind::WholeNumber: d.validate = LXW_VALIDATION_TYPE_INTEGER_FORMULA; break;
    case ValidationKind::Decimal: d.validate = LXW_VALIDATION_TYPE_DECIMAL_FORMULA; break;
    case ValidationKind::List: d.validate = LXW_VALIDATION_TYPE_LIST_FORMULA; break;
    case ValidationKind::Date: d.validate = LXW_VALIDATION_TYPE_DATE_FORMULA; break;
    case ValidationKind::Time: d.validate = LXW_VALIDATION_TYPE_TIME_FORMULA; break;
    case ValidationKind::TextLength: d.validate = LXW_VALIDATION_TYPE_LENGTH_FORMULA; break;
    case ValidationKind::Custom: d.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA; break;
  }
  const bool any = v.type == ValidationKind::AnyValue;
  const bool ranged = !any && v.type != ValidationKind::List && v.type != ValidationKind::Custom;
  if (ranged) d.criteria = validation_criteria(v.op);
  if (!any) {
    if (f1.empty()) {
      dropped.push_back("a data validation of " + areas_text(v.areas) + " without a formula");
      return;
    }
    if (ranged && two_formulas(v.op)) {
      d.minimum_formula = const_cast<char*>(f1.c_str());
      d.maximum_formula = const_cast<char*>(f2.empty() ? f1.c_str() : f2.c_str());
    } else {
      d.value_formula = const_cast<char*>(f1.c_str());
    }
  }
  d.ignore_blank = v.ignore_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.show_input = v.show_input ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.show_error = v.show_error ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.dropdown = v.in_cell_dropdown ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  d.error_type = v.alert_style == AlertStyle::Warning       ? LXW_VALIDATION_ERROR_TYPE_WARNING
                 : v.alert_style == AlertStyle::Information ? LXW_VALIDATION_ERROR_TYPE_INFORMATION
                                                            : LXW_VALIDATION_ERROR_TYPE_STOP;
  auto text = [](const std::string& s) { return s.empty() ? nullptr : const_cast<char*>(s.c_str()); };
  d.input_title = text(v.input_title);
  d.input_message = text(v.input_message);
  d.error_title = text(v.error_title);
  d.error_message = text(v.error_message);
  // The writer takes one area a call: each area of a validation gets the same settings.
  for (const Area& a : v.areas) {
    lxw_error e = worksheet_data_validation_range(sh, lxw_row_t(a.first_row), lxw_col_t(a.first_column),
                                                  lxw_row_t(a.last_row), lxw_col_t(a.last_column), &d);
    if (e != LXW_NO_ERROR)
      dropped.push_back("the data validation of " + area_name(a) + " (" + lxw_strerror(e) + ")");
  }
}

void write_rule(lxw_workbook* book, lxw_worksheet* sh, const std::vector<Area>& areas, const ConditionalRule& r,
                std::vector<std::string>& dropped) {
  std::string f1 = without_equals(r.formula1), f2 = without_equals(r.formula2);
  lxw_conditional_format c{};
  c.format = dxf_format(book, r.style);
  c.stop_if_true = r.stop_if_true;
  switch (r.type) {
    case RuleKind::CellValue:
      c.type = LXW_CONDITIONAL_TYPE_CELL;
      c.criteria = condition_criteria(r.op);
      if (two_formulas(r.op)) {
        c.min_value_string = const_cast<char*>(f1.c_str());
        c.max_value_string = const_cast<char*>(f2.empty() ? f1.c_str() : f2.c_str());
      } else {
        c.value_string = const_cast<char*>(f1.c_str());
      }
      break;
    case RuleKind::Expression:
      c.type = LXW_CONDITIONAL_TYPE_FORMULA;
      c.value_string = const_cast<char*>(f1.c_str());
      break;
    case RuleKind::ColorScale: c.type = LXW_CONDITIONAL_3_COLOR_SCALE; break;
    case RuleKind::DataBar: c.type = LXW_CONDITIONAL_DATA_BAR; break;
    case RuleKind::IconSet:
      c.type = LXW_CONDITIONAL_TYPE_ICON_SETS;
      c.icon_style = LXW_CONDITIONAL_ICONS_3_ARROWS_COLORED;
      break;
    case RuleKind::Top10:
      c.type = r.bottom ? LXW_CONDITIONAL_TYPE_BOTTOM : LXW_CONDITIONAL_TYPE_TOP;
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
      if (r.time_period < 0 || r.time_period >= int32_t(std::size(kPeriods))) {
        dropped.push_back("a conditional format of " + areas_text(areas) + " over a time period the XLSX writer lacks");
        return;
      }
      c.type = LXW_CONDITIONAL_TYPE_TIME_PERIOD;
      c.criteria = kPeriods[r.time_period];
      break;
    }
    case RuleKind::AboveAverage: {
      c.type = LXW_CONDITIONAL_TYPE_AVERAGE;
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
  if (areas.size() > 1) c.multi_range = const_cast<char*>(range.c_str());
  lxw_error e = worksheet_conditional_format_range(sh, lxw_row_t(first.first_row), lxw_col_t(first.first_column),
                                                   lxw_row_t(first.last_row), lxw_col_t(first.last_column), &c);
  if (e != LXW_NO_ERROR) dropped.push_back("a conditional format of " + range + " (" + lxw_strerror(e) + ")");
}

}  // namespace

void write_sheet_rules(lxw_workbook* book, lxw_worksheet* sh, const Worksheet& ws, std::vector<std::string>& dropped) {
  const SheetRules& rules = ws.rules();
  for (const auto& v : rules.validations)
    if (v && !v->areas.empty()) write_validation(sh, *v, dropped);
  for (const auto& cf : rules.conditional_formats) {
    if (!cf || cf->areas.empty()) continue;
    for (const auto& r : cf->rules)
      if (r) write_rule(book, sh, cf->areas, *r, dropped);
  }
}

}  // namespace engine::files
