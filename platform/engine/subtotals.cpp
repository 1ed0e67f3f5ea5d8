// Subtotals of a list: its groups, their total rows, the grand total and the outline.
#include "engine/subtotals.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/duplicates.h"
#include "engine/errors.h"
#include "engine/formula/functions.h"

namespace engine {

namespace {

// The SUBTOTAL function number and the word of each summary function, by its value.
struct SummaryWords {
  int number;
  const char* word;
};
constexpr SummaryWords kSummaries[] = {
  {9, "Total"},
  {3, "Count"},
  {1, "Average"},
  {4, "Max"},
  {5, "Min"},
  {6, "Product"},
  {2, "Count"},
  {7, "StdDev"},
  {8, "StdDevp"},
  {10, "Var"},
  {11, "Varp"},
};

// Whether a row of the list holds a SUBTOTAL formula in one of its columns.
bool subtotal_row(const Worksheet& sheet, const Area& area, int32_t row) {
  bool found = false;
  sheet.for_each_cell(Area{row, area.first_column, row, area.last_column}, [&](int32_t r, int32_t c, const Cell& cell) {
    formula::Formula scratch;
    if (!found && cell.has_formula()) found = formula::calls_function(cell.formula_at({r, c}, scratch).root, "SUBTOTAL");
  });
  return found;
}

std::string column_span(int32_t column, int32_t first, int32_t last) {
  return cell_name(first, column) + ":" + cell_name(last, column);
}

}  // namespace

void make_subtotals(Worksheet& sheet, const SubtotalRequest& request) {
  Area area = request.area;
  check_cell(area.first_row, area.first_column);
  check_cell(area.last_row, area.last_column);
  const int32_t width = area.last_column - area.first_column + 1;
  if (area.last_row <= area.first_row)
    throw_argument("Subtotals need a list of a row of headings and at least one row below it, not " +
                   area_name(area));
  const auto check_column = [&](int32_t offset, const char* what) {
    if (offset < 0 || offset >= width)
      throw_out_of_range(std::string(what) + " " + std::to_string(offset) + " is not a column of " + area_name(area) +
                         " (0 to " + std::to_string(width - 1) + ")");
  };
  check_column(request.group_by, "The group column");
  if (request.totals.empty()) throw_argument("Subtotals need at least one column to total");
  for (int32_t t : request.totals) check_column(t, "The total column");
  const int function = int(request.function);
  if (function < 0 || function >= int(std::size(kSummaries)))
    throw_argument("Subtotals cannot total with the summary function " + std::to_string(function) +
                   ": SUBTOTAL has no distinct count, nor a function of that number");
  const SummaryWords words = kSummaries[function];

  std::vector<int32_t> old_totals;
  for (int32_t r = area.first_row + 1; r <= area.last_row; ++r)
    if (subtotal_row(sheet, area, r)) old_totals.push_back(r);
  if (!old_totals.empty() && !request.replace)
    throw_invalid("Subtotals within the subtotals the list " + area_name(area) +
                  " holds are not made; replace them instead");
  const int32_t group_column = area.first_column + request.group_by;

  // The groups of the rows that stay, as first and last rows once the old totals are gone, and
  // the rows between which a total row goes, as they are now (a total row goes before each).
  std::vector<std::pair<int32_t, int32_t>> groups;
  std::vector<int32_t> boundaries;
  {
    CellValue last_value;
    int32_t row = area.first_row + 1, removed = 0;
    for (int32_t r = area.first_row + 1; r <= area.last_row; ++r) {
      if (removed < int32_t(old_totals.size()) && old_totals[size_t(removed)] == r) {
        ++removed;
        continue;
      }
      const Cell* cell = sheet.find_cell(r, group_column);
      const CellValue value = cell ? cell->value : CellValue();
      if (groups.empty() || duplicate_key(value) != duplicate_key(last_value)) {
        groups.emplace_back(row, row);
        if (!request.summary_below) boundaries.push_back(r);
      } else {
        groups.back().second = row;
      }
      if (request.summary_below) {
        if (!boundaries.empty() && groups.size() == boundaries.size())
          boundaries.back() = r + 1;
        else
          boundaries.push_back(r + 1);
      }
      last_value = value;
      ++row;
    }
  }
  if (groups.empty()) throw_argument("The list " + area_name(area) + " holds no rows but its subtotals");
  Area used;
  const int32_t added = int32_t(groups.size()) + 1 - int32_t(old_totals.size());
  if (added > 0 && sheet.used_area(used) && used.last_row > area.last_row && used.last_row + added > kMaxRow)
    throw_out_of_range("Subtotals of " + area_name(area) + " would push the sheet's cells past its last row");
  if (area.last_row + added > kMaxRow)
    throw_out_of_range("Subtotals of " + area_name(area) + " would reach past the sheet's last row");

  // Rows go in between the list's rows and its old totals go: an array formula over several rows
  // cannot follow where one goes in between them, or a row of it goes.
  sheet.for_each_cell(Area{0, 0, std::min(area.last_row + 1, kMaxRow), kMaxColumn}, [&](int32_t, int32_t, const Cell& cell) {
    if (cell.kind() != FormulaKind::ArrayAnchor) return;
    const Area a = cell.array_area();
    const auto cut = [&](int32_t b) { return a.first_row < b && b <= a.last_row; };
    const auto gone = [&](int32_t d) { return a.first_row <= d && d <= a.last_row && a.first_row < a.last_row; };
    if (std::any_of(boundaries.begin(), boundaries.end(), cut) || std::any_of(old_totals.begin(), old_totals.end(), gone))
      throw_invalid("Subtotals of " + area_name(area) + " put rows inside the array formula in " + area_name(a));
  });

  // The old totals and the list's outline go.
  for (auto it = old_totals.rbegin(); it != old_totals.rend(); ++it) sheet.delete_rows(*it, 1);
  area.last_row -= int32_t(old_totals.size());
  sheet.ungroup_rows(area.first_row + 1, area.last_row, true);

  const auto total_row = [&](int32_t at, int32_t first, int32_t last, const std::string& label) {
    sheet.insert_rows(at, 1);
    sheet.set_value(at, group_column, CellValue::string(label));
    for (int32_t t : request.totals) {
      const int32_t column = area.first_column + t;
      if (column == group_column) continue;
      sheet.set_formula(at, column, "=SUBTOTAL(" + std::to_string(words.number) + "," + column_span(column, first, last) + ")");
    }
  };
  // From the last group up, so that the rows of those above stay where they are.
  for (size_t i = groups.size(); i-- > 0;) {
    const auto [first, last] = groups[i];
    const std::string label = sheet.string_value(first, group_column) + " " + words.word;
    if (request.summary_below)
      total_row(last + 1, first, last, label);
    else
      total_row(first, first + 1, last + 1, label);
  }
  // Each group now spans its rows and its total's: the list's rows end below the last one.
  const int32_t end = area.last_row + int32_t(groups.size());
  const std::string grand = std::string("Grand ") + words.word;
  if (request.summary_below)
    total_row(end + 1, area.first_row + 1, end, grand);
  else
    total_row(area.first_row + 1, area.first_row + 2, end + 1, grand);

  // The outline: the groups with their totals a level, each group's rows one more.
  const int32_t shift = request.summary_below ? 0 : 1;
  sheet.group_rows(area.first_row + 1 + shift, end + shift);
  int32_t at = area.first_row + 1 + shift;
  for (size_t i = 0; i < groups.size(); ++i) {
    const int32_t rows = groups[i].second - groups[i].first + 1;
    const int32_t first = request.summary_below ? at : at + 1;
    sheet.group_rows(first, first + rows - 1);
    at += rows + 1;
    if (request.page_breaks && i + 1 < groups.size()) sheet.page_breaks().add(true, PageBreaks::whole(true, at));
  }
  sheet.set_summary_row_below(request.summary_below);
}

}  // namespace engine
