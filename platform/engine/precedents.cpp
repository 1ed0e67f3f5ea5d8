/*
 * Turns the parsed formula of one cell into a list of the sheet areas it reads. References and
 * name nodes are collected from the tree in one pass, then references are resolved before names,
 * both through one local `add` that drops repeats. The workbook is only read: to check that sheet
 * ids still exist, to widen spans of sheets and to look names up.
 */
#include "engine/precedents.h"

#include "engine/formula/references.h"
#include "engine/workbook.h"

namespace engine {

std::vector<FormulaArea> formula_areas(const Workbook& wb, const Worksheet& sheet, int32_t row, int32_t column) {
  std::vector<FormulaArea> out;
  const Cell* cell = sheet.find_cell(row, column);
  if (cell == nullptr || !cell->has_formula()) return out;
  std::vector<const formula::Ref*> refs;
  std::vector<const formula::Node*> names;
  formula::Formula scratch;
  // `refs` and `names` point into the tree, which may be held in `scratch`, so `scratch` has to
  // outlive both loops.
  const formula::Formula& tree = cell->formula_at({row, column}, scratch);
  formula::collect_references(tree.root, refs, names);
  auto add = [&](int sheet_id, const Area& area, bool is_area) {
    // The flag is part of the comparison: A1 and A1:A1 in one formula stay two entries.
    for (const FormulaArea& seen : out)
      if (seen.sheet_id == sheet_id && seen.area == area && seen.is_area == is_area) return;
    out.push_back(FormulaArea{sheet_id, area, is_area});
  };
  for (const formula::Ref* ref : refs) {
    const bool linked = ref->sheet_id < -1 && wb.external_of_id(ref->sheet_id) != nullptr;
    if (ref->deleted || ref->sheet_deleted || (!linked && wb.sheet_by_id(ref->sheet_id) == nullptr)) continue;
    const bool is_area = ref->is_range || ref->whole_rows || ref->whole_columns || !ref->area.is_single_cell();
    if (ref->last_sheet_id < 0) {
      add(ref->sheet_id, ref->area, is_area);
      continue;
    }
    std::vector<int> span;  // a span of sheets: the area on each
    wb.sheet_names().span_sheets(ref->sheet_id, ref->last_sheet_id, span);
    for (int id : span) add(id, ref->area, is_area);
  }
  for (const formula::Node* node : names) {
    long index = -1;
    if (node->name_sheet_id >= 0) {
      if (const Worksheet* scope = wb.sheet_by_id(node->name_sheet_id)) index = wb.find_name(node->text, scope->index());
    } else if (node->name_sheet_id == -1) {  // -1: not a linked workbook's name
      // The cell's own sheet is asked first, so its name hides a workbook name of the same text.
      index = wb.find_name(node->text, sheet.index());
      if (index < 0) index = wb.find_name(node->text, -1);
    }
    std::vector<std::pair<int, Area>> areas;
    if (index < 0 || !wb.name_areas(size_t(index), areas)) continue;
    for (const auto& [sheet_index, area] : areas) {
      if (sheet_index < 0 || size_t(sheet_index) >= wb.sheet_count()) continue;
      add(wb.sheet(size_t(sheet_index)).id(), area, !area.is_single_cell());
    }
  }
  return out;
}

}  // namespace engine
