// The filters of an auto-filter's columns applied to the rows of its range.
#include "engine/filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/datetime.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// Whether a cell passes one comparison: numbers compare as numbers when both are, texts ignoring
// case (= and <> with wildcards); " " after <> is "not blank", as files keep it.
bool passes(const FilterCriterion& k, const CellValue& value, const std::string& shown) {
  namespace f = formula;
  // This test comes first because the general path below would take the single space as a text or
  // wildcard to match.
  if (k.op == FilterOperator::NotEqual && k.value == " ")
    return !value.is_empty();
  double number = 0;
  // Numbers are compared just when the cell holds a number and the criterion's text parses as one.
  // Otherwise the cell's shown text is compared, so a text cell "10" against "9" is ordered as
  // text.
  const bool numeric = value.is_numeric() && parse_number_text(k.value, DateSystem::D1900, number);
  // The order is -1, 0 or 1 for the numeric case: a cell of 5 against "3" gives 1 - 0 = 1, which
  // passes GreaterThan, GreaterOrEqual and NotEqual.
  const int order = numeric ? int(value.as_double() > number) - int(value.as_double() < number)
                            : f::compare_text(shown, k.value);
  switch (k.op) {
  case FilterOperator::LessOrEqual: return order <= 0;
  case FilterOperator::LessThan: return order < 0;
  case FilterOperator::Equal: return numeric ? order == 0 : f::wildcard_match(k.value, shown);
  case FilterOperator::GreaterThan: return order > 0;
  case FilterOperator::NotEqual: return numeric ? order != 0 : !f::wildcard_match(k.value, shown);
  case FilterOperator::GreaterOrEqual: return order >= 0;
  default: break;
  }
  // The remaining operators work on shown text even for numbers, so BeginsWith "1" accepts a cell
  // shown as "12". Both sides are folded alike to ignore case.
  const std::string text = f::fold_case(shown), part = f::fold_case(k.value);
  switch (k.op) {
  case FilterOperator::BeginsWith: return text.compare(0, part.size(), part) == 0;
  // The size test must come first: with a part longer than the text, the unsigned subtraction
  // would wrap to a huge position and compare would throw.
  case FilterOperator::EndsWith: return text.size() >= part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
  case FilterOperator::Contains: return text.find(part) != std::string::npos;
  case FilterOperator::NotContains: return text.find(part) == std::string::npos;
  default: break;
  }
  // Reached by None, which leaves nothing out.
  return true;
}

// Whether a date falls in a group: the same parts down to the grouping's.
bool in_group(const FilterDateGroup& d, const DateTimeParts& p) {
  const int32_t want[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
  const int32_t have[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
  // Compares just the leading parts that the grouping names. A Month group has depth 2, so year
  // and month must agree while day and time are ignored.
  return std::equal(want, want + date_grouping_depth(d.grouping), have);
}

// Tests one row against a column's own lists or comparisons; top-10 and dynamic filters go through
// ColumnTest instead. Comparisons, when there are any, take the place of the lists.
bool passes(const FilterColumn& c, Worksheet& sheet, int32_t row, int32_t column) {
  const CellValue value = sheet.value(row, column);
  const std::string shown = sheet.string_value(row, column);
  if (c.custom.empty()) {
    // A cell whose shown text is empty counts as blank too, such as a formula giving "". The
    // blanks flag alone decides it, before the lists are looked at.
    if (value.is_empty() || shown.empty())
      return c.blanks;
    DateTimeParts parts;
    // A date in none of the groups is not refused yet: its shown text may still be among the
    // listed values below.
    if (!c.dates.empty() && value.type() == CellType::DateTime &&
        parts_from_serial(value.as_double(), sheet.workbook().date_system(), parts) &&
        std::any_of(c.dates.begin(), c.dates.end(), [&](const FilterDateGroup& d) { return in_group(d, parts); }))
      return true;
    return std::any_of(c.values.begin(), c.values.end(),
                       [&](const std::string& v) { return formula::equal_text(v, shown); });
  }
  auto one = [&](const FilterCriterion& k) { return passes(k, value, shown); };
  // With a single comparison both branches give the same answer, so custom_and matters just for
  // two.
  return c.custom_and ? std::all_of(c.custom.begin(), c.custom.end(), one)
                      : std::any_of(c.custom.begin(), c.custom.end(), one);
}

// What a top-10 or dynamic filter lets through, decided once over the column's rows: numbers within
// [lo, hi] (dates by their serials), or dates of the months a month or quarter filter names.
struct ColumnTest {
  // Both bounds are inclusive. The infinite defaults leave the range open on a side that a filter
  // does not set.
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  bool dates_only = false;
  int32_t months = 0;  // a bit per month (1 << month), for M1..M12 and Q1..Q4
  bool passes(const CellValue& v, DateSystem system) const {
    // Text, blanks and other non-numbers fail whatever the bounds are. That is why column_test can
    // return an untouched test when the column holds no numbers.
    if (!v.is_numeric() || (dates_only && v.type() != CellType::DateTime))
      return false;
    if (months != 0) {
      DateTimeParts p;
      // The shift brings the date's month down to bit 0. The year plays no part, so a month filter
      // accepts that month of different years.
      return parts_from_serial(v.as_double(), system, p) && (months >> p.month & 1);
    }
    return v.as_double() >= lo && v.as_double() <= hi;
  }
};

// Reads the whole column once to turn a top-10 or dynamic filter into bounds or a month mask. The
// caller must have one of the two set, since c.dynamic is used as an index once top-10 is ruled
// out.
ColumnTest column_test(const FilterColumn& c, Worksheet& sheet, const Area& range) {
  ColumnTest test;
  std::vector<double> numbers;
  for (int32_t row = range.first_row + 1; row <= range.last_row; ++row) {
    const CellValue v = sheet.value(row, range.first_column + c.field);
    if (v.is_numeric())
      numbers.push_back(v.as_double());
  }
  if (c.top10_items > 0) {
    if (numbers.empty())
      return test;
    std::sort(numbers.begin(), numbers.end());
    // A percentage is rounded up: 10 percent of 25 numbers is 2.5, so 3 items. The count is then
    // held between 1 and the amount of numbers, which keeps the indexes below within the sorted
    // list.
    const size_t n = c.top10_percent ? size_t(std::ceil(double(numbers.size()) * c.top10_items / 100)) : size_t(c.top10_items);
    const size_t count = std::min(std::max<size_t>(n, 1), numbers.size());
    // The bound is a value and not a row count, so ties at the edge pass together. For 1, 2, 2, 3
    // and the top 2 items, lo is numbers[4 - 2] = 2 and three rows pass.
    if (c.top10_top)
      test.lo = numbers[numbers.size() - count];
    else
      test.hi = numbers[count - 1];
    return test;
  }
  const std::string name = kDynamicFilterNames[c.dynamic];
  if (name == "aboveAverage" || name == "belowAverage") {
    double sum = 0;
    for (double x : numbers)
      sum += x;
    // A cell equal to the average must fail, yet the bounds are inclusive. The bound is therefore
    // moved to the next representable double above or below the average.
    const double average = numbers.empty() ? 0 : sum / double(numbers.size());
    (name == "aboveAverage" ? test.lo : test.hi) = std::nextafter(average, name == "aboveAverage" ? HUGE_VAL : -HUGE_VAL);
    return test;
  }
  // From here on the filters concern dates, so plain numbers fail even when they equal a serial
  // within the period.
  test.dates_only = true;
  if (name[0] == 'M' || name[0] == 'Q') {
    const int first = std::atoi(name.c_str() + 1);
    // Bits are numbered by month from 1, leaving bit 0 unused. M3 gives 1 << 3, and Q2 gives 7 <<
    // 4, which sets bits 4, 5 and 6 for April to June.
    test.months = name[0] == 'M' ? 1 << first : 7 << (3 * first - 2);
    return test;
  }
  // A period around today, by the workbook's clock: [first day, last day] as serials.
  Workbook& wb = sheet.workbook();
  const DateSystem system = wb.date_system();
  const double today = std::floor(wb.calculate_formula("=TODAY()").as_double());
  DateTimeParts t;
  parts_from_serial(today, system, t);
  const auto serial = [&](int year, int month, int day) {
    DateTimeParts p;
    // Counting in months lets callers pass a month outside 1 to 12. Year 2024 with month 0 is
    // 24287 months, which splits into 2023 and 11 + 1 = December; month 13 becomes January 2025.
    const int64_t months = int64_t(year) * 12 + (month - 1);
    p.year = int(months / 12), p.month = int(months % 12) + 1, p.day = day;
    return serial_from_parts(p, system);
  };
  const auto days = [&](double first, double count) {
    test.lo = first;
    // The upper bound is the last double before the day after the period, so a date with a time on
    // the last day still passes and the following midnight does not.
    test.hi = std::nextafter(first + count, -HUGE_VAL);
  };
  // The first month of the current quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, by integer
  // division.
  const int quarter_month = (t.month - 1) / 3 * 3 + 1;
  const int64_t since_1970 = days_from_civil(t.year, t.month, t.day);
  // The remainder is the number of days since Sunday. Day 0 gives 4, as Thursday should; the extra
  // + 7 and % 7 keep it from going negative for days before 1970.
  const double week = today - double(((since_1970 + 4) % 7 + 7) % 7);  // this week's Sunday (1970-01-01 was a Thursday)
  // The length comes from the serials of two first days, so month lengths and leap years need no
  // table. The end month may run past 12, which serial carries into the next year.
  const auto period = [&](int year, int month, int months) { days(serial(year, month, 1), serial(year, month + months, 1) - serial(year, month, 1)); };
  // Weeks and days move by plain serial arithmetic, months and quarters through period's carry.
  // The year to date runs from January 1 through the whole of today, hence today + 1.
  if (name == "today")
    days(today, 1);
  else if (name == "yesterday")
    days(today - 1, 1);
  else if (name == "tomorrow")
    days(today + 1, 1);
  else if (name == "thisWeek")
    days(week, 7);
  else if (name == "lastWeek")
    days(week - 7, 7);
  else if (name == "nextWeek")
    days(week + 7, 7);
  else if (name == "thisMonth")
    period(t.year, t.month, 1);
  else if (name == "lastMonth")
    period(t.year, t.month - 1, 1);
  else if (name == "nextMonth")
    period(t.year, t.month + 1, 1);
  else if (name == "thisQuarter")
    period(t.year, quarter_month, 3);
  else if (name == "lastQuarter")
    period(t.year, quarter_month - 3, 3);
  else if (name == "nextQuarter")
    period(t.year, quarter_month + 3, 3);
  else if (name == "thisYear")
    period(t.year, 1, 12);
  else if (name == "lastYear")
    period(t.year - 1, 1, 12);
  else if (name == "nextYear")
    period(t.year + 1, 1, 12);
  else if (name == "yearToDate")
    days(serial(t.year, 1, 1), today + 1 - serial(t.year, 1, 1));
  return test;
}

}  // namespace

// Normalizing matters because FilterDateGroup's equality compares the parts that in_group ignores.
// A Month group made from 2024-05-17 10:30 becomes 2024-05-01 00:00:00, equal to one made from
// another day of that May.
FilterDateGroup date_group(DateGrouping grouping, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second) {
  const int32_t depth = date_grouping_depth(grouping);
  FilterDateGroup d;
  d.grouping = grouping;
  d.year = year;
  d.month = depth > 1 ? month : 1;
  d.day = depth > 2 ? day : 1;
  d.hour = depth > 3 ? hour : 0;
  d.minute = depth > 4 ? minute : 0;
  d.second = depth > 5 ? second : 0;
  return d;
}

std::vector<int32_t> apply_auto_filter(Worksheet& sheet, bool hide) {
  std::vector<int32_t> hidden;
  if (const std::optional<Area>& a = sheet.auto_filter()) {
    std::vector<std::pair<const FilterColumn*, ColumnTest>> tests;
    // Columns beyond the range's width, or holding just a button state, take no part. The tests
    // keep pointers to the sheet's filter columns, so that list must stay unchanged while the rows
    // are walked.
    for (const FilterColumn& c : sheet.filter_columns())
      if (c.field <= a->last_column - a->first_column && !c.empty())
        tests.emplace_back(&c, c.top10_items > 0 || c.dynamic >= 0 ? column_test(c, sheet, *a) : ColumnTest());
    const DateSystem system = sheet.workbook().date_system();
    for (int32_t row = a->first_row + 1; row <= a->last_row; ++row) {
      bool shown = true;
      for (const auto& [c, test] : tests) {
        const int32_t column = a->first_column + c->field;
        // A row must pass the filters of all tested columns. Once one has failed, the short
        // circuit spares reading the remaining cells.
        shown = shown && (c->top10_items > 0 || c->dynamic >= 0 ? test.passes(sheet.value(row, column), system)
                                                                : passes(*c, sheet, row, column));
      }
      // Written for passing rows as well, so rows hidden earlier come back. With no active filter
      // this shows the whole range below its first row.
      if (hide)
        sheet.set_rows_hidden(row, 1, !shown);
      if (!shown)
        hidden.push_back(row);
    }
  }
  return hidden;
}

void check_filter_field(const Worksheet& sheet, int32_t field) {
  const std::optional<Area>& range = sheet.auto_filter();
  if (!range) throw_invalid("The sheet has no auto-filter range to filter");
  if (field < 0 || field >= range->column_count())
    throw_out_of_range("The field " + std::to_string(field) + " is outside the auto-filter's " +
                       std::to_string(range->column_count()) + " columns");
}

void edit_filter_column(Worksheet& sheet, int32_t field, const std::function<void(FilterColumn&)>& change) {
  // A field outside the range is refused though the change leaves no filter (a removal).
  check_filter_field(sheet, field);
  // The edit is made on a copy, so an exception from change or from the final check leaves the
  // sheet's filters as they were.
  std::vector<FilterColumn> columns = sheet.filter_columns();
  auto it = std::find_if(columns.begin(), columns.end(), [&](const FilterColumn& c) { return c.field == field; });
  if (it == columns.end()) {
    columns.emplace_back();
    columns.back().field = field;
    // Adding an element may move the vector's storage, so the iterator is taken again.
    it = columns.end() - 1;
  }
  change(*it);
  // An entry without a filter is kept while its button is hidden, as it is then the record of that
  // state.
  if (it->empty() && !it->hidden_button) columns.erase(it);
  sheet.set_filter_columns(std::move(columns));
}

}  // namespace engine
