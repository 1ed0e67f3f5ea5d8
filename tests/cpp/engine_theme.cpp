// The theme part as files hold it: its colours read, the part kept whole, a colour set rewritten in
// its own slot and nowhere else (whatever prefix, comments, attributes or later schemes the part
// has), and the default theme written where a workbook has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files.h"
#include "engine_packages.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// A scheme under another prefix, with a comment that looks like a slot, a '>' in an attribute, a
// system colour without its last value, an empty slot, no folHlink, and a later scheme of its own.
const std::string kTheme =
  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
  "<d:theme xmlns:d=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><d:themeElements>"
  "<d:clrScheme name=\"a&gt;b>c\"><!-- <d:accent2><d:srgbClr val=\"000000\"/></d:accent2> -->"
  "<d:dk1><d:sysClr val=\"windowText\"/></d:dk1><d:lt1><d:sysClr val=\"window\"/></d:lt1>"
  "<d:dk2><d:srgbClr val=\"112233\"/></d:dk2><d:lt2><d:srgbClr val=\"445566\"/></d:lt2>"
  "<d:accent1><d:srgbClr val=\"c00000\"><d:lumMod val=\"50000\"/></d:srgbClr></d:accent1>"
  "<d:accent2><d:srgbClr val=\"ED7D31\"/></d:accent2><d:accent3><d:srgbClr val=\"70AD47\"/></d:accent3>"
  "<d:accent4><d:srgbClr val=\"FFC000\"/></d:accent4><d:accent5><d:srgbClr val=\"5B9BD5\"/></d:accent5>"
  "<d:accent6><d:srgbClr val=\"264478\"/></d:accent6><d:hlink x=\"1\"/>"
  "</d:clrScheme><d:fontScheme name=\"T\"><d:majorFont><d:latin typeface=\"A\"/><d:ea typeface=\"\"/><d:cs typeface=\"\"/>"
  "</d:majorFont><d:minorFont><d:latin typeface=\"B\"/><d:ea typeface=\"\"/><d:cs typeface=\"\"/></d:minorFont>"
  "</d:fontScheme></d:themeElements><d:extraClrSchemeLst><d:extraClrScheme><d:clrScheme name=\"X\">"
  "<d:accent1><d:srgbClr val=\"010101\"/></d:accent1></d:clrScheme></d:extraClrScheme></d:extraClrSchemeLst></d:theme>";

// A saved workbook whose package holds `theme` as its theme part.
std::string with_theme(const std::string& theme) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::number(1));
  MemorySink sink;
  save_workbook(wb, sink);
  return engine_test::edit_part(sink.bytes, "xl/theme/theme1.xml", [&](const std::string&) { return theme; });
}

std::string theme_part(const std::string& xlsx) { return engine_test::package_parts(xlsx).at("xl/theme/theme1.xml"); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

TEST(EngineTheme, ColoursAreReadAndThePartKeptWhole) {
  auto wb = open_workbook_from_memory(with_theme(kTheme));
  using T = ThemeColorType;
  const std::pair<T, uint32_t> colours[] = {{T::Text1, 0xFF000000}, {T::Background1, 0xFFFFFFFF}, {T::Text2, 0xFF112233}, {T::Background2, 0xFF445566}, {T::Accent1, 0xFFC00000}, {T::Accent6, 0xFF264478}, {T::Hyperlink, 0xFF0000FF}, {T::FollowedHyperlink, 0xFF800080}};  // the default's
  for (const auto& [type, argb] : colours) EXPECT_EQ(wb->theme_color(type), argb) << int(type);
  EXPECT_EQ(wb->shown_argb(Color::theme_color(T::Accent1, 0.5)), apply_tint(0xFFC00000, 0.5));
  MemorySink saved;
  save_workbook(*wb, saved);
  EXPECT_EQ(theme_part(saved.bytes), kTheme);
  Workbook copy;
  copy.copy_of(*wb);
  EXPECT_EQ(copy.theme_color(T::Accent1), 0xFFC00000u);
}

// Each colour set goes into its slot of the first scheme; a slot the part lacks is named by the save.
TEST(EngineTheme, AColourSetIsRewrittenInItsSlot) {
  auto wb = open_workbook_from_memory(with_theme(kTheme));
  wb->set_theme_color(ThemeColorType::Accent1, 0x00ABCDEF);
  wb->set_theme_color(ThemeColorType::Accent2, 0xFF010203);
  wb->set_theme_color(ThemeColorType::Hyperlink, 0xFF0000AA);
  wb->set_theme_color(ThemeColorType::FollowedHyperlink, 0xFF0000BB);
  EXPECT_EQ(wb->theme_color(ThemeColorType::Accent1), 0xFFABCDEFu);  // opaque
  EXPECT_THROW(wb->set_theme_color(ThemeColorType::StyleColor, 0xFF000000), EngineError);
  std::vector<FileWarning> warnings;
  SaveOptions so;
  so.warnings = &warnings;
  MemorySink saved;
  save_workbook(*wb, saved, so);
  std::string want = replaced(kTheme, "<d:srgbClr val=\"c00000\"><d:lumMod val=\"50000\"/></d:srgbClr>", "<d:srgbClr val=\"ABCDEF\"/>");
  want = replaced(want, "<d:accent2><d:srgbClr val=\"ED7D31\"/>", "<d:accent2><d:srgbClr val=\"010203\"/>");
  want = replaced(want, "<d:hlink x=\"1\"/>", "<d:hlink x=\"1\"><d:srgbClr val=\"0000AA\"/></d:hlink>");
  EXPECT_EQ(theme_part(saved.bytes), want);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].description.find("\"folHlink\""), std::string::npos) << warnings[0].description;
  auto back = open_workbook_from_memory(saved.bytes);
  EXPECT_EQ(back->theme_color(ThemeColorType::Accent1), 0xFFABCDEFu);
  EXPECT_EQ(back->theme_color(ThemeColorType::Hyperlink), 0xFF0000AAu);
}

// A workbook without a theme part writes the default one with its colours, which reads back.
TEST(EngineTheme, ANewWorkbookWritesTheDefaultTheme) {
  Workbook wb;
  wb.set_theme_color(ThemeColorType::Accent3, 0xFF123456);
  MemorySink saved;
  save_workbook(wb, saved);
  const auto parts = engine_test::package_parts(saved.bytes);
  EXPECT_NE(parts.at("[Content_Types].xml").find("/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\""),
            std::string::npos);
  EXPECT_NE(parts.at("xl/_rels/workbook.xml.rels").find("relationships/theme\" Target=\"theme/theme1.xml\""), std::string::npos);
  EXPECT_NE(parts.at("xl/theme/theme1.xml").find("<a:latin typeface=\"Cambria\"/>"), std::string::npos);
  auto back = open_workbook_from_memory(saved.bytes);
  for (int i = 0; i < int(Theme::kColors); ++i)
    EXPECT_EQ(back->theme_color(ThemeColorType(i)), wb.theme_color(ThemeColorType(i))) << i;
  EXPECT_EQ(back->theme_color(ThemeColorType::Accent3), 0xFF123456u);
}

// One resolution of a colour: the workbook's theme and palette for its own colours, the default
// theme and the standard palette (to_argb) for a colour no workbook holds.
TEST(EngineTheme, AColourShowsThroughTheWorkbookThatHoldsIt) {
  Workbook wb;
  wb.set_theme_color(ThemeColorType::Accent1, 0x123456);
  wb.set_palette_color(2, 0xFF010203);  // index 10
  const Color accent = Color::theme_color(ThemeColorType::Accent1), tinted = Color::theme_color(ThemeColorType::Accent1, -0.25);
  EXPECT_EQ(wb.shown_argb(accent), 0xFF123456u);
  EXPECT_EQ(wb.shown_argb(tinted), apply_tint(0xFF123456, -0.25));
  EXPECT_EQ(wb.shown_argb(Color::indexed(10)), 0xFF010203u);
  EXPECT_EQ(wb.shown_argb(Color::indexed(2)), palette_argb(2));
  EXPECT_EQ(wb.shown_argb(Color::rgb(0x80FFEEDD)), 0x80FFEEDDu);
  EXPECT_EQ(wb.shown_argb(Color::theme_color(ThemeColorType::StyleColor)), 0xFF000000u);
  EXPECT_EQ(accent.to_argb(), Workbook().shown_argb(accent));
  EXPECT_EQ(accent.to_argb(), 0xFF4F81BDu);
  EXPECT_EQ(Color::indexed(10).to_argb(), 0xFFFF0000u);
}
