// A sheet's sort states (the part's and its auto-filter's), manual page breaks and cell watches as
// the sheet part holds them; written in sheet_sort_breaks_write.cpp.
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

bool SheetItems::Scanner::read_sort_state(sv n) {
  if (depth_ != 2 && !(depth_ == 3 && out_.auto_filter)) return false;
  SortState state;
  read_bound_element(kSortStateBinding, state, n);
  static constexpr sv kArea = bound_row(kSortStateBinding, &bound::write_sort_area).name;
  if (area_of(kArea, state.area)) sort_state_ = &(depth_ == 2 ? out_.sort_state : out_.filter_sort_state).emplace(state);
  sort_conditions_given_ = false;
  return true;
}
bool SheetItems::Scanner::read_sort_condition(sv n) {
  if (!sort_state_) return false;
  sort_conditions_given_ = true;
  static constexpr sv kArea = bound_row(kSortConditionBinding, &bound::write_condition_area).name;
  const std::string* by = attr("sortBy");
  if (by && *by != "value") {
    out_.passed_over.emplace("sortCondition", "sorts by colour or icon");
  } else if (sort_state_->conditions.size() >= kMaxSortConditions) {
    out_.passed_over.emplace("sortCondition", "sort conditions beyond " + std::to_string(kMaxSortConditions));
  } else if (SortCondition c; area_of(kArea, c.area)) {
    read_bound_element(kSortConditionBinding, c, n);
    sort_state_->conditions.push_back(std::move(c));
  }
  return true;
}
bool SheetItems::Scanner::read_breaks(sv n) {
  breaks_ = n == "rowBreaks" ? 1 : 2;
  return true;
}
bool SheetItems::Scanner::read_break(sv n) {
  if (!breaks_) return false;
  const bool horizontal = breaks_ == 1;
  // A break the file marks as not manual is one a program placed by the page's size: no manual
  // break, which is all the model holds (a break without the mark is read as manual, as
  // programs write those).
  BreakTexts brk;
  read_bound_element(kBrkBinding, brk, n);
  if (brk.man && !truthy(*brk.man)) {
    out_.passed_over.emplace("brk", "automatic page breaks");
    return true;
  }
  PageBreak b = PageBreaks::whole(horizontal, 0);
  const std::optional<std::string>& id = brk.id;
  if (id) b.index = integer_in(*id, -1, kMaxRow + 1);
  if (brk.min) b.start = integer_in(*brk.min, -1, kMaxRow + 1);
  if (brk.max) b.end = std::min(integer_in(*brk.max, -1, kMaxRow + 1), b.end);
  try {
    if (out_.page_breaks.of(horizontal).size() < kMaxPageBreaks)
      out_.page_breaks.add(horizontal, b);
    else
      out_.passed_over.emplace(std::string(n), "page breaks beyond " + std::to_string(kMaxPageBreaks));
  } catch (const EngineError&) {
    // A break outside the sheet, or of no line: none.
    std::string written;
    for (auto text : {&BreakTexts::id, &BreakTexts::min, &BreakTexts::max})
      if (const std::optional<std::string>& v = brk.*text)
        written += " " + std::string(bound_row(kBrkBinding, text).name) + "=\"" + v->substr(0, 32) + "\"";
    correct(std::string(horizontal ? "the row break" : "the column break") +
            (id ? written : " without an id" + written) + " is no break of the sheet's " +
            (horizontal ? "rows" : "columns") + " and is left out");
  }
  return true;
}
bool SheetItems::Scanner::read_cell_watch(sv n) {
  if (depth_ != 3) return false;
  CellPos p;
  const std::string* r = attr(kCellWatchCell);
  if (r && try_parse_cell_name(*r, p))
    out_.cell_watches.push_back(p);
  else
    correct("the cell watch" + (r ? " r=\"" + r->substr(0, 32) + "\"" : std::string(" without a cell")) +
            " is no cell of the sheet and is left out");
  return true;
}
bool SheetItems::Scanner::area_of(sv name, Area& out) const {
  const std::string* ref = attr(name);
  if (!ref) return false;
  try {
    out = parse_area(*ref);
    return true;
  } catch (const EngineError&) {
    return false;
  }
}
void SheetItems::Scanner::end_sort_state(sv) {
  if (!sort_state_) return;
  // One whose conditions were all left out goes with them; one given without any is kept.
  if (sort_state_->conditions.empty() && sort_conditions_given_) (depth_ == 1 ? out_.sort_state : out_.filter_sort_state).reset();
  sort_state_ = nullptr;
}
void SheetItems::Scanner::end_breaks(sv) { breaks_ = 0; }

}  // namespace engine::files::xlsx
