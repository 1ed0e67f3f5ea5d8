// A sheet's manual page breaks (page_breaks.h).
#include "engine/page_breaks.h"

#include <algorithm>
#include <string>

#include "engine/errors.h"

namespace engine {

// Keeps each list of breaks sorted by index with no index twice, which is what lets add find its
// place by binary search. add checks the index and the span before it touches the list, so a
// refused break changes nothing. follow treats the two lists differently: breaks on the shifted
// axis move their index, while those on the other axis have their span adjusted.
size_t PageBreaks::add(bool horizontal, const PageBreak& b) {
  const char* line = horizontal ? "row" : "column";
  const int32_t max = horizontal ? kMaxRow : kMaxColumn, other = horizontal ? kMaxColumn : kMaxRow;
  if (b.index < 1 || b.index > max)
    throw_out_of_range(std::string("A page break starts a page at ") + line + " 1 to " + std::to_string(max) +
                       " (from 0), not " + std::to_string(b.index));
  if (b.start < 0 || b.end > other || b.start > b.end)
    throw_out_of_range("A page break spans " + std::string(horizontal ? "columns" : "rows") + " 0 to " +
                       std::to_string(other) + " in order, not " + std::to_string(b.start) + " to " +
                       std::to_string(b.end));
  std::vector<PageBreak>& list = of(horizontal);
  auto at = std::lower_bound(list.begin(), list.end(), b.index,
                             [](const PageBreak& x, int32_t index) { return x.index < index; });
  if (at != list.end() && at->index == b.index) {
    *at = b;
  } else {
    // The limit counts only new indexes, so a break can still be replaced in a full list.
    if (list.size() >= kMaxPageBreaks)
      throw_invalid("A sheet holds at most " + std::to_string(kMaxPageBreaks) + " " +
                    (horizontal ? "horizontal" : "vertical") + " page breaks");
    at = list.insert(at, b);
  }
  return size_t(at - list.begin());
}

void PageBreaks::follow(const SheetShift& shift) {
  // Along the axis a break starts a page at its line; across it, it spans lines.
  shift.follow(of(shift.rows()), [](PageBreak& b) -> int32_t& { return b.index; });
  std::vector<PageBreak>& across = of(!shift.rows());
  std::vector<PageBreak> kept;
  // Each break is copied so that interval can rewrite its start and end; one it returns false for
  // is left out of the new list.
  for (PageBreak b : across) {
    if (!shift.interval(b.start, b.end)) continue;
    kept.push_back(b);
  }
  across.swap(kept);
  // A break pushed to line 0 starts no page.
  std::vector<PageBreak>& along = of(shift.rows());
  along.erase(std::remove_if(along.begin(), along.end(), [](const PageBreak& b) { return b.index < 1; }), along.end());
}

}  // namespace engine
