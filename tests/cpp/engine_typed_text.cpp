// A text as typed into a cell: the value it reads as and the number format it shows in, put into
// one cell or into every cell of an area (all of them or none).
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/typed_text.h"
#include "engine/workbook.h"

using namespace engine;

TEST(EngineTypedText, TextsReadAsTheValueTheyAreTypedAs) {
  struct Row {
    const char* text;
    bool read;
    CellType type;
    double number;
    const char* format;
  } rows[] = {
    {"TRUE", true, CellType::Bool, 1, ""},
    {"false", true, CellType::Bool, 0, ""},
    {"12", true, CellType::Int, 12, ""},
    {"-5", true, CellType::Int, -5, ""},
    {"1.5", true, CellType::Double, 1.5, ""},
    {"50%", true, CellType::Double, 0.5, "0%"},
    {"3/1/2024", true, CellType::DateTime, 45352, "m/d/yyyy"},
    {"2024-03-01", true, CellType::DateTime, 45352, "m/d/yyyy"},
    {"12:00", true, CellType::DateTime, 0.5, "h:mm"},
    {"abc", false, CellType::Empty, 0, ""},
  };
  for (const Row& r : rows) {
    TypedValue typed;
    ASSERT_EQ(read_typed_text(r.text, DateSystem::D1900, typed), r.read) << r.text;
    if (!r.read) continue;
    EXPECT_EQ(typed.value.type(), r.type) << r.text;
    EXPECT_DOUBLE_EQ(r.type == CellType::Bool ? double(typed.value.as_bool()) : typed.value.as_double(), r.number) << r.text;
    EXPECT_STREQ(typed.format, r.format) << r.text;
  }
}

TEST(EngineTypedText, ACellOrAnAreaTakesTheTextAsTyped) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  put_typed_text(ws, 0, 0, "3/1/2024", true, true);
  EXPECT_EQ(ws.value(0, 0), CellValue::date_time(45352));
  EXPECT_EQ(ws.number_format(0, 0), "m/d/yyyy");
  ws.set_number_format(1, 0, "0.00");
  put_typed_text(ws, 1, 0, "50%", true, true);
  EXPECT_EQ(ws.number_format(1, 0), "0.00");  // a format of its own stays
  put_typed_text(ws, 2, 0, "12", false, true);
  EXPECT_EQ(ws.value(2, 0), CellValue::string("12"));

  put_typed_text(ws, Area{0, 2, 1, 3}, "12:00", true, true);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 2; c < 4; ++c) {
      EXPECT_EQ(ws.value(r, c), CellValue::date_time(0.5));
      EXPECT_EQ(ws.number_format(r, c), "h:mm");
    }
  put_typed_text(ws, Area{0, 0, 1, 0}, std::nullopt, true, true);  // no text empties; the first cell's format goes on
  EXPECT_TRUE(ws.value(1, 0).is_empty());
  EXPECT_EQ(ws.number_format(1, 0), "m/d/yyyy");
  ws.set_array_formula(Area{5, 3, 6, 3}, "{1;2}");
  EXPECT_THROW(put_typed_text(ws, Area{4, 2, 5, 3}, "x", true, true), EngineError);
  EXPECT_EQ(ws.find_cell(4, 2), nullptr) << "a refused area changes nothing";
  EXPECT_THROW(put_typed_text(ws, Area{0, 0, 1048575, 1}, "x", false, false), EngineError);
}
