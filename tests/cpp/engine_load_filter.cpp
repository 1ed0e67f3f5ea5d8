// What a load filter keeps of a workbook just loaded: cells by the kind of their values, formulas
// (or their values in their place), and the sheet's and the workbook's parts by their bits.
#include <gtest/gtest.h>

#include "engine/load_filter.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// A1 "text", B1 5, C1 TRUE, D1 =B1*2, and A2:B2 merged, a link on A3, a workbook name.
std::unique_ptr<Workbook> sample() {
  auto wb = std::make_unique<Workbook>();
  Worksheet& ws = wb->sheet(0);
  ws.set_value(0, 0, CellValue::string("text"));
  ws.set_value(0, 1, CellValue::integer(5));
  ws.set_value(0, 2, CellValue::boolean(true));
  ws.set_formula(0, 3, "=B1*2");
  ws.merge(Area{1, 0, 1, 1});
  ws.add_hyperlink(Area::cell(2, 0), "https://example.com/");
  wb->add_name("Rate", "=Sheet1!$B$1");
  return wb;
}

}  // namespace

TEST(EngineLoadFilter, PartsLeftOutAreDroppedAndFormulasKeepTheirValues) {
  struct Row {
    const char* what;
    int32_t parts;
    bool text, number, boolean, formula, formula_value, merge, link, name;
  } rows[] = {
    {"everything", kLoadAllParts, true, true, true, true, true, true, true, true},
    {"the sheet data", LoadPart::SheetData, true, true, true, true, true, true, true, false},
    {"numbers only", LoadPart::CellNumeric, false, true, false, false, true, false, false, false},
    {"values without formulas", LoadPart::CellValue | LoadPart::DefinedNames, true, true, true, false, true, false,
     false, true},
    {"texts and the merges", LoadPart::CellString | LoadPart::MergedArea, true, false, false, false, false, true, false,
     false},
  };
  for (const Row& r : rows) {
    auto wb = sample();
    keep_parts(*wb, r.parts);
    const Worksheet& ws = wb->sheet(0);
    const auto held = [&](int32_t column) { return ws.find_cell(0, column) != nullptr; };
    EXPECT_EQ(held(0), r.text) << r.what;
    EXPECT_EQ(held(1), r.number) << r.what;
    EXPECT_EQ(held(2), r.boolean) << r.what;
    EXPECT_EQ(held(3) && ws.find_cell(0, 3)->has_formula(), r.formula) << r.what;
    EXPECT_EQ(held(3) && wb->sheet(0).value(0, 3) == CellValue::number(10), r.formula_value) << r.what;
    EXPECT_EQ(!ws.merged_areas().empty(), r.merge) << r.what;
    EXPECT_EQ(!ws.hyperlinks().empty(), r.link) << r.what;
    EXPECT_EQ(wb->name_count() == 1, r.name) << r.what;
  }
}
