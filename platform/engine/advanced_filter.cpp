/*
 * Filters a list's rows by a criteria area in three stages. Criteria labels are first matched to
 * list columns, then the criteria rows become sets of conditions, and the list rows are tested
 * against those sets to collect the ones kept. The result is applied last, either by hiding and
 * showing rows or by writing a copy, so the argument checks and the reading of values come before
 * the first change.
 */
#include "engine/advanced_filter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/formula/functions.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine/workbook.h"

namespace engine {

namespace {

using formula::Scalar;

// A criteria cell's criterion as COUNTIF takes it; empty when it holds always.
bool criterion_of(const CellValue& v, Scalar& out) {
  std::string text;
  switch (v.type()) {
  case CellType::Empty: return false;
  case CellType::String:
    text = v.as_string();
    if (text.empty()) return false;
    // The added wildcard turns "ab" into "ab*", a prefix match, while ">5" goes on unchanged.
    // Bools, errors and numbers get no '*'.
    if (text[0] != '=' && text[0] != '<' && text[0] != '>') text += '*';
    break;
  case CellType::Bool: text = v.as_bool() ? "TRUE" : "FALSE"; break;
  case CellType::Error: text = error_text(v.as_error()); break;
  default: text = number_to_text(v.as_double());
  }
  out = Scalar::str(std::move(text));
  return true;
}

struct Condition {
  // A column index of the sheet, not an offset within the list area.
  int32_t column;  // of the list
  Scalar criterion;
};

}  // namespace

void advanced_filter(Worksheet& ws, const AdvancedFilter& f) {
  Worksheet& criteria = f.criteria_sheet ? *f.criteria_sheet : ws;
  const Area& a = f.list;
  const Area& k = f.criteria;
  if (a.row_count() < 2) throw_argument("The list area " + area_name(a) + " holds no row below its header");
  if (k.row_count() < 2) throw_argument("The criteria area " + area_name(k) + " holds no criteria below its labels");
  // The list's column of each criteria label.
  std::vector<int32_t> column_of;
  for (int32_t c = k.first_column; c <= k.last_column; ++c) {
    const std::string label = criteria.string_value(k.first_row, c);
    int32_t found = -1;
    // The search stops at the first match, so of two list columns with the same header the left
    // one is used.
    for (int32_t lc = a.first_column; lc <= a.last_column && found < 0; ++lc)
      if (formula::fold_case(ws.string_value(a.first_row, lc)) == formula::fold_case(label)) found = lc;
    // An empty label that matches no header keeps -1, and the cells below it are ignored. The
    // entry is still stored, since column_of is indexed by the offset from the first criteria
    // column.
    if (found < 0 && !label.empty()) throw_argument("The criteria label \"" + label + "\" names no column of the list");
    column_of.push_back(found);
  }
  std::vector<std::vector<Condition>> sets;
  for (int32_t r = k.first_row + 1; r <= k.last_row; ++r) {
    std::vector<Condition> set;
    for (int32_t c = k.first_column; c <= k.last_column; ++c) {
      Scalar criterion;
      const int32_t column = column_of[size_t(c - k.first_column)];
      if (column >= 0 && criterion_of(criteria.value(r, c), criterion))
        set.push_back({column, std::move(criterion)});
    }
    sets.push_back(std::move(set));
  }
  const DateSystem system = ws.workbook().date_system();
  // A criteria row that yields no condition, such as a blank one, lets the whole list through.
  const bool all_pass = std::any_of(sets.begin(), sets.end(), [](const auto& s) { return s.empty(); });
  std::vector<int32_t> kept;
  std::vector<std::vector<CellValue>> seen;
  for (int32_t r = a.first_row + 1; r <= a.last_row; ++r) {
    bool pass = all_pass;
    // Sets are alternatives and the conditions within one must all hold. Inside the lambda, k is
    // the condition and hides the criteria area of the same name.
    for (size_t i = 0; i < sets.size() && !pass; ++i)
      pass = std::all_of(sets[i].begin(), sets[i].end(), [&](const Condition& k) {
        return formula::meets_criterion(formula::to_scalar(ws.value(r, k.column)), k.criterion, system);
      });
    if (pass && f.unique_only) {
      std::vector<CellValue> record;
      for (int32_t c = a.first_column; c <= a.last_column; ++c) record.push_back(ws.value(r, c));
      // Records are compared over all the list's columns, and only with rows that passed, so the
      // first of several equal ones is kept. The search is linear, so its cost grows with the
      // square of the number of distinct records.
      if (std::find(seen.begin(), seen.end(), record) != seen.end())
        pass = false;
      else
        seen.push_back(std::move(record));
    }
    if (pass) kept.push_back(r);
  }
  if (f.copy_sheet == nullptr) {
    size_t next = 0;
    for (int32_t r = a.first_row + 1; r <= a.last_row; ++r) {
      // kept is in ascending order, so one index can follow the walk: with rows 2 and 4 kept out
      // of 1 to 4, rows 1 and 3 are hidden, while 2 and 4 are shown even if they were hidden
      // before.
      const bool shown = next < kept.size() && kept[next] == r;
      next += shown ? 1 : 0;
      ws.set_rows_hidden(r, 1, !shown);
    }
    return;
  }
  Worksheet& to = *f.copy_sheet;
  const int32_t top = f.copy_to.row, left = f.copy_to.column;
  // The header leads, so it is copied even when no row passes.
  std::vector<int32_t> rows{a.first_row};
  rows.insert(rows.end(), kept.begin(), kept.end());
  // The sums are made in 64 bits so that a far corner beyond the int32_t range is refused here
  // rather than wrapping in target below.
  check_cell(int64_t(top) + int64_t(rows.size()) - 1, int64_t(left) + a.column_count() - 1);
  const Area target{top, left, top + int32_t(rows.size()) - 1, left + a.column_count() - 1};
  // Everything is read before the first write, so a target that overlaps the list still receives
  // the original contents.
  std::vector<CellValue> values;
  std::vector<uint32_t> styles;
  for (int32_t r : rows)
    for (int32_t c = a.first_column; c <= a.last_column; ++c) {
      values.push_back(ws.value(r, c));
      styles.push_back(ws.style_id(r, c));
    }
  to.set_values(target, values);  // refuses an array formula it would cut before any change
  // Styles were gathered row by row like the walk over target, so i stays in step with the cells.
  // They follow set_values so that a refusal there leaves the styles unchanged too.
  size_t i = 0;
  for (int32_t r = target.first_row; r <= target.last_row; ++r)
    for (int32_t c = target.first_column; c <= target.last_column; ++c) to.set_style_id(r, c, styles[i++]);
}

}  // namespace engine
