// The filters of a worksheet's auto-filter range, by column, and how they apply to its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Worksheet;

// A comparison's operator (FilterOperatorType's values); None is no comparison's.
enum class FilterOperator : int32_t {
  LessOrEqual = 0,
  LessThan = 1,
  Equal = 2,
  GreaterThan = 3,
  NotEqual = 4,
  GreaterOrEqual = 5,
  None = 6,
  BeginsWith = 7,
  EndsWith = 8,
  Contains = 9,
  NotContains = 10,
};
// Whether a FilterOperatorType value is the operator of a comparison.
constexpr bool is_comparison_operator(int32_t op) { return op >= 0 && op <= 10 && op != int32_t(FilterOperator::None); }

// The part of a date down to which a date group names it (DateTimeGroupingType's values).
enum class DateGrouping : int32_t { Day = 0,
                                    Hour = 1,
                                    Minute = 2,
                                    Month = 3,
                                    Second = 4,
                                    Year = 5 };
constexpr int32_t kDateGroupingCount = 6;
static_assert(kDateGroupingCount == int32_t(DateGrouping::Year) + 1);
// The names files give the groupings, by value.
inline constexpr const char* kDateGroupingNames[] = {"day", "hour", "minute", "month", "second", "year"};
// How many of a date's parts (year, month, day, hour, minute, second, in that order) a grouping
// names: 1 for Year .. 6 for Second.
constexpr int32_t date_grouping_depth(DateGrouping g) {
  constexpr int32_t kDepth[] = {3, 4, 5, 2, 6, 1};
  return kDepth[int32_t(g)];
}

// The names files give the DynamicFilterType values (the enumeration's order is theirs).
inline constexpr const char* kDynamicFilterNames[] = {
  "aboveAverage", "belowAverage", "lastMonth", "lastQuarter", "lastWeek", "lastYear", "M1", "M10", "M11",
  "M12", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "nextMonth", "nextQuarter", "nextWeek", "nextYear",
  "null", "Q1", "Q2", "Q3", "Q4", "thisMonth", "thisQuarter", "thisWeek", "thisYear", "today", "tomorrow",
  "yearToDate", "yesterday"};
constexpr int32_t kDynamicFilterNone = 22;

// The filter of one column of an auto-filter's range, as files keep it: a list of the values shown
// (and blank cells or not), or one or two comparisons joined by and/or.
struct FilterCriterion {
  FilterOperator op = FilterOperator::Equal;
  std::string value;  // as a file writes it: "3", "abc"; " " after NotEqual is "not blank"
  bool operator==(const FilterCriterion& o) const { return op == o.op && value == o.value; }
};

// Dates of a column's list shown by their parts: the year, and down to the part the grouping names.
struct FilterDateGroup {
  DateGrouping grouping = DateGrouping::Year;
  int32_t year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const FilterDateGroup& o) const {
    return grouping == o.grouping && year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second;
  }
};

// The group of a date's parts: the parts below the grouping's take their first values, so that one
// group is one value.
FilterDateGroup date_group(DateGrouping grouping, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second);

struct FilterColumn {
  int32_t field = 0;  // the column within the range, from 0
  std::vector<std::string> values;
  bool blanks = false;
  std::vector<FilterCriterion> custom;  // one or two; the lists of values and dates are empty then
  bool custom_and = false;
  std::vector<FilterDateGroup> dates;  // shown beside the values
  bool hidden_button = false;          // its drop-down button hidden (Worksheet::auto_filter_buttons hides all)
  // A top-10 filter when top10_items > 0: the greatest (or least) items, a count or a percent; or a
  // dynamic filter (a DynamicFilterType value, -1 for none). Either stands alone.
  int32_t top10_items = 0;
  bool top10_top = true, top10_percent = false;
  int32_t dynamic = -1;
  // Whether it filters nothing (a file's column may hold only its button's state; one an edit leaves
  // so, with its button shown, goes).
  bool empty() const { return values.empty() && dates.empty() && !blanks && custom.empty() && top10_items == 0 && dynamic < 0; }
  bool operator==(const FilterColumn& o) const {
    return field == o.field && values == o.values && dates == o.dates && blanks == o.blanks && custom == o.custom &&
           custom_and == o.custom_and && top10_items == o.top10_items && top10_top == o.top10_top &&
           top10_percent == o.top10_percent && dynamic == o.dynamic && hidden_button == o.hidden_button;
  }
};

// Applies the column filters of a sheet's auto-filter to the rows of its range below the first:
// hides the rows a filter leaves out and shows the others (when `hide`); the rows left out, in order.
// A value passes a comparison as a number when both are numbers, else as text ignoring case (Equal
// and NotEqual with wildcards); a list by its shown text, blank cells with `blanks`, dates by their
// groups. Top-10 and dynamic filters are decided once over the column's values (periods by the
// workbook's clock).
std::vector<int32_t> apply_auto_filter(Worksheet& sheet, bool hide);

// Refuses a field outside the columns of the sheet's auto-filter range (or a sheet without one).
void check_filter_field(const Worksheet& sheet, int32_t field);

// Changes the filter of the column `field` of the sheet's auto-filter (made when the column has
// none) and sets the columns back, checked by Worksheet::set_filter_columns before anything
// changes; a column left with no filter and its button shown goes.
void edit_filter_column(Worksheet& sheet, int32_t field, const std::function<void(FilterColumn&)>& change);

}  // namespace engine
