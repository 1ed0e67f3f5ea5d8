// Searching a sheet: what is looked in, how a key meets a cell, the order, the start and the area,
// and formulas by their text.
#include <gtest/gtest.h>

#include <functional>

#include "engine/errors.h"
#include "engine/find.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

struct Sheet {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  Style bold;
  Sheet() {
    s.set_value(0, 0, CellValue::string("Banana"));  // A1
    s.set_value(0, 1, CellValue::string("apple banana"));
    s.set_value(0, 2, CellValue::string("BANANA"));
    // Row 2 holds 5 three times, as a number, a text and a date, so the cases can tell a match by
    // type from one by what is shown.
    s.set_value(1, 0, CellValue::integer(5));  // A2
    s.set_value(1, 1, CellValue::string("5"));
    s.set_value(1, 2, CellValue::date_time(5));
    s.set_formula(2, 0, "A1");  // A3: "Banana"
    s.set_formula(2, 1, "\"x\"&\"ban\"");
    s.set_value(3, 0, CellValue::boolean(true));  // A4
    s.set_value(3, 1, CellValue::error(ErrorValue::NA));
    // With no value in C4, only a search that looks in comments can end there.
    s.add_comment(3, 2, "a note on Bananas");  // C4, no value
    // Starting from the workbook's default style makes bold the one difference, and D1 is the only
    // cell given it.
    bold = wb.default_style();
    bold.font.bold = true;
    s.set_value(0, 3, CellValue::string("bold"));  // D1
    s.set_style(0, 3, bold);
  }
};

std::string where(const std::optional<CellPos>& found) {
  return found ? cell_name(found->row, found->column) : "none";
}

}  // namespace

// Each case changes only the options it names. The defaults compare whole texts without regard to
// case, forward and row by row, which is why "banana" finds A1 and why B1, "apple banana", needs
// another look_at.
TEST(EngineFind, KeysMeetCellsAsTheOptionsSay) {
  using Set = std::function<void(FindOptions&, const Sheet&)>;
  const Set plain = [](FindOptions&, const Sheet&) {};
  // The start itself is not searched: the number 5 after A2 gives B2, and after B2 gives C2. Nor
  // does a search wrap round to the top, so the typed search for 5 after A2 ends with "none"
  // although A2 would match.
  auto after = [](int32_t row, int32_t column) { return CellPos{row, column}; };
  struct Case {
    const char* what;
    // An empty key is allowed when a style is set, and then the style alone decides. With both, a
    // cell must meet both: D1 is bold but does not read "banana".
    CellValue key;
    // Takes the sheet as well, because the style cases read the bold style from the same workbook
    // that is searched.
    Set set;
    // For the formula text case, "ban" after C1 passes over A3, whose value is "Banana" but whose
    // text is "=A1", and stops at B3, where the formula's own text holds "ban".
    const char* found;
  } cases[] = {
    {"whole text, any case, row by row", CellValue::string("banana"), plain, "A1"},
    {"by case: no whole match", CellValue::string("banana"),
     [](FindOptions& o, const Sheet&) { o.case_sensitive = true; }, "none"},
    {"column by column backward", CellValue::string("banana"),
     [](FindOptions& o, const Sheet&) { o.by_rows = false, o.backward = true; }, "C1"},
    {"backward from a start", CellValue::string("banana"),
     [&](FindOptions& o, const Sheet&) { o.backward = true, o.after = after(0, 2); }, "A1"},
    {"a start far off the stored cells", CellValue::string("banana"),
     [&](FindOptions& o, const Sheet&) { o.after = after(1, 9); }, "A3"},
    {"contained", CellValue::string("NAN"), [](FindOptions& o, const Sheet&) { o.look_at = LookAt::Contains; }, "A1"},
    {"at the end, after a start", CellValue::string("ana"),
     [&](FindOptions& o, const Sheet&) { o.look_at = LookAt::EndWith, o.after = after(0, 0); }, "B1"},
    {"at the start", CellValue::string("APP"), [](FindOptions& o, const Sheet&) { o.look_at = LookAt::StartWith; }, "B1"},
    {"formulas only, by their text", CellValue::string("=a1"),
     [](FindOptions& o, const Sheet&) { o.look_in = LookIn::OnlyFormulas; }, "A3"},
    {"a formula's result among values", CellValue::string("banana"),
     [&](FindOptions& o, const Sheet&) { o.after = after(0, 2); }, "A3"},
    {"values of cells without formulas", CellValue::string("banana"),
     [&](FindOptions& o, const Sheet&) { o.look_in = LookIn::ValuesExcludeFormulaCell, o.after = after(0, 2); }, "none"},
    {"formula text where there is one, else the value", CellValue::string("ban"),
     [&](FindOptions& o, const Sheet&) { o.look_in = LookIn::Formulas, o.look_at = LookAt::Contains, o.after = after(0, 2); },
     "B3"},
    {"a number", CellValue::number(5), plain, "A2"},
    {"a number spelled by a text", CellValue::number(5), [&](FindOptions& o, const Sheet&) { o.after = after(1, 0); }, "B2"},
    {"a number as a date", CellValue::number(5), [&](FindOptions& o, const Sheet&) { o.after = after(1, 1); }, "C2"},
    {"a number, by type", CellValue::number(5),
     [&](FindOptions& o, const Sheet&) { o.type_sensitive = true, o.after = after(1, 0); }, "none"},
    {"a text by what a number shows", CellValue::string("5"), plain, "A2"},
    {"a text, by type", CellValue::string("5"), [](FindOptions& o, const Sheet&) { o.type_sensitive = true; }, "B2"},
    {"a text read as a number, by type", CellValue::string("5"),
     [&](FindOptions& o, const Sheet&) { o.convert_numeric = true, o.type_sensitive = true, o.after = after(1, 0); }, "none"},
    {"a text with a space is no number", CellValue::string(" 5"),
     [](FindOptions& o, const Sheet&) { o.convert_numeric = true, o.type_sensitive = true; }, "none"},
    {"a boolean", CellValue::boolean(true), plain, "A4"},
    {"an error", CellValue::error(ErrorValue::NA), plain, "B4"},
    {"an expression, whole", CellValue::string("b.n+ana"), [](FindOptions& o, const Sheet&) { o.regex = true; }, "A1"},
    {"an expression by case", CellValue::string("AN"),
     [](FindOptions& o, const Sheet&) { o.regex = true, o.case_sensitive = true, o.look_at = LookAt::Contains; }, "C1"},
    {"an expression at the end", CellValue::string("e b"),
     [](FindOptions& o, const Sheet&) { o.regex = true, o.look_at = LookAt::EndWith; }, "none"},
    {"an expression at the start", CellValue::string("a.p"),
     [](FindOptions& o, const Sheet&) { o.regex = true, o.look_at = LookAt::StartWith; }, "B1"},
    {"comments", CellValue::string("bananas"),
     [](FindOptions& o, const Sheet&) { o.look_in = LookIn::Comments, o.look_at = LookAt::Contains; }, "C4"},
    {"a style alone", CellValue(), [](FindOptions& o, const Sheet& t) { o.style = t.bold; }, "D1"},
    {"a style and a key", CellValue::string("banana"), [](FindOptions& o, const Sheet& t) { o.style = t.bold; }, "none"},
    {"within an area", CellValue::string("banana"),
     [](FindOptions& o, const Sheet&) { o.area = Area{0, 1, 1, 2}; }, "C1"},
  };
  for (const Case& c : cases) {
    // The sheet has to exist before c.set runs, since the setter may copy a style out of it.
    Sheet t;
    FindOptions o;
    c.set(o, t);
    EXPECT_EQ(where(find(t.s, c.key, o)), c.found) << c.what;
  }
  Sheet t;
  FindOptions comments;
  comments.look_in = LookIn::Comments;
  EXPECT_THROW(find(t.s, CellValue::number(1), comments), EngineError) << "comments hold text only";
  // The same empty key is accepted in the table above once a style is given; with neither there is
  // nothing to compare.
  EXPECT_THROW(find(t.s, CellValue()), EngineError) << "no key and no style";
  FindOptions regex;
  regex.regex = true;
  // The group is never closed. A malformed expression has to surface as the engine's own error
  // type.
  EXPECT_THROW(find(t.s, CellValue::string("(a"), regex), EngineError);
}

TEST(EngineFind, FormulasAreFoundByTheirText) {
  Sheet t;
  struct Case {
    const char* text;
    // When false the whole formula must match, with or without its leading "=": "a1" and "=A1"
    // both find A3, while "A" finds nothing.
    bool contains;
    // As with find, the search goes on behind this cell and does not wrap: "=" after B3 gives
    // "none", though A3 and B3 both contain it.
    std::optional<CellPos> after;
    const char* found;
  } cases[] = {
    {"a1", false, std::nullopt, "A3"},
    {"=A1", false, std::nullopt, "A3"},
    {"A", false, std::nullopt, "none"},
    {"BAN", true, std::nullopt, "B3"},
    {"=", true, CellPos{2, 1}, "none"},
    {"banana", true, std::nullopt, "none"},  // a value is no formula
  };
  for (const Case& c : cases)
    EXPECT_EQ(where(find_formula(t.s, c.text, c.contains, c.after)), c.found) << c.text;
  // An empty text is contained in any formula, so it is refused in both modes instead of matching
  // the first one.
  EXPECT_THROW(find_formula(t.s, "", false), EngineError);
  EXPECT_THROW(find_formula(t.s, "", true), EngineError);
}

TEST(EngineFind, AnExpressionOverALongTextEndsWithoutACrash) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  // A matcher that recurses once per repeated character would go some 32767 calls deep here and
  // could exhaust the stack; the search must still return A1.
  s.set_value(0, 0, CellValue::string(std::string(32767, 'a')));  // the longest text a cell holds
  // The "!" keeps the second expression from ever reaching its end, so a backtracking matcher
  // tries each way to split 30 letters into groups, 2^29 of them.
  s.set_value(1, 0, CellValue::string(std::string(30, 'a') + "!"));
  FindOptions o;
  o.regex = true;
  o.look_at = LookAt::Contains;
  EXPECT_EQ(where(find(s, CellValue::string("a(a|b)*$"), o)), "A1");
  // Limits the search to A2. The expression would match the letters of A1, and the search would
  // end there without meeting the costly text.
  o.area = Area::cell(1, 0);
  EXPECT_THROW(find(s, CellValue::string("^(a+)+$"), o), EngineError) << "backtracking without end is refused";
}
