// A cell's text as HTML, as Cell.html_string gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/workbook.h"

namespace engine {

// Runs of text as HTML: each run a <Font Style="..."> (a <span style="..."> for HTML5) with its
// font's family, size, colour (as `wb` shows it), weight, slant, lines and script; line breaks as <br>.
std::string runs_html(const std::vector<TextRun>& runs, const Workbook& wb, bool html5);

// The text a cell shows as HTML: its rich text's runs, or its whole text in the cell's font ("" for
// a cell that shows none).
std::string cell_html(Worksheet& sheet, int32_t row, int32_t column, bool html5);

}  // namespace engine
