// Column auto-fit from real font metrics: widths count the default font's digits, and each cell
// counts with the text it shows in its own font.
#include <gtest/gtest.h>

#include <string>

#include "engine/autofit.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

Area whole_columns(int32_t first, int32_t last) { return make_area(0, first, kMaxRow, last); }

TEST(EngineAutoFit, WidthsFollowTheShownTextInItsFont) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style bold = wb.create_style();
  bold.font.bold = true;
  Style big = wb.create_style();
  big.set_font_size(22);
  Style iso_date = wb.create_style();
  iso_date.set_custom("yyyy-mm-dd");

  // column: its cells (text or a date), and the style of the first one
  ws.set_value(0, 0, CellValue::string("0123456789"));    // A: ten digits of the default font
  ws.set_value(0, 1, CellValue::string("Coffee beans"));  // B
  ws.set_value(0, 2, CellValue::string("Coffee beans"));  // C: the same, bold
  ws.set_style(0, 2, bold);
  ws.set_value(0, 3, CellValue::string("Coffee beans"));  // D: the same, 22 points
  ws.set_style(0, 3, big);
  ws.set_value(0, 4, CellValue::string("2024-03-02"));  // E: a date's text
  ws.set_value(0, 5, CellValue::date_time(serial_from_parts({2024, 3, 2}, DateSystem::D1900)));
  ws.set_style(0, 5, iso_date);                                  // F: the date, shown so
  ws.set_value(0, 6, CellValue::string("short\nCoffee beans"));  // G: two lines, B's the wider
  ws.set_value(0, 7, CellValue::string("Orders of the week"));   // H: merged over H:I, left out
  ws.merge(make_area(0, 7, 0, 8), false);
  ws.set_value(5, 9, CellValue::string("Coffee beans"));          // J: only below the rows fitted
  ws.set_value(0, 10, CellValue::string(std::string(400, 'W')));  // K: wider than any column
  ws.set_value(0, 11, CellValue::string("\xff\xfe broken"));      // L: bad UTF-8
  ws.set_column_width(7, 3);
  auto_fit_columns(ws, make_area(0, 0, 4, 11));

  // Ten digits are ten characters, up to the rounding of the file's 1/256.
  EXPECT_GE(ws.column_width(0), 10);
  EXPECT_LT(ws.column_width(0), 10 + 1.0 / 64);
  EXPECT_GT(ws.column_width(1), 5);
  EXPECT_GT(ws.column_width(2), ws.column_width(1));
  EXPECT_GT(ws.column_width(3), 1.8 * ws.column_width(1));
  EXPECT_DOUBLE_EQ(ws.column_width(5), ws.column_width(4));
  EXPECT_DOUBLE_EQ(ws.column_width(6), ws.column_width(1));
  EXPECT_DOUBLE_EQ(ws.column_width(7), 3);
  EXPECT_DOUBLE_EQ(ws.column_width(9), ws.standard_column_width());
  EXPECT_DOUBLE_EQ(ws.column_width(10), kMaxColumnWidth);
  EXPECT_GT(ws.column_width(11), 1);

  // The fitted width shows the text: its pixels fit in the column's, margins apart.
  Font shown;
  EXPECT_LE(text_width_pixels(shown, "Coffee beans"),
            ws.column_width(1) * max_digit_width_pixels(wb.default_style().font));

  auto_fit_columns(ws, whole_columns(9, 9));
  EXPECT_DOUBLE_EQ(ws.column_width(9), ws.column_width(1));
}

}  // namespace
