// What a file's reader (XLSX, CSV) puts into a sheet: values, formulas with their cached results,
// merged areas and hyperlinks as the file holds them.
#include <algorithm>
#include <map>
#include <tuple>

#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

void Worksheet::set_cached_value(int32_t row, int32_t column, const CellValue& v) {
  check_cell(row, column);
  check_attached();
  Cell* c = cells_.find({row, column});
  if (!c || !c->has_formula()) throw_invalid(cell_name(row, column) + " holds no formula");
  c->value = v;
  c->set_file_result(true);
  wb().cell_value_changed(id_, {row, column}, false);
}

void Worksheet::mark_calculated_always(int32_t row, int32_t column) {
  check_cell(row, column);
  if (Cell* c = cells_.find({row, column}); c && c->has_formula()) c->set_calculated_always(true);
}

void Worksheet::mark_shared(int32_t row, int32_t column) {
  check_cell(row, column);
  if (Cell* c = cells_.find({row, column}); c && c->kind() == FormulaKind::Normal) c->set_kind(FormulaKind::Shared);
}

void Worksheet::load_value(int32_t row, int32_t column, CellValue v, uint32_t style) {
  if (v.is_empty()) throw_argument("A loaded cell needs a value");
  check_cell(row, column);
  Workbook& w = wb();
  w.styles().get(style);
  const CellPos p{row, column};
  note_used(Area::cell(row, column));
  // One search finds the cell or makes it (v is moved from only then).
  bool made;
  Cell& c = cells_.emplace(p, made, std::move(v), style);
  if (made) {
    value_changed(row, column);
    return;
  }
  check_cell_not_in_array(c, row, column, "change");
  const bool had_formula = c.has_formula();
  c.value = std::move(v);
  c.clear_formula();
  c.set_style(style);
  if (had_formula)
    wb().formula_cell_changed(id_, p);
  else
    value_changed(row, column);
}

void Worksheet::load_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached) {
  check_cell(row, column);
  const CellPos p{row, column};
  load_parsed_formula(p, formula::parse_formula(text, Syntax::A1, wb().sheet_names(), {id_, p}), cached);
}

void Worksheet::load_unread_formula(int32_t row, int32_t column, std::string_view text, const CellValue* cached) {
  check_cell(row, column);
  load_parsed_formula({row, column}, formula::unread_formula(text), cached);
}

void Worksheet::load_parsed_formula(CellPos p, formula::Formula f, const CellValue* cached) {
  const int32_t row = p.row, column = p.column;
  Cell* found = cells_.find(p);
  if (found) check_cell_not_in_array(*found, row, column, "change");
  Cell& c = found ? *found : new_cell(p);
  put_formula(p, c, std::move(f), FormulaKind::Normal);
  note_used(Area::cell(row, column));
  if (cached) {
    c.value = *cached;
    c.set_file_result(true);
  }
  changed();
}

void Worksheet::load_unread_array_formula(const Area& area, std::string_view text) {
  put_array_formula(area, text, [&] { return formula::unread_formula(text); });
}

std::vector<std::pair<Area, Area>> Worksheet::load_merges(const std::vector<Area>& areas) {
  for (const Area& a : areas) check_area(a);
  check_attached();
  if (!merges_.empty()) throw_invalid("load_merges is for a sheet without merged areas");
  // A sweep down the rows. The areas kept that hold the current row are disjoint in their columns,
  // so an area overlaps one of them exactly when it overlaps the nearest starting at or left of its
  // last column.
  std::vector<size_t> order;
  for (size_t i = 0; i < areas.size(); ++i)
    if (!areas[i].is_single_cell()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return std::tie(areas[x].first_row, areas[x].first_column) < std::tie(areas[y].first_row, areas[y].first_column);
  });
  std::map<int32_t, size_t> open;        // first column -> the kept area
  std::multimap<int32_t, int32_t> ends;  // last row -> first column, of the open areas
  std::vector<bool> kept(areas.size(), false);
  std::vector<std::pair<Area, Area>> dropped;
  for (size_t i : order) {
    const Area& a = areas[i];
    while (!ends.empty() && ends.begin()->first < a.first_row) {
      open.erase(ends.begin()->second);
      ends.erase(ends.begin());
    }
    auto near = open.upper_bound(a.last_column);
    if (near != open.begin() && areas[std::prev(near)->second].last_column >= a.first_column) {
      dropped.emplace_back(a, areas[std::prev(near)->second]);
      continue;
    }
    kept[i] = true;
    open.emplace(a.first_column, i);
    ends.emplace(a.last_row, a.first_column);
  }
  for (size_t i = 0; i < areas.size(); ++i)
    if (kept[i]) merges_.push_back(areas[i]);
  return dropped;
}

size_t Worksheet::load_hyperlink(const Area& area, std::string address, std::string text, std::string tip) {
  check_area(area);
  check_attached();
  if (address.empty()) throw_argument("A hyperlink needs an address");
  for (size_t i = 0; i < links_.size(); ++i)
    if (links_[i].area == area) {
      links_[i] = {area, std::move(address), std::move(text), std::move(tip)};
      return i;
    }
  links_.push_back({area, std::move(address), std::move(text), std::move(tip)});
  return links_.size() - 1;
}

}  // namespace engine
