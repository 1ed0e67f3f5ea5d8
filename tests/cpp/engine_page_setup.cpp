// The page setup of a sheet in the engine: paper codes of files, header and footer sections, print
// ranges, checks, and copies of sheets.
#include <gtest/gtest.h>

#include "engine/workbook.h"

using namespace engine;

// Sizes count from 0 and codes from 1, so a code is the size plus 1 up to size 46. Codes 48 and 49
// have no size, so from size 47 to 115 it is the size plus 3: 47 gives 50, 115 gives 118. Size 119
// stands apart with code 256.
TEST(EnginePageSetup, PaperSizesMapToTheCodesOfFiles) {
  struct Row {
    int32_t paper_size, code;
  } rows[] = {{0, 1}, {8, 9}, {46, 47}, {47, 50}, {65, 68}, {115, 118}, {116, 0}, {118, 0}, {119, 256}, {-1, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(paper_code_of(r.paper_size), r.code) << r.paper_size;
    // Code 0 means that a size has no code, so there is no way back to test.
    if (r.code) {
      EXPECT_EQ(paper_size_of_code(r.code), r.paper_size) << r.code;
    }
  }
  // The codes at the edges of the gaps: 48 and 49, 119 after the last of the run, and both
  // neighbours of 256.
  for (int32_t code : {0, 48, 49, 119, 255, 257}) EXPECT_EQ(paper_size_of_code(code), -1) << code;
}

TEST(EnginePageSetup, HeaderSectionsSplitAndJoin) {
  // Text before any section mark belongs to the center and gains its &C when joined, so "Plain"
  // comes back as "&CPlain". A doubled && is a literal ampersand and stays doubled in its section,
  // font codes stay with their text, and an empty section writes no mark.
  struct Row {
    const char* script;
    const char* left;
    const char* center;
    const char* right;
    const char* joined;
  } rows[] = {
    {"&LLeft&CMiddle&RRight", "Left", "Middle", "Right", "&LLeft&CMiddle&RRight"},
    {"Plain", "", "Plain", "", "&CPlain"},
    {"&RR&&D &P", "", "", "R&&D &P", "&RR&&D &P"},
    {"&L&\"Arial,Bold\"&12Big", "&\"Arial,Bold\"&12Big", "", "", "&L&\"Arial,Bold\"&12Big"},
    {"", "", "", "", ""},
  };
  for (const Row& r : rows) {
    HeaderFooterSections s = split_header_footer(r.script);
    EXPECT_EQ(s.left, r.left) << r.script;
    EXPECT_EQ(s.center, r.center) << r.script;
    EXPECT_EQ(s.right, r.right) << r.script;
    EXPECT_EQ(join_header_footer(s), r.joined);
  }
}

TEST(EnginePageSetup, PrintRangesAndTitles) {
  EXPECT_EQ(absolute_areas("A1:B2,c3"), "$A$1:$B$2,$C$3");
  EXPECT_EQ(absolute_areas("2:3"), "$2:$3");
  // The comma inside the quoted sheet name does not split the list.
  EXPECT_EQ(absolute_areas("'My, Sheet'!B:C"), "$B:$C");
  // A doubled quote inside a quoted name does not end it. Only the names go: C3 stays relative,
  // where absolute_areas would add the dollar signs.
  EXPECT_EQ(without_sheet_names("'It''s, here'!$A$1:$B$2,Data!C3"), "$A$1:$B$2,C3");
  std::string rows, columns;
  EXPECT_TRUE(split_print_titles("'Data'!$1:$1,'Data'!$A:$B", rows, columns));
  EXPECT_EQ(rows, "$1:$1");
  EXPECT_EQ(columns, "$A:$B");
  // A range of cells is neither whole rows nor whole columns, so it cannot be a print title.
  EXPECT_FALSE(split_print_titles("Data!$A$1:$B$2", rows, columns));
  EXPECT_THROW(parse_print_areas("A1:,B2"), EngineError);
}

TEST(EnginePageSetup, BadValuesAreRefusedAndCopiesKeepTheSetup) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  PageSetup p;
  p.landscape = true;
  p.paper_size = 8;
  p.print_title_rows = "$1:$2";
  p.margins = PageMargins();
  p.margins->left = 0.25;
  ws.set_page_setup(p);
  ws.set_auto_filter(Area{0, 0, 9, 3});
  // Spoils one field of the sheet's present setup and checks that the refused call changed
  // nothing. The sheet must hold `p` whenever this is called.
  auto refused = [&](auto edit) {
    PageSetup bad = ws.page_setup();
    edit(bad);
    EXPECT_THROW(ws.set_page_setup(bad), EngineError);
    EXPECT_EQ(ws.page_setup(), p);
  };
  refused([](PageSetup& b) { b.zoom = 401; });
  refused([](PageSetup& b) { b.paper_size = 120; });
  refused([](PageSetup& b) { b.fit_wide = -1; });
  // Dereferences the optional margins, which are there because `p` sets them.
  refused([](PageSetup& b) { b.margins->top = -0.1; });
  refused([](PageSetup& b) { b.header = std::string(256, 'x'); });
  PageSetup wide = p;
  wide.footer.clear();
  // 510 bytes are accepted, so the limit of 255 counts characters, not bytes.
  for (int i = 0; i < 255; ++i) wide.footer += "\xC3\xA4";  // 255 characters of two bytes
  ws.set_page_setup(wide);
  // The euro sign is character 256, in three bytes; the cut has to drop it whole.
  std::string cut = wide.footer + "\xE2\x82\xAC";
  cut_header_footer(cut);
  EXPECT_EQ(cut, wide.footer);
  // Puts `p` back, since `refused` compares with it.
  ws.set_page_setup(p);
  refused([](PageSetup& b) { b.print_area = "A1:"; });
  refused([](PageSetup& b) { b.print_title_columns = "$1:$2"; });
  Worksheet& copy = wb.copy_sheet(0);
  EXPECT_EQ(copy.page_setup(), p);
  EXPECT_EQ(copy.auto_filter(), std::optional<Area>(Area{0, 0, 9, 3}));
  EXPECT_FALSE(p.is_default());
  // A setup that differs only in this flag still counts as default.
  PageSetup read_without_margins;
  read_without_margins.write_default_margins = false;
  EXPECT_TRUE(read_without_margins.is_default());
}

TEST(EnginePageSetup, HeaderFooterCommandsCarryTheirFonts) {
  using T = HeaderFooterCommandType;
  Font base;
  base.name = "Calibri";
  base.size = 11;
  // Each code ends the text run before it. The quoted font turns on bold and italic, and the later
  // &B toggles bold off, so " x" is only italic. &R starts a new section, which returns to the
  // base font.
  const std::vector<HeaderFooterCommand> got =
    header_footer_commands("&LPage &P of &N&C&\"Arial,Bold Italic\"&14R&&D&K00FF00&B x&R&G&Z&F &X2", base);
  struct Row {
    T type;
    const char* text;
    const char* font;
    double size;
    bool bold, italic;
    ScriptType script;
  } rows[] = {
    {T::Text, "Page ", "Calibri", 11, false, false, ScriptType::None},
    {T::CurrentPage, "", "Calibri", 11, false, false, ScriptType::None},
    {T::Text, " of ", "Calibri", 11, false, false, ScriptType::None},
    {T::PageCount, "", "Calibri", 11, false, false, ScriptType::None},
    {T::Text, "R&D", "Arial", 14, true, true, ScriptType::None},
    {T::Text, " x", "Arial", 14, false, true, ScriptType::None},
    {T::Picture, "", "Calibri", 11, false, false, ScriptType::None},
    {T::FilePath, "", "Calibri", 11, false, false, ScriptType::None},
    {T::FileName, "", "Calibri", 11, false, false, ScriptType::None},
    {T::Text, " ", "Calibri", 11, false, false, ScriptType::None},
    {T::Text, "2", "Calibri", 11, false, false, ScriptType::Superscript},
  };
  // Stops the test on a mismatch, as the loop indexes `rows` by the size of `got`.
  ASSERT_EQ(got.size(), std::size(rows));
  for (size_t i = 0; i < got.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(got[i].type, r.type) << i;
    EXPECT_EQ(got[i].text, r.text) << i;
    EXPECT_EQ(got[i].font.name, r.font) << i;
    EXPECT_EQ(got[i].font.size, r.size) << i;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::pair{got[i].font.bold, got[i].font.italic}), (std::pair{r.bold, r.italic})) << i;
    EXPECT_EQ(got[i].font.script, r.script) << i;
  }
  // Command 5 is " x", the first text after &K00FF00; the leading FF is the opaque alpha.
  EXPECT_EQ(got[5].font.color, Color::rgb(0xFF00FF00u));
  // && is read as a pair, so the G after it is text and not a picture.
  EXPECT_EQ(without_header_footer_pictures("&L&G&&G&CA&G"), "&L&&G&CA");
  // A lone & at the end has no command to start and stays as text.
  EXPECT_EQ(header_footer_commands("&", base).at(0).text, "&");
}

TEST(EnginePageSetup, PrintedPaperExtentsFollowTheOrientation) {
  PageSetup p;
  p.paper_size = 8;  // A4
  EXPECT_NEAR(printed_paper_extent(p).width, 210 / 25.4, 1e-9);
  EXPECT_NEAR(printed_paper_extent(p).height, 297 / 25.4, 1e-9);
  p.landscape = true;
  EXPECT_NEAR(printed_paper_extent(p).width, 297 / 25.4, 1e-9);
  // Explicit lengths win over paper_size, still 8 here, and landscape swaps them too: the width
  // becomes the 5 inches given as height.
  p.paper_width = "21cm";
  p.paper_height = "5in";
  EXPECT_NEAR(printed_paper_extent(p).width, 5, 1e-9);
  EXPECT_NEAR(printed_paper_extent(p).height, 21 / 2.54, 1e-9);
  // Clears the explicit lengths, so the custom size has nothing to measure and the width is 0.
  p = PageSetup();
  p.paper_size = kPaperCustom;
  EXPECT_EQ(printed_paper_extent(p).width, 0);
}
