// The names a sheet part gives to the operators, types and time periods of data validations and
// conditional formats, each table by the engine's value, for the reader and the writer alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "engine/rules.h"

namespace engine::files::xlsx {

// By RuleOperator (Between .. NotEqual); None has no name.
inline constexpr std::string_view kRuleOperatorNames[] = {
  "between", "equal", "greaterThan", "greaterThanOrEqual", "lessThan", "lessThanOrEqual", "", "notBetween", "notEqual"};
// By ValidationKind.
inline constexpr std::string_view kValidationTypeNames[] = {"none", "whole", "decimal", "list",
                                                            "date", "time", "textLength", "custom"};
// By AlertStyle.
inline constexpr std::string_view kAlertStyleNames[] = {"information", "stop", "warning"};
// By RuleKind.
inline constexpr std::string_view kRuleKindNames[] = {
  "cellIs", "expression", "colorScale", "dataBar", "iconSet", "top10",
  "uniqueValues", "duplicateValues", "containsText", "notContainsText", "beginsWith", "endsWith",
  "containsBlanks", "notContainsBlanks", "containsErrors", "notContainsErrors", "timePeriod", "aboveAverage"};
// By TimePeriodType; its values past these have no name in a file.
inline constexpr std::string_view kTimePeriodNames[] = {"today", "yesterday", "tomorrow", "last7Days", "thisMonth",
                                                        "lastMonth", "nextMonth", "thisWeek", "lastWeek", "nextWeek",
                                                        "thisYear", "lastYear", "nextYear"};

// The operator a rule of a text kind (ContainsText .. EndsWith) is written with, by its kind.
inline constexpr std::string_view kTextRuleOperatorNames[] = {"containsText", "notContains", "beginsWith", "endsWith"};
static_assert(int(RuleKind::EndsWith) - int(RuleKind::ContainsText) + 1 == std::size(kTextRuleOperatorNames));
// The types of a colour scale's, data bar's or icon set's values (cfvo), and the icon sets, as the
// schema orders them.
inline constexpr std::string_view kScaleValueNames[] = {"num", "percent", "max", "min", "formula", "percentile"};
enum class ScaleValueKind : int32_t { Number,
                                      Percent,
                                      Max,
                                      Min,
                                      Formula,
                                      Percentile };
inline constexpr std::string_view kIconSetNames[] = {
  "3Arrows", "3ArrowsGray", "3Flags", "3TrafficLights1", "3TrafficLights2", "3Signs", "3Symbols", "3Symbols2", "4Arrows",
  "4ArrowsGray", "4RedToBlack", "4Rating", "4TrafficLights", "5Arrows", "5ArrowsGray", "5Rating", "5Quarters"};

// Each table names every value of its enumeration, up to its last.
static_assert(std::size(kRuleOperatorNames) == size_t(RuleOperator::NotEqual) + 1);
static_assert(std::size(kValidationTypeNames) == size_t(ValidationKind::Custom) + 1);
static_assert(std::size(kAlertStyleNames) == size_t(AlertStyle::Warning) + 1);
static_assert(std::size(kRuleKindNames) == size_t(RuleKind::AboveAverage) + 1);

// The value a name stands for in one of the tables; false for a name of none (and for "").
template <typename T, size_t N>
bool value_of_name(const std::string_view (&names)[N], std::string_view name, T& out) {
  for (size_t i = 0; i < N; ++i)
    if (!name.empty() && name == names[i]) {
      out = T(int32_t(i));
      return true;
    }
  return false;
}

}  // namespace engine::files::xlsx
