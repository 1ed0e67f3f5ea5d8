// Styles: every property kept through cells, the pool, applying with flags, named and built-in
// styles, row and column styles, area borders, and the text numbers show under number formats.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/workbook.h"

using namespace engine;

namespace {

CellPos at(const char* name) { return parse_cell_name(name); }

// A style that differs from the default in every part.
Style everything_set(Workbook& wb) {
  Style s = wb.create_style();
  s.set_font_name("Arial");
  s.set_font_size(14.5);
  s.font.bold = true;
  s.font.italic = true;
  s.font.underline = Underline::DoubleAccounting;
  s.font.strike = StrikeType::Single;
  s.font.script = ScriptType::Superscript;
  s.font.color = Color::rgb(0x80FF0000);  // half-transparent red: the alpha byte stays
  s.font.scheme = FontScheme::Minor;
  s.set_pattern(FillPattern::ThinHorizontalStripe, Color::theme_color(ThemeColorType::Accent2, -0.25),
                Color::indexed(22));
  s.borders[BorderSide::Left] = {LineStyle::Thin, Color::rgb(0xFF00FF00)};
  s.borders[BorderSide::Bottom] = {LineStyle::Double, Color::theme_color(ThemeColorType::Text2, 0.4)};
  s.borders[BorderSide::DiagonalUp] = {LineStyle::DashDot, Color::automatic()};
  s.alignment.horizontal = TextAlignment::Center;
  s.alignment.vertical = TextAlignment::Top;
  s.alignment.wrap_text = true;
  s.set_indent(3);
  s.set_rotation(-45);
  s.alignment.shrink_to_fit = true;
  s.alignment.direction = TextDirection::RightToLeft;
  s.set_custom("#,##0.000");
  s.locked = false;
  s.formula_hidden = true;
  s.quote_prefix = true;
  return s;
}

template <class F>
ErrorKind kind_of(F&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no EngineError";
  return ErrorKind::InvalidOperation;
}

}  // namespace

TEST(EngineStyles, EveryPropertyRoundTripsThroughACellAndThePoolSharesEqualStyles) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style s = everything_set(wb);
  ws.set_style(0, 0, s);
  EXPECT_EQ(ws.style(0, 0), s);
  EXPECT_TRUE(ws.style(0, 0).same_format(s));
  EXPECT_EQ(ws.style(0, 0).font.color.argb, 0x80FF0000u);
  EXPECT_EQ(int32_t(ws.style(0, 0).font.color.argb), -2130771968);  // as an Int32 shows it
  EXPECT_EQ(ws.style(0, 0).fill.foreground.theme, ThemeColorType::Accent2);
  EXPECT_EQ(ws.style(0, 0).fill.foreground.tint, -0.25);
  EXPECT_EQ(ws.number_format(0, 0), "#,##0.000");

  // A copy changes nothing until it is set again.
  Style copy = ws.style(0, 0);
  copy.font.bold = false;
  EXPECT_TRUE(ws.style(0, 0).font.bold);

  size_t before = wb.styles().size();
  ws.set_style(5, 5, s);
  ws.set_style(6, 6, everything_set(wb));
  EXPECT_EQ(wb.styles().size(), before);
  EXPECT_EQ(ws.style_id(5, 5), ws.style_id(0, 0));
  EXPECT_EQ(ws.style_id(6, 6), ws.style_id(0, 0));
  ws.set_style(7, 7, copy);
  EXPECT_EQ(wb.styles().size(), before + 1);

  // A style alone keeps a cell; the default style lets it go again.
  EXPECT_TRUE(ws.find_cell(5, 5));
  ws.set_style(5, 5, wb.create_style());
  EXPECT_FALSE(ws.find_cell(5, 5));
  Area used;
  EXPECT_FALSE(ws.used_area(used));  // styles alone are no content

  // A sheet copied into another workbook brings its styles into that workbook's pool.
  Workbook other;
  other.sheet(0).copy_from(ws);
  EXPECT_EQ(other.sheet(0).style(0, 0), s);
  EXPECT_EQ(other.sheet(0).style(7, 7), copy);
}

TEST(EngineStyles, ThemeColoursTintAsTheDefaultThemeShowsThem) {
  // clang-format off
  struct Row {
    double tint;
    uint32_t argb;
  } rows[] = {
      {0, 0xFF4F81BD}, {0.7999816888943144, 0xFFDCE6F1}, {0.5999938962981048, 0xFFB8CCE4},
      {0.3999755851924192, 0xFF95B3D7}, {-0.249977111117893, 0xFF366092}, {-0.499984740745262, 0xFF244062},
  };
  // clang-format on
  for (const Row& r : rows) {
    uint32_t got = Color::theme_color(ThemeColorType::Accent1, r.tint).to_argb();
    // One step of rounding apart at most per channel.
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((r.argb >> shift) & 0xFF)), 1) << r.tint << std::hex << " " << got;
  }
  EXPECT_EQ(Color::theme_color(ThemeColorType::Background1).to_argb(), 0xFFFFFFFFu);
  EXPECT_EQ(Color::indexed(10).to_argb(), 0xFFFF0000u);
  EXPECT_EQ(Color::automatic().to_argb(), 0xFF000000u);
  EXPECT_NE(Color::rgb(0xFFFF0000), Color::indexed(10));  // same colour, different kinds
  EXPECT_EQ(kind_of([] { Color::theme_color(ThemeColorType::Accent1, 1.5); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([] { Color::indexed(66); }), ErrorKind::ArgumentOutOfRange);
}

TEST(EngineStyles, FlagsApplyOnlyTheirParts) {
  Workbook wb;
  const Style base = wb.create_style();
  Workbook other;
  const Style source = everything_set(other);

  struct Row {
    const char* what;
    void (*set)(StyleFlags&);
    bool (*changed)(const Style&, const Style& base);  // the part that must follow the source
  } rows[] = {
    {"font_bold", [](StyleFlags& f) { f.font_bold = true; }, [](const Style& t, const Style&) { return t.font.bold; }},
    {"font_color", [](StyleFlags& f) { f.font_color = true; },
     [](const Style& t, const Style&) { return t.font.color.argb == 0x80FF0000u; }},
    {"font", [](StyleFlags& f) { f.font = true; },
     [](const Style& t, const Style&) { return t.font.name == "Arial" && t.font.size == 14.5 && t.font.italic; }},
    {"left_border", [](StyleFlags& f) { f.left_border = true; },
     [](const Style& t, const Style&) { return t.borders[BorderSide::Left].style == LineStyle::Thin; }},
    {"borders", [](StyleFlags& f) { f.borders = true; },
     [](const Style& t, const Style&) {
       return t.borders[BorderSide::Bottom].style == LineStyle::Double &&
              t.borders[BorderSide::DiagonalUp].style == LineStyle::DashDot;
     }},
    {"number_format", [](StyleFlags& f) { f.number_format = true; },
     [](const Style& t, const Style&) { return t.custom == "#,##0.000"; }},
    {"horizontal_alignment", [](StyleFlags& f) { f.horizontal_alignment = true; },
     [](const Style& t, const Style&) { return t.alignment.horizontal == TextAlignment::Center; }},
    {"alignments", [](StyleFlags& f) { f.alignments = true; },
     [](const Style& t, const Style&) { return t.alignment.rotation == -45 && t.alignment.wrap_text; }},
    {"cell_shading", [](StyleFlags& f) { f.cell_shading = true; },
     [](const Style& t, const Style&) { return t.fill.pattern == FillPattern::ThinHorizontalStripe; }},
    {"locked", [](StyleFlags& f) { f.locked = true; }, [](const Style& t, const Style&) { return !t.locked; }},
    {"hide_formula", [](StyleFlags& f) { f.hide_formula = true; },
     [](const Style& t, const Style&) { return t.formula_hidden; }},
  };
  for (const Row& r : rows) {
    StyleFlags flags;
    r.set(flags);
    Style t = base;
    apply_style_flags(t, source, flags);
    EXPECT_TRUE(r.changed(t, base)) << r.what;
    // Everything else stays: undo the named part and compare with the base.
    Style undone = t;
    StyleFlags same = flags;
    apply_style_flags(undone, base, same);
    EXPECT_TRUE(undone.same_format(base)) << r.what << " changed more than its part";
  }
  Style t = base;
  apply_style_flags(t, source, StyleFlags());
  EXPECT_TRUE(t.same_format(base));
  apply_style_flags(t, source, StyleFlags::everything());
  EXPECT_TRUE(t.same_format(source));
}

TEST(EngineStyles, ApplyStyleToAnAreaKeepsEachCellsOtherParts) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::number(1));
  ws.set_number_format(0, 0, "0.00");
  Style italic = wb.create_style();
  italic.font.italic = true;
  ws.set_style(1, 1, italic);

  Style red = wb.create_style();
  red.font.color = Color::rgb(0xFFFF0000);
  red.font.size = 20;  // not applied: only the colour is named
  StyleFlags flags;
  flags.font_color = true;
  ws.apply_style(parse_area("A1:B2"), red, flags);
  for (const char* name : {"A1", "A2", "B1", "B2"}) {
    CellPos p = at(name);
    EXPECT_EQ(ws.style(p.row, p.column).font.color, Color::rgb(0xFFFF0000)) << name;
    EXPECT_EQ(ws.style(p.row, p.column).font.size, 11) << name;
  }
  EXPECT_EQ(ws.number_format(0, 0), "0.00");
  EXPECT_TRUE(ws.style(1, 1).font.italic);
  EXPECT_FALSE(ws.style(0, 1).font.italic);
  EXPECT_EQ(ws.style(2, 2), wb.default_style());  // outside the area

  // Whole columns take a column style that new cells start with.
  Style bold = wb.create_style();
  bold.font.bold = true;
  StyleFlags b;
  b.font_bold = true;
  ws.apply_style(parse_area("D:D"), bold, b);
  EXPECT_TRUE(ws.style(500000, 3).font.bold);
  ws.set_value(7, 3, CellValue::string("x"));
  EXPECT_TRUE(ws.style(7, 3).font.bold);
  EXPECT_FALSE(ws.style(7, 4).font.bold);
  EXPECT_EQ(kind_of([&] { ws.apply_style(parse_area("A1:Z50000"), bold, b); }), ErrorKind::ArgumentOutOfRange);
}

TEST(EngineStyles, RowAndColumnStyles) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(2, 0, CellValue::number(5));
  ws.set_number_format(2, 0, "0.0");
  Style fill = wb.create_style();
  fill.set_pattern(FillPattern::Solid, Color::rgb(0xFFFFFF00), Color::automatic());
  StyleFlags shading;
  shading.cell_shading = true;
  ws.apply_row_style(2, fill, shading);
  EXPECT_EQ(ws.style(2, 0).fill.pattern, FillPattern::Solid);     // the cell it had
  EXPECT_EQ(ws.number_format(2, 0), "0.0");                       // keeps its own format
  EXPECT_EQ(ws.style(2, 9000).fill.pattern, FillPattern::Solid);  // and every other cell of the row
  EXPECT_EQ(ws.style(3, 0).fill.pattern, FillPattern::None);
  ws.insert_rows(0, 1);  // the row style moves with its row
  EXPECT_EQ(ws.style(3, 5).fill.pattern, FillPattern::Solid);

  Style wide = wb.create_style();
  wide.alignment.horizontal = TextAlignment::Right;
  ws.set_column_style(4, wide);
  EXPECT_EQ(ws.style(100, 4).alignment.horizontal, TextAlignment::Right);
  ws.clear_formats(parse_area("E101"));
  EXPECT_EQ(ws.style(100, 4), wb.default_style());
}

TEST(EngineStyles, AreaBordersOutlineAndInside) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Area a = parse_area("B2:D4");
  BorderLine thick{LineStyle::Thick, Color::rgb(0xFF0000FF)};
  BorderLine thin{LineStyle::Thin, Color::automatic()};
  for (BorderSide side : {BorderSide::Top, BorderSide::Bottom, BorderSide::Left, BorderSide::Right})
    ws.set_area_border(a, side, thick);
  ws.set_area_border(a, BorderSide::Horizontal, thin);
  EXPECT_EQ(ws.style(1, 2).borders[BorderSide::Top], thick);                   // C2: outline top
  EXPECT_EQ(ws.style(1, 2).borders[BorderSide::Bottom], thin);                 // inside line below it
  EXPECT_EQ(ws.style(2, 1).borders[BorderSide::Left], thick);                  // B3
  EXPECT_EQ(ws.style(2, 2).borders[BorderSide::Left].style, LineStyle::None);  // C3: no vertical lines
  EXPECT_EQ(ws.style(3, 3).borders[BorderSide::Bottom], thick);                // D4
  EXPECT_EQ(ws.style(3, 3).borders[BorderSide::Top], thin);
  EXPECT_FALSE(ws.style(0, 0).has_borders());
  EXPECT_EQ(kind_of([] {
              Borders b;
              b[BorderSide::Horizontal];
            }),
            ErrorKind::Argument);
}

TEST(EngineStyles, IsModifiedTellsWhichPartsDifferFromTheDefault) {
  Workbook wb;
  const Style& base = wb.default_style();
  Style s = wb.create_style();
  EXPECT_FALSE(is_modified(s, base, StyleModifyFlag::All));
  s.font.bold = true;
  s.borders[BorderSide::Top] = {LineStyle::Thin, Color::automatic()};
  s.set_number(10);
  using M = StyleModifyFlag;
  for (M m : {M::FontWeight, M::Font, M::TopBorder, M::Borders, M::NumberFormat, M::All})
    EXPECT_TRUE(is_modified(s, base, m)) << int(m);
  for (M m : {M::FontItalic, M::FontSize, M::LeftBorder, M::Diagonal, M::AlignmentSettings, M::CellShading,
              M::ProtectionSettings, M::HorizontalBorder})
    EXPECT_FALSE(is_modified(s, base, m)) << int(m);
  EXPECT_TRUE(s.is_percent());
  EXPECT_FALSE(s.is_date_time());
  s.set_number(14);
  EXPECT_TRUE(s.is_date_time());
  s.set_custom("yyyy-mm-dd");
  EXPECT_TRUE(s.is_date_time());
  s.set_custom("0.00%", true);  // a built-in code becomes its id
  EXPECT_EQ(s.number, 10);
  EXPECT_EQ(s.custom, "");
}

TEST(EngineStyles, NamedAndBuiltinStylesByName) {
  Workbook wb;
  ASSERT_EQ(wb.named_style_count(), 1u);
  EXPECT_EQ(wb.named_style(0).name, "Normal");

  const Style* good = wb.find_named_style("good");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->name, "Good");
  EXPECT_EQ(good->fill.foreground.to_argb(), 0xFFC6EFCEu);
  EXPECT_EQ(good->font.color.to_argb(), 0xFF006100u);
  EXPECT_EQ(wb.named_style_count(), 2u);
  EXPECT_EQ(wb.find_named_style("Good"), good);  // asked again: the same one

  const Style& h1 = wb.builtin_style(BuiltinStyle::Header1);
  EXPECT_EQ(h1.name, "Heading 1");
  EXPECT_EQ(h1.font.size, 15);
  EXPECT_EQ(h1.borders[BorderSide::Bottom].style, LineStyle::Thick);
  EXPECT_EQ(wb.builtin_style(BuiltinStyle::Percent).number, 9);
  EXPECT_EQ(wb.builtin_style(BuiltinStyle::FortyPercentAccent3).fill.foreground.theme, ThemeColorType::Accent3);
  EXPECT_EQ(builtin_style_name(BuiltinStyle::Comma1), std::string("Comma [0]"));

  Style mine = wb.create_style();
  mine.name = "Money";
  mine.set_number(7);
  wb.add_named_style(mine);
  ASSERT_TRUE(wb.find_named_style("MONEY"));
  EXPECT_EQ(wb.find_named_style("money")->number, 7);
  EXPECT_EQ(wb.find_named_style("No such style"), nullptr);

  // Applying a named style makes it the cell's parent.
  Worksheet& ws = wb.sheet(0);
  Style cell = ws.style(0, 0);
  apply_style_flags(cell, *wb.find_named_style("Money"), StyleFlags::everything());
  ws.set_style(0, 0, cell);
  EXPECT_EQ(ws.style(0, 0).parent_name, "Money");
  EXPECT_EQ(ws.style(0, 0).name, "");

  // The default style changes what unstyled cells show.
  Style big = wb.default_style();
  big.set_font_size(16);
  wb.set_default_style(big);
  EXPECT_EQ(ws.style(10, 10).font.size, 16);
  EXPECT_EQ(wb.named_style(0).font.size, 16);
}

// New workbooks start from one default and one "Normal": setting them in one workbook leaves every
// other workbook's, and they stay set through what rebuilds the pool or moves the content.
TEST(EngineStyles, DefaultStylesSetInOneWorkbookStayItsOwn) {
  Workbook before;
  Workbook wb;
  Style big = wb.default_style();
  big.set_font_size(16);
  wb.set_default_style(big);
  Workbook after;
  for (const Workbook* other : {&before, &after}) {
    EXPECT_EQ(other->default_style().font.size, 11);
    EXPECT_EQ(other->named_style(0).font.size, 11);
    EXPECT_EQ(other->named_style(0).name, "Normal");
    EXPECT_EQ(other->default_style().parent_name, "Normal");
  }
  const Style& normal = wb.named_style(0);
  big.set_font_size(18);
  wb.set_default_style(big);
  EXPECT_EQ(normal.font.size, 18);  // set once, the style keeps its place
  wb.remove_unused_styles();
  EXPECT_EQ(wb.default_style().font.size, 18);
  Workbook copy;
  copy.copy_of(wb);
  EXPECT_EQ(copy.default_style().font.size, 18);
  EXPECT_EQ(copy.named_style(0).font.size, 18);
  EXPECT_EQ(copy.named_style_count(), 1u);
  before.remove_unused_styles();
  EXPECT_EQ(before.default_style().font.size, 11);
  EXPECT_EQ(Workbook().default_style().font.size, 11);
}

TEST(EngineStyles, RangeChecksRefuseBadValues) {
  Style s;
  EXPECT_EQ(kind_of([&] { s.set_indent(251); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { s.set_rotation(91); }), ErrorKind::ArgumentOutOfRange);
  s.set_rotation(kVerticalText);
  EXPECT_EQ(kind_of([&] { s.set_font_size(0); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { s.set_font_name(""); }), ErrorKind::Argument);
  EXPECT_EQ(kind_of([&] { s.set_number(23); }), ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(kind_of([&] { s.set_gradient(Color::automatic(), Color::automatic(), GradientStyle::Vertical, 5); }),
            ErrorKind::ArgumentOutOfRange);
  EXPECT_EQ(s.alignment.rotation, kVerticalText);
  EXPECT_EQ(s.alignment.indent, 0);
}

// The text a value shows under a number format, as a spreadsheet shows it.
TEST(EngineStyles, NumberFormatsShowValuesAsASpreadsheetDoes) {
  struct Row {
    CellValue value;
    const char* format;  // "" is General; "#14" a built-in id
    const char* text;
  } rows[] = {
    {CellValue::number(1234.567), "0.00", "1234.57"},
    {CellValue::number(1234.567), "#,##0.00", "1,234.57"},
    {CellValue::number(1234567), "#,##0", "1,234,567"},
    {CellValue::number(-1234.5), "#,##0.00", "-1,234.50"},
    {CellValue::number(-2.25), "0.0", "-2.3"},
    {CellValue::number(-0.001), "0.00", "0.00"},
    {CellValue::number(5), "00000", "00005"},
    {CellValue::number(1234567890), "#,##0,,", "1,235"},
    {CellValue::number(0.5), "0%", "50%"},
    {CellValue::number(-0.1234), "0.00%", "-12.34%"},
    {CellValue::number(12345.678), "0.00E+00", "1.23E+04"},
    {CellValue::number(0.000123), "0.00E+00", "1.23E-04"},
    {CellValue::number(12345), "##0.0E+0", "12.3E+3"},
    {CellValue::number(1234.5), "#7", "$1,234.50 "},
    {CellValue::number(-1234.5), "#7", "($1,234.50)"},
    {CellValue::number(1234.5), "#44", " $1,234.50 "},
    {CellValue::number(0), "#43", " -   "},
    {CellValue::number(0), "0.00;-0.00;\"zero\"", "zero"},
    {CellValue::number(-5), "0;(0)", "(5)"},
    {CellValue::number(5), "\"Total: \"0", "Total: 5"},
    {CellValue::number(5), "0.0\" kg\"", "5.0 kg"},
    {CellValue::number(1.5), "[Red]0.00", "1.50"},
    {CellValue::number(1500), "[>=1000]#,##0,\"K\";0", "2K"},
    {CellValue::number(500), "[>=1000]#,##0,\"K\";0", "500"},
    {CellValue::number(1.5), "# ?/?", "1 1/2"},
    {CellValue::number(0.75), "# ?/?", " 3/4"},
    {CellValue::number(2.5), "?/?", "5/2"},
    // the last convergent of the continued fraction that fits, as Excel's export shows fractions
    // (123.456 as -123 26/57, not the nearer 31/68): 1/7, before 15/106
    {CellValue::number(3.14159), "# ?\?/?\?", "3  1/7 "},
    {CellValue::number(0.3), "# ?/8", " 2/8"},
    {CellValue::number(2), "# ?/?", "2    "},
    {CellValue::number(45352.5), "yyyy-mm-dd hh:mm", "2024-03-01 12:00"},
    {CellValue::number(45352.5), "#14", "3/1/2024"},
    {CellValue::number(45352.5), "#15", "1-Mar-24"},
    {CellValue::number(45352.5), "mmmm d, yyyy", "March 1, 2024"},
    {CellValue::number(45352.5), "dddd", "Friday"},
    {CellValue::number(0.75), "#18", "6:00 PM"},
    {CellValue::number(1.5), "#46", "36:00:00"},
    {CellValue::number(1.0 / 86400), "mm:ss.0", "00:01.0"},
    // A date put takes a date format; given General again, it shows the number it is.
    {CellValue::date_time(45352), "", "45352"},
    {CellValue::date_time(45352.25), "", "45352.25"},
    {CellValue::number(0.1 + 0.2), "", "0.3"},
    {CellValue::number(1e20), "", "1E+20"},
    {CellValue::number(123456789012.0), "", "1.23457E+11"},  // General fits 11 characters
    {CellValue::integer(42), "", "42"},
    {CellValue::integer(42), "0.00", "42.00"},
    {CellValue::number(12), "@", "12"},
    {CellValue::string("abc"), "0;0;0;\"[\"@\"]\"", "[abc]"},
    {CellValue::string("abc"), "0.00", "abc"},
    {CellValue::boolean(true), "0.00", "TRUE"},
    {CellValue::error(ErrorValue::Div0), "0.00", "#DIV/0!"},
    {CellValue::number(-1), "yyyy-mm-dd", "#######"},
    // Excel's reading of sections around General and text, elapsed times and era years. Each text is
    // what Gnumeric shows (ssconvert, format=preserve; it writes U+2212 for the minus) and, but for
    // the era years, LibreOffice (CSV of the cells as shown).
    {CellValue::number(-5), "#,##0;@", "-5"},  // one number section before the text section
    {CellValue::number(5), "#,##0;@", "5"},
    {CellValue::number(-5), "0.0;\"t\"@", "-5.0"},
    {CellValue::number(-1.2), "[Blue]General", "-1.2"},
    {CellValue::number(1.25), "[Red]General", "1.25"},
    {CellValue::number(-1.2), "[Red]General;[Blue]-General", "-1.2"},
    {CellValue::number(1234.5), "\"$\"General", "$1234.5"},
    {CellValue::number(2.5), "General\" kg\"", "2.5 kg"},
    {CellValue::number(0.5), "[>1]\"big\";General", "0.5"},
    {CellValue::number(123.456), "0;-0;0;General", "123"},
    {CellValue::string("abc"), "0;-0;0;General", "abc"},  // a text section of General shows the text
    {CellValue::string("abc"), "#,##0;\"<\"@\">\"", "<abc>"},
    {CellValue::string("abc"), "0;-0;;", ""},
    // A cell shows a negative elapsed time as a negative date, as Excel does (the others show its
    // sign, as TEXT does: EngineStyles.TextShowsNegativeElapsedTimes), but for a count of one unit.
    {CellValue::number(-28.0 / 24), "[hh]", "-28"},
    {CellValue::number(-1.5), "[h]:mm", "#######"},
    {CellValue::number(-0.5 / 24), "[mm]:ss", "#######"},
    {CellValue::number(1.5 / 24), "[h]", "1"},
    {CellValue::number(100.0 / 86400), "[ss]", "100"},
    {CellValue::number(28313), "ee-mm-dd", "1977-07-07"},  // "e" is the era's year
    {CellValue::number(28313), "e", "1977"},
    {CellValue::number(28313), "yy/mm/dd", "77/07/07"},
    {CellValue::number(-0.5), "hh:mm", "#######"},  // a clock time has no sign
    {CellValue::number(-1.2), "[h]:mm:ss", "#######"},
    {CellValue::number(-0.0001), "[h]:mm", "#######"},
    {CellValue::number(2.5), "[m]", "3600"},
    {CellValue::number(-3), "[<0]\"neg\";General", "neg"},
    {CellValue::number(-3.5), "[Red][<0]General;[Blue]General", "3.5"},
    {CellValue::number(-1234.5), "General;(General)", "(1234.5)"},
    {CellValue::number(0), "General;-General;\"zero\"", "zero"},
    {CellValue::number(-1234.5), "#,##0_);[Red](#,##0)", "(1,235)"},
    {CellValue::number(-0.5), "0%;@", "-50%"},
    {CellValue::number(12), "\"x\"@", "12"},  // a text section alone: a number shows as General
    {CellValue::number(-12), "@", "-12"},
    {CellValue::number(28313.75), "e-mm-dd hh:mm", "1977-07-07 18:00"},
  };
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  int row = 0;
  for (const Row& r : rows) {
    ws.set_value(row, 0, r.value);
    Style s = ws.style(row, 0);
    if (r.format[0] == '#' && r.format[1] >= '0' && r.format[1] <= '9')
      s.set_number(std::atoi(r.format + 1));
    else
      s.set_custom(r.format);
    ws.set_style(row, 0, s);
    EXPECT_EQ(ws.string_value(row, 0), r.text) << "format " << r.format;
    ++row;
  }
  // A quote prefix shows the text as it is.
  ws.set_value(row, 0, CellValue::string("abc"));
  Style q = ws.style(row, 0);
  q.quote_prefix = true;
  q.set_custom("\"x\"@");
  ws.set_style(row, 0, q);
  EXPECT_EQ(ws.string_value(row, 0), "abc");
}

// TEXT shows a negative elapsed time with its sign, as the other programs show it in cells too.
TEST(EngineStyles, TextShowsNegativeElapsedTimes) {
  const std::pair<const char*, const char*> rows[] = {
    {"=TEXT(-28/24,\"[hh]\")", "-28"},
    {"=TEXT(-1.5,\"[h]:mm\")", "-36:00"},
    {"=TEXT(-0.5/24,\"[mm]:ss\")", "-30:00"},
    {"=TEXT(-1.75,\"[h]:mm:ss\")", "-42:00:00"},
    {"=TEXT(-1.2,\"[h]:mm:ss\")", "-28:48:00"},
    {"=TEXT(-0.0001,\"[h]:mm\")", "-0:00"},
    {"=TEXT(-0.5,\"hh:mm\")", "#VALUE!"},
  };
  Workbook wb;
  for (const auto& [formula, text] : rows) {
    const CellValue v = wb.calculate_formula(formula);
    EXPECT_EQ(v.type() == CellType::Error ? error_text(v.as_error()) : v.as_string(), text) << formula;
  }
}
