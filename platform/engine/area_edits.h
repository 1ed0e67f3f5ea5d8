// Edits of several areas of one sheet at once (a union of areas): each is one edit that checks
// every area for what can refuse it before the first cell changes, so it completes or changes
// nothing. The areas may overlap; a cell they share is written once per area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/address.h"
#include "engine/value.h"

namespace engine {

class Worksheet;
struct Style;
struct StyleFlags;

// The cells the areas cover, each once.
int64_t distinct_cell_count(const std::vector<Area>& areas);

// One value into every cell of the areas (at most kMaxFilledCells distinct cells, else
// InvalidOperation). A cell of an array formula of more than one cell refuses the edit.
constexpr int64_t kMaxFilledCells = 1000000;
void set_value(Worksheet& sheet, const std::vector<Area>& areas, const CellValue& value);

// put_typed_text of an area (typed_text.h) into each area: each at most kMaxTypedCells, and a cell
// of an array formula of more than one cell refuses the edit.
void put_typed_text(Worksheet& sheet, const std::vector<Area>& areas, const std::optional<std::string>& text, bool convert,
                    bool set_format);

// Merges each area of more than one cell (one merged already is left as it is). Refused when two
// of the areas overlap, when an area overlaps a merged area other than itself, or when it holds
// part of an array formula that reaches outside it.
void merge(Worksheet& sheet, const std::vector<Area>& areas);

// Worksheet::apply_style on each area (an area of whole rows or columns styles the lines; any
// other refused past 1048576 cells, Worksheet::check_style_area).
void apply_style(Worksheet& sheet, const std::vector<Area>& areas, const Style& style, const StyleFlags& flags);

}  // namespace engine
