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
inline constexpr const char* kRuleOperatorNames[] = {
  "between", "equal", "greaterThan", "greaterThanOrEqual", "lessThan", "lessThanOrEqual", "", "notBetween", "notEqual"};
// By ValidationKind.
inline constexpr const char* kValidationTypeNames[] = {"none", "whole", "decimal", "list",
                                                       "date", "time", "textLength", "custom"};
// By AlertStyle.
inline constexpr const char* kAlertStyleNames[] = {"information", "stop", "warning"};
// By RuleKind.
inline constexpr const char* kRuleKindNames[] = {
  "cellIs", "expression", "colorScale", "dataBar", "iconSet", "top10",
  "uniqueValues", "duplicateValues", "containsText", "notContainsText", "beginsWith", "endsWith",
  "containsBlanks", "notContainsBlanks", "containsErrors", "notContainsErrors", "timePeriod", "aboveAverage"};
// By TimePeriodType; its values past these have no name in a file.
inline constexpr const char* kTimePeriodNames[] = {"today", "yesterday", "tomorrow", "last7Days", "thisMonth",
                                                   "lastMonth", "nextMonth", "thisWeek", "lastWeek", "nextWeek",
                                                   "thisYear", "lastYear", "nextYear"};

// Each table names every value of its enumeration, up to its last.
static_assert(std::size(kRuleOperatorNames) == size_t(RuleOperator::NotEqual) + 1);
static_assert(std::size(kValidationTypeNames) == size_t(ValidationKind::Custom) + 1);
static_assert(std::size(kAlertStyleNames) == size_t(AlertStyle::Warning) + 1);
static_assert(std::size(kRuleKindNames) == size_t(RuleKind::AboveAverage) + 1);

// The value a name stands for in one of the tables; false for a name of none (and for "").
template <typename T, size_t N>
bool value_of_name(const char* const (&names)[N], std::string_view name, T& out) {
  for (size_t i = 0; i < N; ++i)
    if (!name.empty() && name == names[i]) {
      out = T(int32_t(i));
      return true;
    }
  return false;
}

}  // namespace engine::files::xlsx
