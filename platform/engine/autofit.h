#pragma once
// Column widths and row heights fitted to what cells show, from the metrics of real fonts (fontconfig chooses the
// font file for a font's name, weight and slant, as a renderer on this machine would; FreeType
// measures it at 96 dots per inch).

#include <cstdint>
#include <string_view>

#include "engine/address.h"
#include "engine/style.h"

namespace engine {

class Worksheet;

// The advance width in pixels of one line of UTF-8 text in the font (its name, size, bold and
// italic). Characters the font lacks count as its missing-glyph box; bad UTF-8 counts as U+FFFD.
// Throws EngineError (InvalidOperation) when fontconfig finds no font file at all.
double text_width_pixels(const Font& font, std::string_view text);

// The widest of the ten digits of the font, in whole pixels: the character unit of column widths.
int max_digit_width_pixels(const Font& font);

// Sets each column of the area as wide as the widest text its cells in the area show (their
// formatted values, each line of a multi-line text apart), in character units of the workbook's
// default font, at most kMaxColumnWidth. Cells of merged areas are left out; a column where no
// cell shows text keeps its width.
void auto_fit_columns(Worksheet& sheet, const Area& area);

// The height in whole pixels of one line of text in the font: its line spacing.
int line_height_pixels(const Font& font);

// Sets each row of the area as tall as the tallest text its cells in the area show: each line of
// a multi-line text, and the text of a cell that wraps broken at spaces to its column's width, a
// line of its font each, and 3 pixels of padding; at most kMaxRowHeight. Cells of merged areas
// are left out; hidden rows, rows where no cell shows text and, with `only_auto`, rows of a height
// of their own keep their height.
void auto_fit_rows(Worksheet& sheet, const Area& area, bool only_auto = false);

// The width in pixels of the widest line the cell shows (its formatted value), in its font.
int32_t value_width_pixels(Worksheet& sheet, int32_t row, int32_t column);
// The height in pixels of the lines the cell shows: a line of a font is as high as a row fitted to
// it (15 points for 11).
int32_t value_height_pixels(Worksheet& sheet, int32_t row, int32_t column);

}  // namespace engine
