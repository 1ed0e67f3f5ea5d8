// What a load and a save do beside reading and writing, as their options ask: an encrypted package
// refused by name (and told by the format detection), the parts a load filter keeps, the
// auto-filters applied, a paper size for every sheet, the default style of text loads, and the rule
// areas merged before a save.
#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/page_setup.h"
#include "engine/validation.h"
#include "engine_packages.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// A compound file holding an EncryptedPackage stream, as a package with an open password is.
std::string encrypted_package() {
  std::string name;
  for (char c : std::string("EncryptedPackage")) name += {c, '\0'};
  return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + name + std::string(64, '\0');
}

// A1:A5 a header and 1..4 under an auto-filter that shows what is over 2; B1 merged with C1.
std::string filtered_book() {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::string("n"));
  for (int32_t r = 1; r < 5; ++r) ws.set_value(r, 0, CellValue::integer(r));
  ws.set_auto_filter(Area{0, 0, 4, 0});
  FilterColumn over_two;
  over_two.custom = {{FilterOperator::GreaterThan, "2"}};
  ws.set_filter_columns({over_two});
  ws.merge(Area{0, 1, 0, 2});
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

std::string message_of(const std::string& content, const LoadOptions& options, const std::string& name) {
  try {
    open_workbook_from_memory(content, options, name);
  } catch (const EngineError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(EngineLoadOptions, AnEncryptedPackageIsToldAndRefusedByName) {
  const std::string content = encrypted_package();
  EXPECT_TRUE(is_encrypted_package(content));
  EXPECT_EQ(detect_format(content), FileFormat::Xlsx);
  const std::string plain_compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0');
  EXPECT_FALSE(is_encrypted_package(plain_compound));
  EXPECT_EQ(detect_format(plain_compound), FileFormat::Xls);
  LoadOptions options;
  EXPECT_EQ(message_of(content, options, "/tmp/locked.xlsx"),
            "Cannot open \"/tmp/locked.xlsx\": it is an encrypted workbook, and the engine cannot decrypt it");
  options.password_given = true;
  options.format = FileFormat::Csv;  // a format given does not read it as text
  EXPECT_EQ(message_of(content, options, "the stream"),
            "Cannot open the stream: it is an encrypted workbook, and the engine cannot decrypt it (the password given "
            "is not used)");
}

TEST(EngineLoadOptions, TheLoadGivesTheSheetsWhatTheOptionsAsk) {
  const std::string content = filtered_book();
  auto as_read = open_workbook_from_memory(content);
  EXPECT_FALSE(as_read->sheet(0).is_row_hidden(1));
  const int32_t paper = as_read->sheet(0).page_setup().paper_size;
  EXPECT_EQ(as_read->sheet(0).merged_areas().size(), 1u);

  LoadOptions options;
  options.apply_auto_filters = true;
  options.paper_size = paper == 9 ? 1 : 9;
  options.parts = kLoadAllParts & ~(LoadPart::MergedArea | LoadPart::SheetData);  // SheetData holds the merges too
  auto loaded = open_workbook_from_memory(content, options);
  Worksheet& ws = loaded->sheet(0);
  EXPECT_TRUE(ws.is_row_hidden(1));
  EXPECT_TRUE(ws.is_row_hidden(2));
  EXPECT_FALSE(ws.is_row_hidden(3));
  EXPECT_EQ(ws.page_setup().paper_size, options.paper_size);
  EXPECT_TRUE(ws.merged_areas().empty());
  EXPECT_EQ(ws.value(4, 0), CellValue::integer(4));
}

TEST(EngineLoadOptions, TextLoadsTakeTheDefaultStyleOfTheOptions) {
  LoadOptions options;
  options.text_style.settings = true;
  options.text_style.font_name = "Arial";
  options.text_style.font_size = 14;
  options.text_style.horizontal = TextAlignment::Center;
  options.text_style.standard_font_size = 20;  // the settings' size goes first
  auto text = open_workbook_from_memory("a,2024-03-05\n", options, "data.csv");
  const Style& shown = text->default_style();
  EXPECT_EQ(shown.font.name, "Arial");
  EXPECT_EQ(shown.font.size, 14);
  EXPECT_EQ(shown.alignment.horizontal, TextAlignment::Center);
  const Style& date = text->styles().get(text->sheet(0).style_id(0, 1));
  EXPECT_EQ(date.font.name, "Arial");  // the style the date took shows the new default's font
  auto package = open_workbook_from_memory(filtered_book(), options);
  EXPECT_EQ(package->default_style().font.name, Workbook().default_style().font.name);  // a package keeps its own
}

TEST(EngineLoadOptions, ARegionGivesTextItsNumberAndDateConventions) {
  struct Case {
    int32_t country_code;
    const char* text;
    CellValue number;
    bool day_first;
  };
  const Case cases[] = {
    {20, "1.234,5;01.02.2024\n", CellValue::number(1234.5), true},  // decimal comma, day first
    {13, "1'234.5;01.02.2024\n", CellValue::number(1234.5), true},  // apostrophe groups
    {15, "1,234.5;01/02/2024\n", CellValue::number(1234.5), true},  // day first with a slash
    {1, "1,234.5;01/02/2024\n", CellValue::number(1234.5), false},  // not listed: as the options are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country_code);
    LoadOptions options;
    options.text.separator = ";";
    use_region_conventions(options.text, c.country_code);
    EXPECT_EQ(options.text.day_first, c.day_first);
    auto wb = open_workbook_from_memory(c.text, options, "data.csv");
    EXPECT_EQ(wb->sheet(0).value(0, 0), c.number);
    EXPECT_EQ(wb->sheet(0).value(0, 1), open_workbook_from_memory(c.day_first ? "2024-02-01\n" : "2024-01-02\n",
                                                                  LoadOptions{}, "iso.csv")
                                          ->sheet(0)
                                          .value(0, 0));
  }
}

TEST(EngineLoadOptions, ASaveMergesTheRuleAreasWhenAsked) {
  Workbook wb;
  auto v = std::make_shared<DataValidation>();
  v->areas = {Area{2, 0, 3, 1}, Area{0, 0, 1, 1}, Area{0, 2, 3, 2}, Area{9, 9, 9, 9}};
  wb.sheet(0).rules().validations.push_back(v);
  MemorySink plain;
  save_workbook(wb, plain);
  EXPECT_EQ(v->areas.size(), 4u);
  SaveOptions merging;
  merging.merge_rule_areas = true;
  MemorySink merged;
  save_workbook(wb, merged, merging);
  EXPECT_EQ(v->areas, (std::vector<Area>{Area{0, 0, 3, 2}, Area{9, 9, 9, 9}}));
  std::vector<Area> side_by_side = {Area{0, 1, 0, 1}, Area{0, 0, 0, 0}, Area{1, 0, 1, 0}};
  merge_adjacent_areas(side_by_side);
  EXPECT_EQ(side_by_side, (std::vector<Area>{Area{0, 1, 0, 1}, Area{0, 0, 1, 0}}));  // one join per pair of sides
}
