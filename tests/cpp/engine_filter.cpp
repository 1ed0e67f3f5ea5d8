// The filters of an auto-filter's columns applied to the rows of its range: comparisons, lists of
// values, blanks and date groups, top-10 and dynamic filters, and the rows hidden or left shown.
#include <gtest/gtest.h>

#include "engine/datetime.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// Gives the day number of a date in the 1900 system, 45366 for 2024-03-15, so cell and clock are
// set from readable dates.
double serial(int year, int month, int day) {
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day;
  return serial_from_parts(p, DateSystem::D1900);
}

// A1:A9 under an auto-filter: a header, then 5, 12, "apple", "Banana", a blank, 7.5, 2024-03-15 and
// "pineapple" (rows 1..8).
struct Sheet {
  Workbook wb;
  // Refers to a sheet that wb owns, so wb has to stay declared first: members are built in the
  // order of their declaration.
  Worksheet& ws = wb.sheet(0);
  Sheet() {
    const CellValue values[] = {CellValue::string("H"), CellValue::integer(5),
                                CellValue::integer(12), CellValue::string("apple"),
                                CellValue::string("Banana"), CellValue(),
                                CellValue::number(7.5), CellValue::date_time(serial(2024, 3, 15)),
                                CellValue::string("pineapple")};
    // The blank of row 5 is never written, so the blank cases meet a cell that nothing was put
    // into.
    for (int32_t row = 0; row < 9; ++row)
      if (!values[row].is_empty()) ws.set_value(row, 0, values[row]);
    ws.set_auto_filter(Area{0, 0, 8, 0});
    // A fixed clock keeps the relative dates stable: at 2024-03-20, "this month" takes in the date
    // of row 7 and "last year" is 2023.
    wb.set_clock([] { return serial(2024, 3, 20); });
  }
  // Puts c in place of the filters set before and returns the 0-based rows that fail it, in rising
  // order. With hide false they are only reported.
  std::vector<int32_t> hidden_by(const FilterColumn& c, bool hide = false) {
    ws.set_filter_columns({c});
    return apply_auto_filter(ws, hide);
  }
};

FilterColumn comparisons(std::vector<FilterCriterion> custom, bool all = false) {
  FilterColumn c;
  c.custom = std::move(custom);
  c.custom_and = all;
  return c;
}

}  // namespace

TEST(EngineFilter, ComparisonsListsAndBlanksLeaveOutTheRowsTheyDoNotPass) {
  using Op = FilterOperator;
  FilterColumn list;
  // Letter case does not count, and numbers are met by their text: "APPLE" keeps row 3 and "12"
  // the number in row 2.
  list.values = {"APPLE", "12"};
  FilterColumn blanks = list;
  blanks.blanks = true;
  FilterColumn dates;
  // The day 9 plays no part in a month group, so 2024-03-15 in row 7 still passes.
  dates.dates = {date_group(DateGrouping::Month, 2024, 3, 9, 0, 0, 0)};
  struct Row {
    const char* what;
    FilterColumn column;
    std::vector<int32_t> hidden;
  } rows[] = {
    {"greater than a number (texts compare as texts)", comparisons({{Op::GreaterThan, "6"}}), {1, 5}},
    {"between, joined by and", comparisons({{Op::GreaterOrEqual, "5"}, {Op::LessThan, "10"}}, true), {2, 3, 4, 5, 7, 8}},
    {"either, joined by or", comparisons({{Op::Equal, "5"}, {Op::Equal, "banana"}}), {2, 3, 5, 6, 7, 8}},
    {"equal with wildcards", comparisons({{Op::Equal, "*apple"}}), {1, 2, 4, 5, 6, 7}},
    {"not blank", comparisons({{Op::NotEqual, " "}}), {5}},
    {"begins with", comparisons({{Op::BeginsWith, "AP"}}), {1, 2, 4, 5, 6, 7, 8}},
    {"ends with", comparisons({{Op::EndsWith, "NA"}}), {1, 2, 3, 5, 6, 7, 8}},
    {"contains", comparisons({{Op::Contains, "pple"}}), {1, 2, 4, 5, 6, 7}},
    {"does not contain", comparisons({{Op::NotContains, "pple"}}), {3, 8}},
    {"a list of shown texts", list, {1, 4, 5, 6, 7, 8}},
    {"a list with blanks", blanks, {1, 4, 6, 7, 8}},
    {"a month of dates", dates, {1, 2, 3, 4, 5, 6, 8}},
  };
  for (Row& r : rows) {
    Sheet s;
    EXPECT_EQ(s.hidden_by(r.column), r.hidden) << r.what;
  }
}

TEST(EngineFilter, TopTenAndDynamicFiltersDecideOverTheColumn) {
  FilterColumn top;
  top.top10_items = 2;
  FilterColumn bottom_percent;
  // Half of the column's four numbers is two, so 5 and 7.5 pass, in rows 1 and 6.
  bottom_percent.top10_items = 50;
  bottom_percent.top10_top = false;
  bottom_percent.top10_percent = true;
  const auto dynamic = [](const char* name) {
    FilterColumn c;
    // c.dynamic holds an index into the table of names; a name not found there leaves it at its
    // default.
    for (int32_t i = 0; i < int32_t(std::size(kDynamicFilterNames)); ++i)
      if (std::string(kDynamicFilterNames[i]) == name) c.dynamic = i;
    return c;
  };
  // The numbers are 5, 12, 7.5 and the date's serial (45366): their average is above every other.
  struct Row {
    const char* what;
    FilterColumn column;
    // Rows 3, 4, 5 and 8, the texts and the blank, are in each list. The average is 45390.5 / 4 =
    // 11347.625, which only the date exceeds.
    std::vector<int32_t> hidden;
  } rows[] = {
    {"the two greatest", top, {1, 3, 4, 5, 6, 8}},
    {"the least half", bottom_percent, {2, 3, 4, 5, 7, 8}},
    {"above the average", dynamic("aboveAverage"), {1, 2, 3, 4, 5, 6, 8}},
    {"this month, by the workbook's clock", dynamic("thisMonth"), {1, 2, 3, 4, 5, 6, 8}},
    {"last year", dynamic("lastYear"), {1, 2, 3, 4, 5, 6, 7, 8}},
    {"the first quarter", dynamic("Q1"), {1, 2, 3, 4, 5, 6, 8}},
  };
  for (Row& r : rows) {
    Sheet s;
    EXPECT_EQ(s.hidden_by(r.column), r.hidden) << r.what;
  }
}

TEST(EngineFilter, RowsAreHiddenOnlyWhenAskedAndShownAgain) {
  Sheet s;
  const FilterColumn c = comparisons({{FilterOperator::GreaterThan, "6"}});
  // Here hide stays false, so row 1 fails the filter and is still visible.
  s.hidden_by(c);
  EXPECT_FALSE(s.ws.is_row_hidden(1));
  EXPECT_EQ(s.hidden_by(c, true), (std::vector<int32_t>{1, 5}));
  EXPECT_TRUE(s.ws.is_row_hidden(1));
  EXPECT_FALSE(s.ws.is_row_hidden(2));
  // Each row passes, the blank too, so applying this filter must also show row 1 again.
  EXPECT_TRUE(s.hidden_by(comparisons({{FilterOperator::NotEqual, "nothing"}}), true).empty());
  EXPECT_FALSE(s.ws.is_row_hidden(1));
  // Date groups keep the parts down to their grouping's only.
  const FilterDateGroup d = date_group(DateGrouping::Month, 2024, 3, 9, 10, 11, 12);
  EXPECT_EQ((std::tuple{d.year, d.month, d.day, d.hour, d.minute, d.second}), (std::tuple{2024, 3, 1, 0, 0, 0}));
  EXPECT_EQ(date_grouping_depth(DateGrouping::Year), 1);
  EXPECT_EQ(date_grouping_depth(DateGrouping::Second), 6);
}
