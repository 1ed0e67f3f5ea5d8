// The comparisons and date groups of an auto-filter's columns as a sheet part holds them, for the
// reader and the writer alike.
#pragma once

#include <iterator>
#include <string>
#include <utility>

#include "engine/filter.h"

namespace engine::files::xlsx {

// The operators a customFilter names; Equal is the one of a customFilter without an operator.
inline constexpr std::pair<FilterOperator, const char*> kComparisonNames[] = {
  {FilterOperator::LessOrEqual, "lessThanOrEqual"},
  {FilterOperator::LessThan, "lessThan"},
  {FilterOperator::Equal, "equal"},
  {FilterOperator::GreaterThan, "greaterThan"},
  {FilterOperator::NotEqual, "notEqual"},
  {FilterOperator::GreaterOrEqual, "greaterThanOrEqual"},
};

// The parts of a dateGroupItem, in the order date_grouping_depth counts them.
inline constexpr const char* kDateGroupParts[] = {"year", "month", "day", "hour", "minute", "second"};
static_assert(std::size(kDateGroupParts) == size_t(kDateGroupingCount));
static_assert(std::size(kDateGroupingNames) == size_t(kDateGroupingCount));
// Each comparison operator (LessOrEqual .. GreaterOrEqual, the values below None) named once.
static_assert(std::size(kComparisonNames) == size_t(FilterOperator::None) &&
              [] {
                for (size_t i = 0; i < std::size(kComparisonNames); ++i)
                  if (kComparisonNames[i].first != FilterOperator(i)) return false;
                return true;
              }());

// A comparison as a customFilter holds it: its operator and its value. The text comparisons are
// Equal (NotEqual for NotContains) with wildcards: "abc*" begins with, "*abc" ends with, "*abc*"
// contains.
struct FileComparison {
  FilterOperator op;
  std::string value;
};

inline FileComparison file_comparison(const FilterCriterion& k) {
  switch (k.op) {
  case FilterOperator::BeginsWith: return {FilterOperator::Equal, k.value + "*"};
  case FilterOperator::EndsWith: return {FilterOperator::Equal, "*" + k.value};
  case FilterOperator::Contains: return {FilterOperator::Equal, "*" + k.value + "*"};
  case FilterOperator::NotContains: return {FilterOperator::NotEqual, "*" + k.value + "*"};
  default: return {k.op, k.value};
  }
}

// The comparison of a customFilter's operator (null: Equal; an unknown name reads as Equal) and
// value; a value with wildcards at its ends only and some text between is a text comparison.
inline FilterCriterion comparison_of_file(const std::string* name, std::string value) {
  FilterCriterion k;
  for (const auto& [op, n] : kComparisonNames)
    if (name && *name == n) k.op = op;
  if (k.op == FilterOperator::Equal || k.op == FilterOperator::NotEqual) {
    const bool starts = value.size() >= 2 && value.front() == '*', ends = value.size() >= 2 && value.back() == '*';
    std::string inner = value.substr(starts ? 1 : 0, value.size() - (starts ? 1 : 0) - (ends ? 1 : 0));
    if ((starts || ends) && !inner.empty() && inner.find_first_of("*?~") == std::string::npos &&
        (k.op == FilterOperator::Equal || (starts && ends))) {
      k.op = k.op == FilterOperator::NotEqual ? FilterOperator::NotContains
             : starts && ends                 ? FilterOperator::Contains
             : starts                         ? FilterOperator::EndsWith
                                              : FilterOperator::BeginsWith;
      value = std::move(inner);
    }
  }
  k.value = std::move(value);
  return k;
}

}  // namespace engine::files::xlsx
