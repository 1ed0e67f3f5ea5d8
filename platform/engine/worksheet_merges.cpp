// A sheet's merged areas.
#include <algorithm>

#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

// Keeps the sheet's merged areas as a list in which no two overlap: merging refuses or replaces
// the areas it meets, and unmerging drops those it touches. Cell values are not changed here.
void Worksheet::merge(const Area& area, bool replace) {
  check_area(area);
  check_attached();
  if (area.is_single_cell()) return;
  check_not_in_array(area, "merge");  // an array formula lies wholly in a merged area or wholly outside it
  // Built aside, so a throw midway leaves merges_ as it was.
  std::vector<Area> kept;
  for (const Area& m : merges_) {
    if (!m.intersects(area)) {
      kept.push_back(m);
      continue;
    }
    if (m == area) return;
    if (!replace) throw_invalid("Cannot merge " + area_name(area) + ": it overlaps the merged area " + area_name(m));
  }
  kept.push_back(area);
  merges_.swap(kept);
}

void Worksheet::unmerge(const Area& area) {
  check_area(area);
  check_attached();
  // Areas go whole: unmerging B2 alone removes a merged A1:C3.
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [&](const Area& m) { return m.intersects(area); }),
                merges_.end());
}

void Worksheet::clear_merges() {
  check_attached();
  merges_.clear();
}

bool Worksheet::merged_area_at(int32_t row, int32_t column, Area& out) const {
  check_cell(row, column);
  // The first hit is the only one, as merged areas are disjoint.
  for (const Area& m : merges_)
    if (m.contains(row, column)) {
      out = m;
      return true;
    }
  return false;
}

}  // namespace engine
