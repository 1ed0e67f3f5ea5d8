// Sorting (engine/sort.h): the order of values under a key, the lines an area's sort moves with all
// they hold, what it refuses, and the sort state files keep (written, read, following shifts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/formula/text.h"
#include "engine/sort.h"
#include "engine/workbook.h"
#include "engine_packages.h"

using namespace engine;

namespace {

CellValue num(double d) { return CellValue::number(d); }
CellValue text(const char* s) { return CellValue::string(s); }

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1
                                            : 0; }

std::string xml_of(Workbook& wb) {
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  return engine_test::package_parts(sink.bytes)["xl/worksheets/sheet1.xml"];
}

std::unique_ptr<Workbook> round_trip(Workbook& wb, std::vector<FileWarning>* warnings = nullptr) {
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  LoadOptions lo;
  lo.warnings = warnings;
  return open_workbook_from_memory(sink.bytes, lo);
}

}  // namespace

TEST(EngineSort, ValuesOrderAsSpreadsheetProgramsOrderThem) {
  struct Case {
    const char* what;
    CellValue a, b;
    int expected;  // the sign of compare_for_sort(a, b)
    bool descending = false, case_sensitive = false, as_number = false;
    std::vector<std::string> list = {};
  };
  const std::vector<Case> cases = {
    {"numbers by value", num(2), num(10), -1},
    {"a date as its serial", CellValue::date_time(45000), num(44999.5), 1},
    {"numbers before texts", num(1e9), text("a"), -1},
    {"texts before logical values", text("zzz"), CellValue::boolean(false), -1},
    {"FALSE before TRUE", CellValue::boolean(false), CellValue::boolean(true), -1},
    {"logical values before errors", CellValue::boolean(true), CellValue::error(ErrorValue::Div0), -1},
    {"errors are equal", CellValue::error(ErrorValue::NA), CellValue::error(ErrorValue::Div0), 0},
    {"blanks last", CellValue(), CellValue::error(ErrorValue::NA), 1},
    {"an empty text is blank", text(""), num(1), 1},
    {"texts ignoring case", text("apple"), text("Banana"), -1},
    {"texts equal but for case", text("abc"), text("ABC"), 0},
    {"case-sensitive: lower case first", text("abc"), text("aBc"), -1, false, true},
    {"descending reverses", num(1), num(2), 1, true},
    {"descending: errors first", CellValue::error(ErrorValue::NA), num(5), -1, true},
    {"descending: blanks still last", CellValue(), num(1), 1, true},
    {"a number's text is a text", text("10"), num(11), 1},
    {"as a number, it is that number", text("10"), num(11), -1, false, false, true},
    {"custom list order", text("High"), text("low"), 1, false, false, false, {"Low", "Medium", "High"}},
    {"custom list before the rest", text("Zed"), text("High"), 1, false, false, false, {"Low", "Medium", "High"}},
    {"the rest in their own order", text("b"), text("a"), 1, false, false, false, {"Low"}},
  };
  for (const Case& c : cases) {
    SortOptions o;
    o.case_sensitive = c.case_sensitive;
    o.as_number = c.as_number;
    SortKey k{0, c.descending, c.list};
    EXPECT_EQ(sign(compare_for_sort(c.a, c.b, k, o, DateSystem::D1900)), c.expected) << c.what;
    EXPECT_EQ(sign(compare_for_sort(c.b, c.a, k, o, DateSystem::D1900)), -c.expected) << c.what << " (swapped)";
  }
}

TEST(EngineSort, RowsMoveWithValuesFormulasStylesCommentsAndLinks) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // A header, then rows of (group, amount, amount * 2, a formula reading the row above).
  ws.set_value(0, 0, text("group"));
  ws.set_value(0, 1, text("amount"));
  const std::vector<std::pair<const char*, double>> rows = {{"b", 3}, {"a", 2}, {"b", 1}, {"a", 4}};
  for (int32_t r = 1; r <= 4; ++r) {
    ws.set_value(r, 0, text(rows[size_t(r - 1)].first));
    ws.set_value(r, 1, num(rows[size_t(r - 1)].second));
    ws.set_formula(r, 2, "=B" + std::to_string(r + 1) + "*2");
    ws.set_formula(r, 3, "=$B$2+B" + std::to_string(r + 1));
  }
  Style bold = ws.style(1, 1);
  bold.font.bold = true;
  ws.set_style(3, 1, bold);  // the row of ("b", 1)
  ws.add_comment(4, 0, "the fourth");
  ws.add_hyperlink(Area::cell(2, 1), "https://example.com/a2");
  ws.set_value(6, 0, text("below the area"));

  SortOptions o;
  o.has_headers = true;
  o.keys = {{0, false, {}}, {1, true, {}}};  // group ascending, then amount descending
  const std::vector<int32_t> from = sort_area(ws, parse_area("A1:D5"), o);
  EXPECT_EQ(from, (std::vector<int32_t>{4, 2, 1, 3}));
  std::vector<std::string> groups;
  std::vector<double> amounts, doubled, plus_first;
  for (int32_t r = 1; r <= 4; ++r) {
    groups.emplace_back(ws.value(r, 0).as_string());
    amounts.push_back(ws.value(r, 1).as_double());
    doubled.push_back(ws.value(r, 2).as_double());
    plus_first.push_back(ws.value(r, 3).as_double());
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"a", "a", "b", "b"}));
  EXPECT_EQ(amounts, (std::vector<double>{4, 2, 3, 1}));
  EXPECT_EQ(doubled, (std::vector<double>{8, 4, 6, 2}));
  // Relative references move with their cell; $B$2 stays and reads what is there now.
  EXPECT_EQ(ws.formula(1, 3), "=$B$2+B2");
  EXPECT_EQ(plus_first, (std::vector<double>{8, 6, 7, 5}));
  EXPECT_EQ(ws.value(0, 0).as_string(), "group");
  EXPECT_EQ(ws.value(6, 0).as_string(), "below the area");
  EXPECT_TRUE(ws.style(4, 1).font.bold);
  EXPECT_FALSE(ws.style(3, 1).font.bold);
  ASSERT_EQ(ws.comments().size(), 1u);
  EXPECT_EQ(ws.comments()[0].cell, (CellPos{1, 0}));
  EXPECT_EQ(ws.hyperlinks()[0].area, Area::cell(2, 1));  // ("a", 2) was row 2 and is row 2 again
  ASSERT_TRUE(ws.sort_state());
  EXPECT_EQ(ws.sort_state()->area, parse_area("A2:D5"));
  EXPECT_EQ(ws.sort_state()->conditions,
            (std::vector<SortCondition>{{parse_area("A2:A5"), false, ""}, {parse_area("B2:B5"), true, ""}}));
}

// Lines whose keys are equal keep the order they had, under every key's direction, among many
// lines (where a sort does more than insert) and when a second key ties too.
TEST(EngineSort, LinesOfEqualKeysKeepTheirOrder) {
  struct Case {
    const char* what;
    std::vector<SortKey> keys;
  };
  const Case cases[] = {
    {"one key, ascending", {{0, false, {}}}},
    {"one key, descending", {{0, true, {}}}},
    {"two keys, the second tying too", {{0, false, {}}, {1, true, {}}}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    const int32_t lines = 300;
    for (int32_t r = 0; r < lines; ++r) {
      ws.set_value(r, 0, r % 3 == 0 ? text(r % 2 ? "b" : "a") : num(r * 7 % 5));
      ws.set_value(r, 1, num(r % 2));
      ws.set_value(r, 2, num(r));  // where the line was
    }
    SortOptions o;
    o.keys = c.keys;
    const std::vector<int32_t> from = sort_area(ws, Area{0, 0, lines - 1, 2}, o);
    ASSERT_EQ(from.size(), size_t(lines)) << c.what;
    for (int32_t r = 0; r < lines; ++r) ASSERT_EQ(ws.value(r, 2).as_double(), from[size_t(r)]) << c.what;
    for (int32_t r = 1; r < lines; ++r) {
      const int32_t a = from[size_t(r - 1)], b = from[size_t(r)];
      bool tie = true;
      for (const SortKey& k : c.keys)
        tie = tie && compare_for_sort(ws.value(r - 1, k.index), ws.value(r, k.index), k, o, DateSystem::D1900) == 0;
      if (tie) {
        EXPECT_LT(a, b) << c.what << " at line " << r;
      }
    }
  }
}

TEST(EngineSort, LongColumnsMoveTheirCellsWithTheirLines) {
  // Rows over several blocks of a column, columns with a cell in every row and with gaps (moved
  // another way), and an area that starts and ends inside blocks: each line's cells are found in
  // its new place, and the cells outside the area stay. The key ties (-0 with 0 too) and has
  // blanks, which come last in either order.
  struct Case {
    const char* what;
    int32_t first, last;
    bool descending;
  };
  const Case cases[] = {
    {"every row, from the first", 0, 2999, false},
    {"rows from inside a block to inside another", 500, 2700, true},
  };
  auto key_of = [](int32_t r) { return r % 11 == 5 ? -1.0 : double(r * 7919 % 1013); };  // -1: blank
  for (const Case& c : cases) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    const int32_t rows = 3000;
    for (int32_t r = 0; r < rows; ++r) {
      if (r % 11 != 5) ws.set_value(r, 0, num(r % 1013 == 0 && r % 2 ? -0.0 : key_of(r)));
      ws.set_value(r, 1, num(r));                                           // where the line was
      if (r % 5 != 0) ws.set_value(r, 2, text(std::to_string(r).c_str()));  // gaps
    }
    SortOptions o;
    o.keys = {{0, c.descending, {}}};
    const std::vector<int32_t> from = sort_area(ws, Area{c.first, 0, c.last, 2}, o);
    std::vector<int32_t> want;
    for (int32_t r = c.first; r <= c.last; ++r) want.push_back(r);
    std::stable_sort(want.begin(), want.end(), [&](int32_t a, int32_t b) {
      const double x = key_of(a), y = key_of(b);
      if (x < 0 || y < 0) return y < 0 && x >= 0;
      return c.descending ? x > y : x < y;
    });
    ASSERT_EQ(from, want) << c.what;
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t was = r < c.first || r > c.last ? r : want[size_t(r - c.first)];
      ASSERT_EQ(ws.value(r, 1).as_double(), was) << c.what << " row " << r;
      if (key_of(was) < 0)
        ASSERT_TRUE(ws.value(r, 0).is_empty()) << c.what << " row " << r;
      else
        ASSERT_EQ(ws.value(r, 0).as_double(), key_of(was)) << c.what << " row " << r;
      if (was % 5 == 0)
        ASSERT_TRUE(ws.value(r, 2).is_empty()) << c.what << " row " << r;
      else
        ASSERT_EQ(ws.value(r, 2).as_string(), std::to_string(was)) << c.what << " row " << r;
    }
  }
}

TEST(EngineSort, TextsSharingLongStartsOrderAsTheyCompare) {
  // Texts alike over their first characters and of every length around them, in both cases: the
  // order is that of comparing each two, ties in their lines' order.
  const char* const starts[] = {"", "a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghij", "abcdefghijklmnop"};
  const char* const ends[] = {"", "a", "B", " ", "z", "\xc3\xa9"};
  std::vector<CellValue> texts;
  for (const char* s : starts)
    for (const char* e : ends) {
      texts.push_back(text((std::string(s) + e).c_str()));
      std::string upper = std::string(s) + e;
      for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      texts.push_back(text(upper.c_str()));
    }
  // Texts of characters the collation ignores, their keys shorter than the others' starts.
  for (const std::string& s : {std::string("\x01"), std::string("\x01\0", 2), std::string("\x01\0\0", 3)})
    texts.push_back(CellValue::string(s));
  for (const bool case_sensitive : {false, true}) {
    SortOptions o;
    o.case_sensitive = case_sensitive;
    o.keys = {{0, false, {}}};
    std::vector<const CellValue*> values;
    for (size_t i = 0; i < texts.size(); ++i) values.push_back(&texts[(i * 37) % texts.size()]);
    std::vector<size_t> want(values.size());
    for (size_t i = 0; i < want.size(); ++i) want[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) {
      return compare_for_sort(*values[a], *values[b], o.keys[0], o, DateSystem::D1900) < 0;
    });
    EXPECT_EQ(sort_order(values, o, DateSystem::D1900), want) << "case-sensitive " << case_sensitive;
  }
}
TEST(EngineSort, RankedTextsOrderAsTheCollatorOrdersThem) {
  // The claim of formula::ascii_order_ranks, checked against the collator: every text of ranked
  // characters of up to two characters, of three over the characters whose weights are alike, and
  // the hard cases, put in the order of their ranks, compare with the next as the collator
  // compares them (equal exactly when their ranks are): the collator's order is then that one.
  const uint8_t* ranks = formula::ascii_order_ranks();
  ASSERT_NE(ranks, nullptr);
  std::string ranked_chars;
  for (int c = 1; c < 256; ++c)
    if (ranks[c]) ranked_chars += char(c);
  EXPECT_EQ(ranked_chars.size(), size_t(5 + 95)) << "tab to carriage return, space to '~'";
  for (const char c : std::string("\x01\x1f\x7f\x80\xc3\xff", 6)) EXPECT_EQ(ranks[uint8_t(c)], 0) << int(c);
  std::vector<std::string> texts = {"", std::string(32767, 'a'), std::string(32766, 'a') + "B",
                                    std::string(32767, 'A'), std::string(32766, 'a') + " ", "10", "9", "1 0",
                                    "a-b", "ab", "a b", "a\tb", "a\nb", "-ab", "a_b", "a.b", "a,b", "A.B",
                                    "item 10", "Item 9", "item  9", "x1", "x01", "x-1", "'a", "\"a\"", "a~", "~a"};
  for (const char a : ranked_chars) {
    texts.push_back(std::string(1, a));
    for (const char b : ranked_chars) texts.push_back(std::string{a, b});
  }
  const std::string alike = " \t\n-_.,;:'\"!?()[]{}@*/\\&#%`^+<=>|~$0aA";
  for (const char a : alike)
    for (const char b : alike)
      for (const char c : alike) texts.push_back(std::string{a, b, c});
  auto by_ranks = [&](const std::string& x, const std::string& y) {
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (ranks[uint8_t(x[i])] != ranks[uint8_t(y[i])]) return ranks[uint8_t(x[i])] < ranks[uint8_t(y[i])] ? -1 : 1;
    return x.size() < y.size() ? -1 : x.size() > y.size();
  };
  std::sort(texts.begin(), texts.end(), [&](const std::string& x, const std::string& y) { return by_ranks(x, y) < 0; });
  for (size_t i = 1; i < texts.size(); ++i) {
    const std::string &x = texts[i - 1], &y = texts[i];
    ASSERT_EQ(sign(formula::compare_text(x, y)), by_ranks(x, y)) << "'" << x.substr(0, 20) << "' '" << y.substr(0, 20) << "'";
  }
}

TEST(EngineSort, SortedLinesAreInTheOrderOfComparingTheirValues) {
  // Random lines of three keys against the lines ordered by compare_for_sort, key after key, ties
  // in their lines' order: a key of texts of ranked characters only (and a few numbers), one with
  // accented texts among them, and one of every kind of value, in both orders and both cases. The
  // texts repeat, differ in case, share long starts and end in digits, punctuation and spaces.
  std::mt19937 rng(90);
  const std::vector<std::string> starts = {"", "a", "A", "item", "ITEM ", "abcdefgh", "abcdefghi", "ABCDEFGHIJ", "x-", "10", "9"};
  const std::vector<std::string> ranked_ends = {"", "a", "b", "B", " ", "  ", "-", "_", ".", "0", "1", "10", "9", "\t", "~", "a b", "ab"};
  const std::vector<std::string> other_ends = {"\xc3\xa9", "\xc3\x89", "e\xcc\x81", "\xc3\x9f", "ss", "\xef\xbc\xa1", "\xe2\x80\x8b"};
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  auto ranked_text = [&] { return pick(starts) + pick(ranked_ends) + (rng() % 4 == 0 ? pick(ranked_ends) : ""); };
  std::vector<std::string> pool;
  for (int i = 0; i < 40; ++i) pool.push_back(ranked_text());
  for (int i = 0; i < 10; ++i) pool.push_back(pick(starts) + pick(other_ends) + pick(ranked_ends));
  pool.push_back(std::string(32767, 'b'));
  pool.push_back(std::string(32766, 'B') + "a");
  auto any_value = [&]() -> CellValue {
    switch (rng() % 8) {
    case 0: return CellValue();
    case 1: return num(double(int(rng() % 7)) - 3);
    case 2: return CellValue::boolean(rng() % 2);
    case 3: return CellValue::error(ErrorValue(rng() % 7));
    case 4: return text("");
    default: return CellValue::string(pool[rng() % pool.size()]);
    }
  };
  const size_t lines = 600;
  std::vector<CellValue> cells;
  for (size_t i = 0; i < lines; ++i) {
    cells.push_back(rng() % 10 == 0 ? num(rng() % 3) : CellValue::string(rng() % 5 ? pool[rng() % 40] : ranked_text()));
    cells.push_back(rng() % 6 ? CellValue::string(pool[rng() % pool.size()]) : num(rng() % 3));
    cells.push_back(any_value());
  }
  // The first key with a custom list too, and texts read as numbers.
  const std::vector<std::string> list = {"ITEM a", "b", "9"};
  for (const bool descending : {false, true})
    for (const bool case_sensitive : {false, true})
      for (const bool listed : {false, true}) {
        SortOptions o;
        o.case_sensitive = case_sensitive;
        o.as_number = listed;
        o.keys = {{0, descending, listed ? list : std::vector<std::string>()}, {1, !descending, {}}, {2, descending, {}}};
        std::vector<const CellValue*> values;
        for (const CellValue& c : cells) values.push_back(&c);
        std::vector<size_t> want(lines);
        for (size_t i = 0; i < lines; ++i) want[i] = i;
        std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) {
          for (size_t k = 0; k < 3; ++k)
            if (const int c = compare_for_sort(cells[a * 3 + k], cells[b * 3 + k], o.keys[k], o, DateSystem::D1900)) return c < 0;
          return false;
        });
        EXPECT_EQ(sort_order(values, o, DateSystem::D1900), want) << "descending " << descending << ", case-sensitive " << case_sensitive << ", listed " << listed;
        // The first key alone: its ties keep their lines' order.
        o.keys.resize(1);
        std::vector<const CellValue*> firsts;
        for (size_t i = 0; i < lines; ++i) firsts.push_back(&cells[i * 3]);
        std::vector<size_t> by_line(lines);
        for (size_t i = 0; i < lines; ++i) by_line[i] = i;
        std::stable_sort(by_line.begin(), by_line.end(), [&](size_t a, size_t b) {
          return compare_for_sort(cells[a * 3], cells[b * 3], o.keys[0], o, DateSystem::D1900) < 0;
        });
        EXPECT_EQ(sort_order(firsts, o, DateSystem::D1900), by_line) << "one key; descending " << descending << ", listed " << listed;
      }
}

TEST(EngineSort, ColumnsSortLeftToRight) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const double keys[] = {30, 10, 20};
  for (int32_t c = 0; c < 3; ++c) {
    ws.set_value(0, c + 1, num(keys[c]));
    ws.set_value(1, c + 1, text(std::string(1, char('x' + c)).c_str()));
  }
  ws.set_value(0, 0, text("key"));
  SortOptions o;
  o.left_to_right = true;
  o.has_headers = true;
  o.keys = {{0, false, {}}};
  EXPECT_EQ(sort_area(ws, parse_area("A1:D2"), o), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(ws.value(1, 1).as_string(), "y");
  EXPECT_EQ(ws.value(1, 3).as_string(), "x");
  EXPECT_EQ(ws.value(0, 0).as_string(), "key");
  ASSERT_TRUE(ws.sort_state());
  EXPECT_TRUE(ws.sort_state()->by_columns);
  EXPECT_EQ(ws.sort_state()->conditions[0].area, parse_area("B1:D1"));
}

TEST(EngineSort, RefusalsChangeNothing) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int32_t r = 0; r < 4; ++r) ws.set_value(r, 0, num(4 - r));
  ws.set_array_formula(parse_area("C3:C4"), "=A3:A4*2");
  ws.merge(parse_area("E1:F1"));
  SortOptions keyed;
  keyed.keys = {{0, false, {}}};
  struct Case {
    const char* what;
    SortOptions options;
    const char* area;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
    {"no key", SortOptions(), "A1:A4", ErrorKind::Argument},
    {"a key outside the area", [] { SortOptions o; o.keys = {{3, false, {}}}; return o; }(), "A1:B4", ErrorKind::ArgumentOutOfRange},
    {"an array formula in the lines", keyed, "A1:C4", ErrorKind::InvalidOperation},
    {"a merged area in the lines", keyed, "A1:F4", ErrorKind::InvalidOperation},
  };
  for (const Case& c : cases) {
    try {
      sort_area(ws, parse_area(c.area), c.options);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
    }
    EXPECT_EQ(ws.value(0, 0).as_double(), 4) << c.what;
    EXPECT_FALSE(ws.sort_state()) << c.what;
  }
}

TEST(EngineSort, StatesAreWrittenReadAndFollowTheirCells) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int32_t r = 0; r < 5; ++r) {
    ws.set_value(r, 0, num(10 - r));
    ws.set_value(r, 4, text(r % 2 ? "Low" : "High"));
  }
  ws.set_auto_filter(parse_area("E1:E5"));
  SortOptions o;
  o.keys = {{4, true, {"Low", "High"}}};
  o.has_headers = true;
  o.case_sensitive = true;
  sort_area(ws, parse_area("E1:E5"), o);  // in the filter's range: the filter's state
  o = SortOptions();
  o.keys = {{0, false, {}}};
  sort_area(ws, parse_area("A1:A5"), o);  // the sheet's
  ASSERT_TRUE(ws.filter_sort_state());
  EXPECT_EQ(ws.filter_sort_state()->area, parse_area("E2:E5"));

  const std::string xml = xml_of(wb);
  EXPECT_NE(xml.find("<autoFilter ref=\"E1:E5\"><sortState ref=\"E2:E5\" caseSensitive=\"1\"><sortCondition "
                     "descending=\"1\" ref=\"E2:E5\" customList=\"Low,High\"/></sortState></autoFilter>"
                     "<sortState ref=\"A1:A5\"><sortCondition ref=\"A1:A5\"/></sortState>"),
            std::string::npos)
    << xml;
  std::vector<FileWarning> warnings;
  auto back = round_trip(wb, &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back->sheet(0).sort_state(), ws.sort_state());
  EXPECT_EQ(back->sheet(0).filter_sort_state(), ws.filter_sort_state());

  // Rows inserted above move them; a deleted key column takes the state whose only key it was.
  ws.insert_rows(0, 2);
  EXPECT_EQ(ws.sort_state()->area, parse_area("A3:A7"));
  EXPECT_EQ(ws.filter_sort_state()->conditions[0].area, parse_area("E4:E7"));
  ws.delete_columns(0, 1);
  EXPECT_FALSE(ws.sort_state());
  EXPECT_EQ(ws.filter_sort_state()->area, parse_area("D4:D7"));
  // A new auto-filter range drops its state.
  ws.set_auto_filter(parse_area("A1:B2"));
  EXPECT_FALSE(ws.filter_sort_state());
}

TEST(EngineSort, AFilesSortByColourIsNamedAndLeftOut) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, num(1));
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  const std::string xlsx = engine_test::edit_part(sink.bytes, "xl/worksheets/sheet1.xml", [](std::string s) {
    return engine_test::replace(s, "</sheetData>",
                                "</sheetData><sortState ref=\"A1:B9\"><sortCondition sortBy=\"cellColor\" ref=\"A1:A9\"/>"
                                "<sortCondition descending=\"true\" ref=\"B1:B9\"/></sortState>");
  });
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto back = open_workbook_from_memory(xlsx, lo);
  ASSERT_TRUE(back->sheet(0).sort_state());
  EXPECT_EQ(back->sheet(0).sort_state()->conditions, (std::vector<SortCondition>{{parse_area("B1:B9"), true, ""}}));
  // The condition is named, and the attribute that makes it one of colours.
  ASSERT_EQ(warnings.size(), 2u);
  std::string said;
  for (const FileWarning& w : warnings) said += w.description + "\n";
  EXPECT_NE(said.find("sorts by colour or icon"), std::string::npos) << said;
  EXPECT_NE(said.find("the attribute sortBy of sortCondition"), std::string::npos) << said;
}

// The blank lines past the last value stay where they are: a sort of whole columns costs what its
// values do, and gives every line's place.
TEST(EngineSort, WholeColumnsSortTheirValues) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, num(2));
  ws.set_value(1, 0, num(1));
  ws.add_comment(5, 0, "below the values");
  SortOptions o;
  o.keys = {{0, false, {}}};
  const std::vector<int32_t> from = sort_area(ws, Area{0, 0, kMaxRow, 1}, o);
  ASSERT_EQ(from.size(), size_t(kMaxRow) + 1);
  EXPECT_EQ((std::vector<int32_t>(from.begin(), from.begin() + 3)), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(from.back(), kMaxRow);
  EXPECT_EQ(ws.value(0, 0).as_double(), 1);
  EXPECT_EQ(ws.comments()[0].cell, (CellPos{5, 0}));
  EXPECT_EQ(ws.sort_state()->area, (Area{0, 0, kMaxRow, 1}));
}

// A formula that outgrows a file's length where it lands refuses the sort before anything
// changes: the saved workbook is the one saved before, part for part.
TEST(EngineSort, AFormulaThatOutgrowsItsLengthRefusesAndChangesNothing) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int32_t r = 0; r < 10; ++r) ws.set_value(r, 0, num(10 - r));
  // B1 reads A9 and is as long as a formula may be: at B10 (A1 sorts last) it reads A18.
  const std::string padding(kMaxFormulaUnits - std::string("A9&\"\"").size(), 'x');
  ws.set_formula(0, 1, "=A9&\"" + padding + "\"");
  ws.set_value(4, 2, text("keep me"));
  Style bold = ws.style(0, 0);
  bold.font.bold = true;
  ws.set_style(2, 0, bold);
  ws.set_row_style_id(3, wb.styles().intern(bold));
  ws.set_column_style_id(2, wb.styles().intern(bold));
  ws.add_comment(5, 0, "a note");
  ws.add_hyperlink(Area::cell(6, 2), "https://example.com/");
  ws.merge(parse_area("E1:F1"));
  auto v = std::make_shared<DataValidation>();
  v->areas = {parse_area("A1:A10")};
  ws.rules().validations.push_back(v);
  auto cf = std::make_shared<ConditionalFormat>();
  cf->areas = {parse_area("C1:C10")};
  cf->rules.push_back(std::make_shared<ConditionalRule>());
  cf->rules.back()->formula1 = "1";
  cf->rules.back()->formula2 = "5";
  ws.rules().conditional_formats.push_back(cf);
  wb.add_name("Keys", "=Sheet1!$A$1:$A$10");
  ws.set_auto_filter(parse_area("A1:C10"));
  auto saved = [&] { return engine_test::saved_parts(wb); };
  const auto before = saved();
  SortOptions o;
  o.keys = {{0, false, {}}};
  try {
    sort_area(ws, parse_area("A1:C10"), o);
    ADD_FAILURE() << "not refused";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("B10"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(ws.sort_state());
  EXPECT_FALSE(ws.filter_sort_state());
  EXPECT_EQ(ws.value(0, 0).as_double(), 10);
  EXPECT_EQ(ws.value(4, 2).as_string(), "keep me");
  const auto after = saved();
  for (const auto& [name, part] : before) EXPECT_EQ(after.at(name), part) << name;
  EXPECT_EQ(after.size(), before.size());
}

// Cells that are not stored show their row's or column's style wherever lines go, in memory and
// in the file; stored cells take their own style with them.
TEST(EngineSort, EmptyCellsKeepTheStyleOfTheirRowOrColumn) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style bold = ws.style(0, 0);
  bold.font.bold = true;
  Style italic = ws.style(0, 0);
  italic.font.italic = true;
  ws.set_column_style_id(1, wb.styles().intern(bold));
  ws.set_row_style_id(5, wb.styles().intern(italic));
  for (int32_t r = 0; r < 6; ++r) ws.set_value(r, 0, num(6 - r));
  ws.set_value(5, 2, text("in the italic row"));  // C6: stored, italic, goes to C1
  SortOptions o;
  o.keys = {{0, false, {}}};
  sort_area(ws, parse_area("A1:C6"), o);
  auto check = [&](Worksheet& s, const char* when) {
    for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(s.value(r, 0).as_double(), r + 1) << when;
    for (int32_t r = 0; r < 5; ++r) EXPECT_TRUE(s.style(r, 1).font.bold) << when << " B" << r + 1;
    EXPECT_TRUE(s.style(5, 1).font.italic) << when;  // B6: the row's style first
    EXPECT_TRUE(s.style(0, 2).font.italic) << when;
    EXPECT_EQ(s.value(0, 2).as_string(), "in the italic row") << when;
    EXPECT_TRUE(s.style(5, 2).font.italic) << when;  // C6: not stored, in the italic row
    EXPECT_FALSE(s.style(4, 2).font.italic) << when;
  };
  check(ws, "in memory");
  auto back = round_trip(wb);
  check(back->sheet(0), "after a save");
}
