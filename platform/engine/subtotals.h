// Subtotals over a list of a sheet, as a spreadsheet's data command makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/workbook.h"

namespace engine {

// The summary functions, with the values of the bound ConsolidationFunction.
enum class SummaryFunction : int32_t {
  Sum,
  Count,
  Average,
  Max,
  Min,
  Product,
  CountNums,
  StdDev,
  StdDevp,
  Var,
  Varp,
  DistinctCount
};

struct SubtotalRequest {
  Area area;         // the list: a row of headings, then its rows
  int32_t group_by;  // the column whose changes start a group, counted from the area's first
  SummaryFunction function = SummaryFunction::Sum;
  std::vector<int32_t> totals;  // the columns totalled, counted the same way
  bool replace = true;          // the subtotals the list holds go first
  bool page_breaks = false;     // a page break between groups
  bool summary_below = true;    // the total rows below their groups (else above)
};

// Groups the list's rows by the changes of the group column's values (as duplicate_key compares
// them: texts ignoring case) and
// inserts a row for each group, below it or above, whose group cell says the group's value and the
// function ("East Total") and whose totalled cells hold SUBTOTAL of the function over the group's
// cells, then a grand total row ("Grand Total") over the whole list, whose SUBTOTAL leaves the
// groups' totals out. The list's rows are outlined: a level for the groups with their totals, one
// more for each group's rows. Rows holding SUBTOTAL in the list are the subtotals it holds: with
// `replace` they go first (and the list's outline); without, new subtotals within them are refused.
// Everything that can refuse is checked before the first change.
void make_subtotals(Worksheet& sheet, const SubtotalRequest& request);

}  // namespace engine
