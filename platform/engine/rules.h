// The data validations and conditional formats of a sheet, as a file holds them and as they are
// set: kept for saving, not applied to the cells. Elements are shared so that the objects of the
// interop layer that stand for them stay the same while the lists change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/address.h"
#include "engine/style.h"

namespace engine {

// The values are those of the bound enumerations (ValidationType, ValidationAlertType,
// OperatorType, FormatConditionType, TimePeriodType), so they cross as plain ints.
enum class ValidationKind : int32_t { AnyValue,
                                      WholeNumber,
                                      Decimal,
                                      List,
                                      Date,
                                      Time,
                                      TextLength,
                                      Custom };
enum class AlertStyle : int32_t { Information,
                                  Stop,
                                  Warning };
enum class RuleOperator : int32_t {
  Between,
  Equal,
  GreaterThan,
  GreaterOrEqual,
  LessThan,
  LessOrEqual,
  None,
  NotBetween,
  NotEqual
};
enum class RuleKind : int32_t {
  CellValue,
  Expression,
  ColorScale,
  DataBar,
  IconSet,
  Top10,
  UniqueValues,
  DuplicateValues,
  ContainsText,
  NotContainsText,
  BeginsWith,
  EndsWith,
  ContainsBlanks,
  NotContainsBlanks,
  ContainsErrors,
  NotContainsErrors,
  TimePeriod,
  AboveAverage
};

struct DataValidation {
  ValidationKind type = ValidationKind::AnyValue;
  RuleOperator op = RuleOperator::Between;
  AlertStyle alert_style = AlertStyle::Stop;
  std::string formula1, formula2;  // without "="; a list's items as one quoted text ("\"a,b\"")
  std::string input_title, input_message, error_title, error_message;
  bool ignore_blank = true, in_cell_dropdown = true, show_input = true, show_error = true;
  std::vector<Area> areas;
};

struct ConditionalRule {
  RuleKind type = RuleKind::CellValue;
  RuleOperator op = RuleOperator::Between;
  std::string formula1, formula2;  // without "="
  std::string text;                // of the text kinds
  int32_t time_period = 0;         // TimePeriodType
  int32_t priority = 1;
  bool stop_if_true = false;
  // The differential format: the parts of the style that differ from the default style.
  Style style;
  // Top10: the rank, as a percent, the lowest; AboveAverage: above, equal counts, standard deviations.
  int32_t rank = 10;
  bool percent = false, bottom = false;
  bool above = true, equal_average = false;
  int32_t std_dev = 0;

  // A time-period rule's formulas are a file's for its period (none: the engine's own), so they go
  // when the period changes.
  void set_time_period(int32_t period) {
    if (type == RuleKind::TimePeriod && period != time_period) formula1.clear(), formula2.clear();
    time_period = period;
  }
};

struct ConditionalFormat {
  std::vector<Area> areas;
  std::vector<std::shared_ptr<ConditionalRule>> rules;
};

struct SheetRules {
  std::vector<std::shared_ptr<DataValidation>> validations;
  std::vector<std::shared_ptr<ConditionalFormat>> conditional_formats;

  // A copy that shares no element with this one.
  SheetRules copy() const {
    SheetRules out;
    for (const auto& v : validations) out.validations.push_back(std::make_shared<DataValidation>(*v));
    for (const auto& cf : conditional_formats) {
      auto c = std::make_shared<ConditionalFormat>();
      c->areas = cf->areas;
      for (const auto& r : cf->rules) c->rules.push_back(std::make_shared<ConditionalRule>(*r));
      out.conditional_formats.push_back(std::move(c));
    }
    return out;
  }
};

}  // namespace engine
