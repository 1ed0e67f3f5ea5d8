// The sample workbook of the file tests: values of every kind, formulas, styles, merges, sizes,
// hidden rows and columns, names, links and comments. tests/python/test_engine_files.py checks what
// other programs read from it; keep the two in step.
#pragma once

#include "engine/workbook.h"

// Fills the workbook's first sheet with values, then formulas, styles and layout, and adds two
// more sheets and two names. The put and formula helpers take cell names, while the direct calls
// take zero-based rows and columns, so C2 is (1, 2).
inline void build_sample(engine::Workbook& wb) {
  using namespace engine;
  Worksheet& ws = wb.sheet(0);
  ws.set_name("Data");
  auto put = [&](const char* name, const CellValue& v) {
    CellPos p = parse_cell_name(name);
    ws.set_value(p.row, p.column, v);
  };
  auto formula = [&](const char* name, const char* text) {
    CellPos p = parse_cell_name(name);
    ws.set_formula(p.row, p.column, text);
  };
  put("A1", CellValue::string("Item"));
  put("B1", CellValue::string("Amount"));
  put("C1", CellValue::string("Ratio"));
  put("A2", CellValue::string("Tea, green"));
  put("B2", CellValue::integer(42));
  put("C2", CellValue::number(0.125));
  // The text is spelled out as UTF-8 bytes; the space also ends the \xA9 escape, which would run
  // on through any hex digits.
  put("A3", CellValue::string("Caf\xC3\xA9 \xE2\x82\xAC"));  // "Café €"
  put("B3", CellValue::number(-7.5));
  put("C3", CellValue::boolean(true));
  put("D2", CellValue::date_time(45352.5));  // 2024-03-01 12:00
  put("E2", CellValue::error(ErrorValue::NA));
  // The results cover several kinds: 34.5, 5.25, the text "Tea, green!", true and a division by
  // zero error.
  formula("B4", "=SUM(B2:B3)");
  formula("C4", "=B2*C2");
  formula("D4", "=A2&\"!\"");
  formula("E4", "=B2>10");
  formula("F4", "=1/0");

  Style bold = wb.create_style();
  bold.set_font_name("Arial");
  bold.set_font_size(14);
  bold.font.bold = true;
  bold.font.italic = true;
  bold.font.color = Color::rgb(0xFFC00000);
  ws.set_style(0, 0, bold);
  Style fill = wb.create_style();
  fill.set_pattern(FillPattern::Solid, Color::rgb(0xFFFFFF00), Color::automatic());
  fill.borders[BorderSide::Left] = {LineStyle::Thin, Color::rgb(0xFF0000FF)};
  fill.borders[BorderSide::Bottom] = {LineStyle::Double, Color::automatic()};
  ws.set_style(0, 1, fill);
  Style align = wb.create_style();
  align.alignment.horizontal = TextAlignment::Center;
  align.alignment.vertical = TextAlignment::Top;
  align.alignment.wrap_text = true;
  align.set_indent(0);
  ws.set_style(0, 2, align);
  // Starting from the cell's own style changes the number format alone; the edited style takes
  // effect through set_style.
  Style percent = ws.style(1, 2);
  percent.set_number(10);
  ws.set_style(1, 2, percent);
  Style date = ws.style(1, 3);
  date.set_custom("yyyy-mm-dd hh:mm");
  ws.set_style(1, 3, date);
  Style money = ws.style(2, 1);
  money.set_custom("#,##0.00");
  ws.set_style(2, 1, money);

  put("A10", CellValue::string("Merged title"));
  ws.merge(parse_area("A10:C11"));
  // Counted from zero, these are column B and row 3; the hidden ones below are row 6 and column G.
  ws.set_column_width(1, 20);
  ws.set_row_height(2, 30);
  ws.set_rows_hidden(5, 1, true);
  ws.set_columns_hidden(6, 1, true);
  ws.add_hyperlink(parse_area("A12"), "https://example.com/", "Example", "a tip");
  // The link names a sheet that is added only further down.
  ws.add_hyperlink(parse_area("A13"), "Second!B2", "To Second");
  ws.add_comment(0, 0, "Checked by Ann", "Ann");

  Worksheet& second = wb.add_sheet("Second");
  second.set_value(0, 0, CellValue::string("x"));
  second.set_value(1, 1, CellValue::number(3.25));
  // The bare B2 is this sheet's own, so the sum is 42 + 3.25 = 45.25.
  second.set_formula(2, 1, "=Data!B2+B2");
  wb.add_name("Rate", "=Data!$C$2");
  // The 1 is the index of Second, so a sheet put before it would need this number changed.
  wb.add_name("Local", "=Second!$B$2", 1);
  Worksheet& hidden = wb.add_sheet("Hidden");
  hidden.set_value(0, 0, CellValue::integer(1));
  hidden.set_visibility(SheetVisibility::Hidden);
}
