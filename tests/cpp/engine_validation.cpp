// The verdicts of a sheet's data validations on its cells' values, with the rules' formulas moved to
// the cell checked, and the item of a list rule a value is.
#include <gtest/gtest.h>

#include "engine/datetime.h"
#include "engine/validation.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// The formulas are written as seen from A1, the first cell of the area, so a relative reference
// shifts with the cell checked. A rule with one bound leaves f2 empty. ignore_blank is not set
// here, and the row on ignored blanks relies on its default.
DataValidation rule(ValidationKind type, RuleOperator op, std::string f1, std::string f2 = "") {
  DataValidation v;
  v.type = type;
  v.op = op;
  v.formula1 = std::move(f1);
  v.formula2 = std::move(f2);
  v.areas = {Area{0, 0, 9, 0}};  // A1:A10
  return v;
}

}  // namespace

TEST(EngineValidation, ValuesPassOrFailTheRuleOverTheirCell) {
  using K = ValidationKind;
  using Op = RuleOperator;
  DataValidation strict = rule(K::Decimal, Op::GreaterThan, "2.5");
  // The same bound as the row where a blank passes, so only this flag decides between the two
  // verdicts.
  strict.ignore_blank = false;
  // Each row holds its own rule by value; the loop copies it into a fresh workbook.
  struct Row {
    const char* what;
    DataValidation v;
    CellValue value;
    bool passes;
  } rows[] = {
    {"a whole number within", rule(K::WholeNumber, Op::Between, "1", "10"), CellValue::integer(10), true},
    {"a whole number outside", rule(K::WholeNumber, Op::Between, "10", "1"), CellValue::integer(11), false},
    {"a fraction is no whole number", rule(K::WholeNumber, Op::Between, "1", "10"), CellValue::number(2.5), false},
    {"a text is no number", rule(K::Decimal, Op::GreaterThan, "2.5"), CellValue::string("3"), false},
    {"a decimal above", rule(K::Decimal, Op::GreaterThan, "2.5"), CellValue::number(2.6), true},
    {"not between", rule(K::Decimal, Op::NotBetween, "1", "2"), CellValue::number(1.5), false},
    {"a blank where blanks are ignored", rule(K::Decimal, Op::GreaterThan, "2.5"), CellValue(), true},
    {"a blank where they are not", strict, CellValue(), false},
    {"an inline list, ignoring case", rule(K::List, Op::Between, "\"a,B,c\""), CellValue::string("b"), true},
    {"none of the inline list", rule(K::List, Op::Between, "\"a,B,c\""), CellValue::string("d"), false},
    {"a list of cells", rule(K::List, Op::Between, "$C$1:$C$2"), CellValue::integer(7), true},
    {"a text's length", rule(K::TextLength, Op::LessOrEqual, "3"), CellValue::string("abcd"), false},
    {"a custom formula, moved to the cell", rule(K::Custom, Op::Between, "A1>B1"), CellValue::integer(3), true},
    {"a bound from a cell", rule(K::Decimal, Op::LessThan, "$C$2"), CellValue::number(8), false},
    {"any value", rule(K::AnyValue, Op::Between, ""), CellValue::string("x"), true},
  };
  for (const Row& r : rows) {
    // A new workbook for each row, so that no rule or value of an earlier row affects the verdict.
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 2, CellValue::string("x"));  // C1:C2 "x", 7
    ws.set_value(1, 2, CellValue::integer(7));
    // The custom rule "A1>B1" checked at A4 becomes "A4>B4", which is 3 > 2 and passes. Left
    // unmoved it would compare the empty A1 and B1 and fail. The absolute $C$2 does not move: its
    // 7 is the bound that 8 is not below.
    ws.set_value(3, 1, CellValue::integer(2));  // B4 2, under A4's custom rule
    ws.rules().validations.push_back(std::make_shared<DataValidation>(r.v));
    // For the blank rows A4 is never written, so the check meets a cell that was not set.
    if (!r.value.is_empty()) ws.set_value(3, 0, r.value);
    EXPECT_EQ(validation_passes(ws, 3, 0), r.passes) << r.what;
    EXPECT_TRUE(validation_passes(ws, 3, 1)) << r.what;  // no rule over B4
  }
}

TEST(EngineValidation, ListValuesAndFormulasAtACell) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // Handed straight to the function and not added to the sheet's rules.
  const DataValidation v = rule(ValidationKind::List, RuleOperator::Between, "\"Apple,pear\"");
  // Both cells hold the same text, so only the rule's areas can make their results differ. The
  // answer is the item as the list spells it, "Apple", not as the cell does.
  ws.set_value(1, 0, CellValue::string("APPLE"));
  ws.set_value(1, 1, CellValue::string("APPLE"));
  EXPECT_EQ(validation_list_value(ws, v, 1, 0), CellValue::string("Apple"));
  EXPECT_EQ(validation_list_value(ws, v, 1, 1), std::nullopt);  // outside the rule's areas
  EXPECT_EQ(validation_list_value(ws, v, 2, 0), std::nullopt);  // a blank is no item

  // The anchor is the top left of the first area listed, even though the second one begins higher
  // and further left. With no areas it is A1.
  EXPECT_EQ(rule_anchor({Area{4, 2, 8, 3}, Area{0, 0, 0, 0}}), (CellPos{4, 2}));
  EXPECT_EQ(rule_anchor({}), (CellPos{0, 0}));
  // From A1 to B3 is two rows down and one column right, so A1 becomes B3 while $B$1 stays.
  EXPECT_EQ(rule_formula_at(ws, "A1>$B$1", {0, 0}, {2, 1}, false), "B3>$B$1");
  // The same move in R1C1 form: the relative reference now names the cell itself, hence a bare RC,
  // and $B$1 is R1C2.
  EXPECT_EQ(rule_formula_at(ws, "A1>$B$1", {0, 0}, {2, 1}, true), "RC>R1C2");
  // A text that does not parse as a formula comes back unchanged.
  EXPECT_EQ(rule_formula_at(ws, "not a (formula", {0, 0}, {2, 1}, false), "not a (formula");
}

// The formula of each time period holds for the days of its period, across the ends of months,
// years and weeks (weeks start on Sunday: 3 January 2024 is a Wednesday).
TEST(EngineValidation, TimePeriodsHoldForTheirDaysAcrossYearEnds) {
  const auto serial = [](int year, int month, int day) {
    DateTimeParts p;
    p.year = year, p.month = month, p.day = day;
    return serial_from_parts(p, DateSystem::D1900);
  };
  // The enumerators are stored in time_period as their numbers, from Today as 0 to NextWeek as 9,
  // so their order is part of the test.
  enum Period { Today,
                Yesterday,
                Tomorrow,
                Last7Days,
                ThisMonth,
                LastMonth,
                NextMonth,
                ThisWeek,
                LastWeek,
                NextWeek };
  struct Date {
    int year, month, day;
  };
  // Several rows share a month number but not its year: seen from January 2024, December 2023 is
  // last month and December 2024 is not. 31 March has no counterpart in February, yet 29 February
  // still counts as last month. Last7Days includes today, so from 3 January it reaches back to 28
  // December and no further.
  const struct Row {
    Period period;
    Date today, date;
    bool holds;
  } rows[] = {
    {LastMonth, {2024, 1, 15}, {2023, 12, 10}, true},
    {LastMonth, {2024, 1, 15}, {2024, 12, 10}, false},
    {LastMonth, {2024, 1, 15}, {2023, 11, 30}, false},
    {LastMonth, {2024, 1, 15}, {2024, 1, 1}, false},
    {LastMonth, {2024, 3, 31}, {2024, 2, 29}, true},
    {LastMonth, {2024, 3, 31}, {2023, 2, 10}, false},
    {NextMonth, {2023, 12, 15}, {2024, 1, 10}, true},
    {NextMonth, {2023, 12, 15}, {2023, 1, 10}, false},
    {NextMonth, {2023, 12, 15}, {2024, 2, 1}, false},
    {ThisMonth, {2024, 1, 15}, {2024, 1, 31}, true},
    {ThisMonth, {2024, 1, 15}, {2023, 1, 15}, false},
    {Today, {2024, 1, 1}, {2024, 1, 1}, true},
    {Yesterday, {2024, 1, 1}, {2023, 12, 31}, true},
    {Tomorrow, {2023, 12, 31}, {2024, 1, 1}, true},
    {Yesterday, {2024, 1, 1}, {2024, 1, 1}, false},
    {Last7Days, {2024, 1, 3}, {2023, 12, 28}, true},
    {Last7Days, {2024, 1, 3}, {2023, 12, 27}, false},
    {Last7Days, {2024, 1, 3}, {2024, 1, 4}, false},
    {ThisWeek, {2024, 1, 3}, {2023, 12, 31}, true},
    {ThisWeek, {2024, 1, 3}, {2024, 1, 6}, true},
    {ThisWeek, {2024, 1, 3}, {2024, 1, 7}, false},
    {LastWeek, {2024, 1, 3}, {2023, 12, 24}, true},
    {LastWeek, {2024, 1, 3}, {2023, 12, 30}, true},
    {LastWeek, {2024, 1, 3}, {2023, 12, 31}, false},
    {NextWeek, {2024, 1, 3}, {2024, 1, 7}, true},
    {NextWeek, {2024, 1, 3}, {2024, 1, 13}, true},
    {NextWeek, {2024, 1, 3}, {2024, 1, 14}, false},
  };
  for (const Row& r : rows) {
    Workbook wb;
    const double today = serial(r.today.year, r.today.month, r.today.day);
    // The clock stands at 18:00 and the cell's value at noon, so Today holds only if both are cut
    // to their whole day.
    wb.set_clock([today] { return today + 0.75; });
    // A time of the day is of the day.
    wb.sheet(0).set_value(0, 0, CellValue::number(serial(r.date.year, r.date.month, r.date.day) + 0.5));
    ConditionalRule rule;
    rule.type = RuleKind::TimePeriod;
    rule.time_period = r.period;
    // The formula is built for a value in A1 and has no leading "=", which is added before it is
    // calculated.
    const std::string formula = kind_rule_formula(rule, "A1");
    const std::string what = formula + " on " + std::to_string(r.today.year) + "-" + std::to_string(r.today.month) + "-" +
                             std::to_string(r.today.day) + " for " + std::to_string(r.date.year) + "-" +
                             std::to_string(r.date.month) + "-" + std::to_string(r.date.day);
    // Calculated from A2, the cell below the date, so that the formula does not sit in the cell it
    // reads.
    EXPECT_EQ(wb.calculate_formula("=" + formula, 0, {1, 0}), CellValue::boolean(r.holds)) << what;
  }
}
