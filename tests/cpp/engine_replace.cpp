// Replacing in the cells of a workbook or of one sheet: texts in texts (by case, whole or in part, a
// value of its own for a whole match), values written from a placeholder on, and values by value;
// formulas stay, and an edit that cannot finish changes nothing.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/replace.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

// Tests the three replace calls on a small workbook of two sheets, by the count each returns and
// the cells it leaves. Book is built anew where a case needs untouched cells, since the calls edit
// in place. Its wb must stay declared before one and two, which are initialised from it.
struct Book {
  Workbook wb;
  Worksheet& one = wb.sheet(0);
  Worksheet& two = wb.add_sheet("Two");
  Book() {
    one.set_value(0, 0, CellValue::string("x-X-x"));
    one.set_value(1, 0, CellValue::string("X"));
    one.set_formula(2, 0, "\"x\"&\"x\"");
    two.set_value(0, 0, CellValue::string("axxa"));
    two.set_value(1, 0, CellValue::number(1));
  }
};

// The closure copies the text, but made and whole stay pointers, so what they point to must
// outlive the call to replace.
ReplaceBy by_text(const std::string& text, int* made = nullptr, const CellValue* whole = nullptr) {
  return {[=] {
            if (made) ++*made;
            return text;
          },
          whole};
}

}  // namespace

TEST(EngineReplace, TextsAreReplacedByTheOptionsAndFormulasStay) {
  struct Case {
    const char* what;
    ReplaceOptions options;
    size_t changed;
    const char *a1, *a2, *two_a1;
  } cases[] = {
    {"by case", {true, false}, 2, "y-X-y", "X", "ayya"},
    {"ignoring case", {false, false}, 3, "y-y-y", "y", "ayya"},
    {"whole texts", {false, true}, 1, "x-X-x", "y", "axxa"},
  };
  for (const Case& c : cases) {
    Book b;
    int made = 0;
    // Cells are counted, not matches: by case, A1 of both sheets changes, giving 2 although four
    // x's are replaced.
    EXPECT_EQ(replace(b.wb, "x", by_text("y", &made), c.options), c.changed) << c.what;
    EXPECT_EQ(made, 1) << c.what << ": the text is made once";
    EXPECT_EQ(b.one.value(0, 0), CellValue::string(c.a1)) << c.what;
    EXPECT_EQ(b.one.value(1, 0), CellValue::string(c.a2)) << c.what;
    EXPECT_EQ(b.two.value(0, 0), CellValue::string(c.two_a1)) << c.what;
    EXPECT_TRUE(b.one.find_cell(2, 0)->has_formula()) << c.what;
  }
  Book b;
  int made = 0;
  EXPECT_EQ(replace(b.wb, "absent", by_text("y", &made)), 0u);
  EXPECT_EQ(made, 0) << "nothing found makes no text";
  EXPECT_EQ(replace(b.two, "x", by_text("")), 1u);  // one sheet only
  EXPECT_EQ(b.two.value(0, 0), CellValue::string("aa"));
  EXPECT_EQ(b.one.value(0, 0), CellValue::string("x-X-x"));
  const CellValue seven = CellValue::integer(7);
  ReplaceOptions any_case;
  any_case.case_sensitive = false;
  // Two!A1 is "aa" by now, so only the first sheet matches: "X" as a whole, "x-X-x" in part.
  EXPECT_EQ(replace(b.wb, "x", by_text("7", nullptr, &seven), any_case), 2u);
  EXPECT_EQ(b.one.value(1, 0), seven);  // the whole text: the value
  EXPECT_EQ(b.one.value(0, 0), CellValue::string("7-7-7"));
  EXPECT_THROW(replace(b.wb, "", by_text("y")), EngineError);
}

TEST(EngineReplace, ValuesFromAPlaceholderOnAreWrittenOrNone) {
  Book b;
  b.two.set_value(5, 5, CellValue::string("[v]"));
  b.one.set_value(0, 3, CellValue::string("[v]"));
  const std::vector<CellValue> values = {CellValue::integer(1), CellValue::integer(2)};
  // Each of the two placeholders gives way to 1, with 2 in the cell below, so 4 cells are written.
  EXPECT_EQ(replace_with_values(b.wb, "[v]", values, true), 4u);
  EXPECT_EQ(b.one.value(1, 3), CellValue::integer(2));
  EXPECT_EQ(b.two.value(6, 5), CellValue::integer(2));

  Book refused;
  refused.one.set_value(0, 3, CellValue::string("[v]"));
  refused.two.set_value(0, 3, CellValue::string("[v]"));
  // The array fills D2:D3, and the second value for the placeholder in D1 would land inside it.
  // The first sheet has no such obstacle, yet must stay unchanged too.
  refused.two.set_array_formula(Area{1, 3, 2, 3}, "{1;2}");
  EXPECT_THROW(replace_with_values(refused.wb, "[v]", values, true), EngineError);
  EXPECT_EQ(refused.one.value(0, 3), CellValue::string("[v]")) << "the sheet before the refusal is unchanged";
  EXPECT_EQ(refused.two.value(0, 3), CellValue::string("[v]"));
  EXPECT_EQ(refused.two.value(1, 3).as_double(), 1);

  // b still holds the values written above: a 2 in D2 of the first sheet and another in F7 of Two.
  EXPECT_EQ(replace_values(
              b.wb, [](const CellValue& v) { return v == CellValue::integer(2); }, CellValue::string("two")),
            2u);
  EXPECT_EQ(b.one.value(1, 3), CellValue::string("two"));
}
