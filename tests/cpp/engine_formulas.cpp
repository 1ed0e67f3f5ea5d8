// Formula module of the engine: values against a spreadsheet program's, parsing and printing in
// both notations, calculation order and circular references.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/number_format.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

struct Case {
  std::string cell, formula, kind, value;
};

// The workbook of engine_formulas.tsv: its data, its names, and its cases.
struct Fixture {
  std::unique_ptr<Workbook> wb = std::make_unique<Workbook>();
  std::vector<Case> cases;

  Fixture() {
    std::ifstream in(std::string(ENGINE_FIXTURES) + "/engine_formulas.tsv");
    EXPECT_TRUE(in.good()) << "engine_formulas.tsv not found";
    std::string line;
    std::vector<std::vector<std::string>> data, names;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto f = split_tabs(line);
      if (f[0] == "data")
        data.push_back(f);
      else if (f[0] == "name")
        names.push_back(f);
      else if (f[0] == "case")
        cases.push_back({f[1], f[2], f[3], f.size() > 4 ? f[4] : ""});
    }
    for (const auto& d : data)  // a new workbook has "Sheet1" already
      if (!wb->find_sheet(d[1])) wb->add_sheet(d[1]);
    for (const auto& d : data) {
      Worksheet& ws = *wb->find_sheet(d[1]);
      CellPos p = parse_cell_name(d[2]);
      if (d[3] == "n")
        ws.set_value(p.row, p.column, CellValue::number(std::stod(d[4])));
      else if (d[3] == "s")
        ws.set_value(p.row, p.column, CellValue::string(d[4]));
      else if (d[3] == "b")
        ws.set_value(p.row, p.column, CellValue::boolean(d[4] == "TRUE"));
      else
        ws.set_formula(p.row, p.column, d[4]);
    }
    for (const auto& n : names) wb->add_name(n[1], n[2]);
  }

  Worksheet& main() { return *wb->find_sheet("Sheet1"); }
};

std::string describe(const CellValue& v) {
  switch (v.type()) {
  case CellType::Empty: return "empty";
  case CellType::Bool: return v.as_bool() ? "b TRUE" : "b FALSE";
  case CellType::Int: return "n " + std::to_string(v.as_int());
  case CellType::Double:
  case CellType::DateTime: {
    std::ostringstream s;
    s.precision(17);
    s << "n " << v.as_double();
    return s.str();
  }
  case CellType::String: return "s \"" + std::string(v.as_string()) + "\"";
  case CellType::Error: return std::string("e ") + error_text(v.as_error());
  }
  return "?";
}

bool matches(const CellValue& v, const std::string& kind, const std::string& expected) {
  if (kind == "n") {
    if (!v.is_numeric()) return false;
    double e = std::stod(expected), a = v.as_double();
    return std::fabs(a - e) <= 1e-12 * std::max(1.0, std::fabs(e));
  }
  if (kind == "s") return v.type() == CellType::String && v.as_string() == expected;
  if (kind == "b") return v.type() == CellType::Bool && v.as_bool() == (expected == "TRUE");
  if (kind == "e") return v.type() == CellType::Error && error_text(v.as_error()) == expected;
  return false;
}

}  // namespace

// Every case of the fixture, all in one workbook and calculated together, gives the value the
// spreadsheet program computed.
TEST(EngineFormulas, ValuesMatchTheSpreadsheetProgram) {
  Fixture fx;
  ASSERT_GT(fx.cases.size(), 200u);
  Worksheet& ws = fx.main();
  for (const Case& c : fx.cases) {
    CellPos p = parse_cell_name(c.cell);
    if (c.formula[0] == '{')
      ws.set_array_formula(Area::cell(p.row, p.column), c.formula.substr(1, c.formula.size() - 2));
    else
      ws.set_formula(p.row, p.column, c.formula);
  }
  for (const Case& c : fx.cases) {
    CellPos p = parse_cell_name(c.cell);
    CellValue v = ws.value(p.row, p.column);
    EXPECT_TRUE(matches(v, c.kind, c.value))
      << c.cell << " " << c.formula << ": expected " << c.kind << " " << c.value << ", got " << describe(v);
  }
  EXPECT_TRUE(fx.wb->circular_cells().empty());
}

// Where Gnumeric departs from the convention the engine keeps (and most spreadsheets share), or
// Gnumeric and LibreOffice depart from each other, the expected values are written here.
TEST(EngineFormulas, ConventionsWhereGnumericDiffers) {
  Fixture fx;
  struct Row {
    const char* formula;
    const char* kind;
    const char* value;
  } rows[] = {
    {"=SUM(A1:A3,5,TRUE)", "n", "66"},  // direct logical values count
    // Excel's: a text is no logical value where a number is taken (VALUE("TRUE") is #VALUE! too)
    {"=\"TRUE\"+0", "e", "#VALUE!"},
    {"=\"true\"*2", "e", "#VALUE!"},
    {"=\"TRUE\"*TRUE", "e", "#VALUE!"},
    {"=-\"TRUE\"", "e", "#VALUE!"},
    {"=ABS(\"TRUE\")", "e", "#VALUE!"},
    // Excel's and LibreOffice's: ROUND takes the number at 15 significant digits first
    {"=ROUND(0.049999999999999975,1)", "n", "0.1"},
    {"=ROUND(0.49999999999999994,0)", "n", "1"},
    // Excel's and LibreOffice's: a number joined to text in decimals, at 15 significant digits
    {"=\"\"&0.00001", "s", "0.00001"},
    {"=SEARCH(1,\"\"&0.00001)", "n", "7"},
    {"=\"\"&-1.5E-7", "s", "-0.00000015"},
    {"=\"\"&0.1234567890123456", "s", "0.123456789012346"},
    {"=\"\"&123456789012345", "s", "123456789012345"},
    {"=\"\"&123456789012345678", "s", "1.23456789012346E+17"},  // scientific past 15 whole digits
    {"=\"\"&1.23E-19", "s", "1.23E-19"},                        // and from 1E-15 down
    {"=\"\"&(0.1+0.2)", "s", "0.3"},
    // Excel's: a text given to SUMPRODUCT as one value is #VALUE!, a text in a larger area 0
    {"=SUMPRODUCT(A4:A4,A1:A1)", "e", "#VALUE!"},
    {"=SUMPRODUCT(\"4\",2)", "e", "#VALUE!"},
    {"=SUMPRODUCT(A1:A4,A1:A4)", "n", "1400"},
    {"=SUM(\"3\",4)", "n", "7"},  // direct text is converted
    {"=SUM(\"x\",1)", "e", "#VALUE!"},
    {"=COUNT(1,\"2\",\"x\",TRUE)", "n", "3"},
    {"=0^-1", "e", "#DIV/0!"},
    {"=2^1024", "e", "#NUM!"},    // beyond a double
    {"=2^3^2", "n", "64"},        // '^' is left-associative
    {"=SUM({1,2}*2)", "n", "6"},  // array constants stay arrays
    {"=IF(\"x\",1,2)", "e", "#VALUE!"},
    {"=IFS(A1>50,\"a\")", "e", "#N/A"},
    {"=INDEX({1,2,3},2)", "n", "2"},
    {"=SUM(INDEX(D1:E5,0,1))", "n", "25"},
    {"=YEAR(-1)", "e", "#NUM!"},
    {"=DATE(1900,2,29)", "n", "60"},  // the 29 February 1900 of the 1900 date system
    {"=DATE(1900,3,1)", "n", "61"},
    {"=DAY(60)", "n", "29"},
    {"=YEAR(0)", "n", "1900"},
    {"=WEEKDAY(1)", "n", "1"},
    {"=DATE(1899,12,31)", "n", "693962"},  // years before 1900 count from 1900
    {"=EDATE(60,12)", "n", "425"},         // EDATE reads serial 60 as DAY does
    {"=EDATE(60,0)", "n", "60"},
    {"=EDATE(60,1)", "n", "89"},
    {"=EDATE(59,1)", "n", "88"},
    {"=EDATE(61,-1)", "n", "32"},
    // Gnumeric calculates in a longer precision; sums and differences within 2^-48 of zero are 0.
    {"=((1+2^-49)-1)*1E20", "n", "0"},
    {"=(0.3-0.1-0.2)*1E20", "n", "0"},
    {"=(0.1+0.2-0.3)*1E20", "n", "0"},
    {"=((1+2^-47)-1)*1E20", "n", "710542.73576010019"},
    {"=1+2^-49=1", "b", "TRUE"},
    {"=1+2^-47>1", "b", "TRUE"},
    {"=ROUND(1/3,16)=1/3", "b", "TRUE"},
    // Simple case folding keeps one character for one; upper case is the full mapping.
    {"=\"ß\"=\"SS\"", "b", "FALSE"},
    {"=UPPER(\"ß\")", "s", "SS"},
    {"=\"Äpfel\"<\"b\"", "b", "TRUE"},  // texts order by collation, not by bytes
    {"=COUNTIF(L1:L6,\"<b\")", "n", "3"},
    {"=VALUE(\"TRUE\")", "e", "#VALUE!"},
    {"=SUMPRODUCT(LEN(M1:M3))", "n", "17"},  // SUMPRODUCT's arguments are arrays
    // Arguments far out of range take the error of any argument out of range on that side.
    {"=VLOOKUP(1,D1:D5,1e95)", "e", "#REF!"},  // as a column index of 3
    {"=HLOOKUP(1,D1:D5,1e95)", "e", "#REF!"},
    {"=VLOOKUP(1,D1:D5,-1e95)", "e", "#VALUE!"},
    {"=INDEX(D1:E5,2,-1e95)", "e", "#VALUE!"},  // as -1
    {"=MATCH(1,D1:D5,1e300)", "n", "1"},        // as 1: the largest value not above
    {"=DATE(2020,1,1e300)", "e", "#NUM!"},
    {"=DATE(2020,1,-1e300)", "e", "#NUM!"},
    {"=HOUR(2958466)", "e", "#NUM!"},             // past the last date, as YEAR and WEEKDAY
    {"=SEARCH(\"\",\"abc\",4)", "e", "#VALUE!"},  // a start past the text's end, as FIND
    {"=SEARCH(\"\",\"\",1)", "e", "#VALUE!"},
    // Past 2^53 a fraction's numerator is the whole number the double holds.
    {"=TEXT(2^60,\"?/?\")", "s", "1152921504606846976/1"},
    {"=TEXT(1E20,\"?/8\")", "s", "800000000000000000000/8"},
    {"=TEXT(1E15,\"?/?????\")", "s", "1000000000000000/1    "},
    {"=LEN(TEXT(1E300,\"# ?/?\"))", "n", "305"},  // every digit of the whole part, and the blank fraction
    {"=INDEX((A1:A3,D1:D5),2,1,2)", "n", "3"},    // the area number picks one area of a union
    {"=INDEX((A1:A3,D1:D5),1,1,3)", "e", "#REF!"},
    {"=INDEX(D1:E5,1,1,1e300)", "e", "#REF!"},  // an area number far out of range, on either side
    {"=INDEX((A1:A3,D1:D5),1,1,-1e300)", "e", "#VALUE!"},
    {"=ROWS((A1:A3,D1:D5))", "e", "#REF!"},  // a union of several areas has no one shape
    {"=(A1:A2,D1)", "e", "#VALUE!"},         // a union is no value
    {"=SUM((A1:A2,D1)*2)", "e", "#VALUE!"},
  };
  for (const Row& r : rows) {
    CellValue v = fx.wb->calculate_formula(r.formula, 0, {299, 9});
    EXPECT_TRUE(matches(v, r.kind, r.value)) << r.formula << ": expected " << r.value << ", got " << describe(v);
  }
}

struct Expected {
  const char* formula;
  const char* kind;
  const char* value;
};

void expect_values(Fixture& fx, std::initializer_list<Expected> rows) {
  for (const Expected& r : rows) {
    CellValue v = fx.wb->calculate_formula(r.formula, 0, {299, 9});
    EXPECT_TRUE(matches(v, r.kind, r.value)) << r.formula << ": expected " << r.value << ", got " << describe(v);
  }
}

// An empty argument is the value of its kind an empty value converts to (0, FALSE, ""), where only
// an argument left out takes the default: "VLOOKUP(x,table,2,)" is an exact match. Where a function
// tells an empty value from others (the value MATCH seeks, a criterion, a value counted), it is 0.
// LibreOffice (LO) and Gnumeric (GN) where they differ: GN takes an empty argument as left out, LO
// refuses some.
TEST(EngineFormulas, EmptyArgumentsAreTheValuesOfTheirKind) {
  Fixture fx;
  expect_values(fx, {
                      {"=MATCH(55.5,{10,20,30,40,50,60,70,80},)", "e", "#N/A"},         // LO; GN 5
                      {"=VLOOKUP(55.5,{10,\"a\";50,\"b\";60,\"c\"},2,)", "e", "#N/A"},  // LO; GN "b"
                      {"=HLOOKUP(55.5,{10,50,60;\"a\",\"b\",\"c\"},2,)", "e", "#N/A"},  // LO; GN "b"
                      {"=MATCH(,{1,0,2},0)", "n", "2"},                                 // LO; GN #N/A
                      {"=MATCH(3,,2)", "e", "#VALUE!"},
                      {"=TEXT(1.5,)", "s", ""},
                      {"=LOOKUP(2,{1,3,5},)", "n", "0"},  // LO; GN #VALUE!
                      {"=LEFT(\"abc\",)", "s", ""},       // LO; GN "a"
                      {"=RIGHT(\"abc\",)", "s", ""},      // LO; GN "c"
                      {"=MID(\"abc\",2,)", "s", ""},
                      {"=FIND(\"a\",\"abc\",)", "e", "#VALUE!"},  // LO; GN 1
                      {"=SEARCH(\"a\",\"abc\",)", "e", "#VALUE!"},
                      {"=SUBSTITUTE(\"aaa\",\"a\",\"b\",)", "e", "#VALUE!"},  // LO; GN "bbb"
                      {"=LOG(100,)", "e", "#NUM!"},                           // as LOG(100,0); LO #VALUE!, GN 2
                      {"=WEEKDAY(2,)", "e", "#NUM!"},                         // as WEEKDAY(2,0); LO #VALUE!, GN 3
                      {"=ROUND(2.5,)", "n", "3"},
                      {"=POWER(2,)", "n", "1"},
                      {"=MOD(2,)", "e", "#DIV/0!"},
                      {"=AND(TRUE,)", "b", "FALSE"},
                      {"=OR(,TRUE)", "b", "TRUE"},
                      {"=SUM(1,,2)", "n", "3"},
                      {"=COUNT(1,,2)", "n", "3"},    // LO; GN 2
                      {"=COUNTA(1,,2)", "n", "3"},   // LO; GN 2
                      {"=AVERAGE(1,,2)", "n", "1"},  // LO; GN 1.5
                      {"=MIN(5,,2)", "n", "0"},      // LO; GN 2
                      {"=PRODUCT(2,,3)", "n", "0"},  // LO; GN 6
                      {"=CONCATENATE(\"a\",,\"b\")", "s", "ab"},
                      {"=IF(TRUE,,2)", "n", "0"},
                      {"=CHOOSE(2,1,,3)", "n", "0"},
                      {"=COUNTIF(A7:A8,)", "n", "1"},             // the 0 of A8; LO; GN 0
                      {"=SUMIF(A1:A3,\">5\",)", "e", "#VALUE!"},  // no area to sum
                      {"=AVERAGEIF(A1:A3,\">5\",)", "e", "#VALUE!"},
                    });
}

// ROUNDUP, ROUNDDOWN and TRUNC round the number's 15 significant digits, as ROUND does (LO; GN
// rounds the binary value).
TEST(EngineFormulas, RoundingTakesTheFifteenDigitsFirst) {
  Fixture fx;
  expect_values(fx, {
                      {"=ROUND(0.049999999999999975,2)", "n", "0.05"},
                      {"=ROUNDDOWN(0.049999999999999975,2)", "n", "0.05"},  // GN 0.04
                      {"=TRUNC(0.049999999999999975,2)", "n", "0.05"},      // GN 0.04
                      {"=ROUNDDOWN(-0.049999999999999975,2)", "n", "-0.05"},
                      {"=ROUNDUP(0.049999999999999975,3)", "n", "0.05"},
                      {"=ROUNDUP(1.0000000000000002,0)", "n", "1"},    // GN 2
                      {"=ROUNDUP(1.000000000000002,0)", "n", "1"},     // GN 2
                      {"=ROUNDDOWN(0.9999999999999999,0)", "n", "1"},  // GN 0
                      {"=ROUNDDOWN(0.29999999999999993,1)", "n", "0.3"},
                      {"=ROUNDUP(0.30000000000000004,1)", "n", "0.3"},
                      {"=ROUNDDOWN(2.675,2)", "n", "2.67"},
                      {"=ROUNDUP(2.675,2)", "n", "2.68"},
                      {"=ROUNDUP(5,-2)", "n", "100"},
                      {"=ROUNDDOWN(1234.5,-2)", "n", "1200"},
                      {"=ROUNDUP(1E-20,0)", "n", "1"},
                      {"=ROUNDUP(-1E-20,0)", "n", "-1"},
                      {"=ROUNDDOWN(99.999,-3)", "n", "0"},
                    });
}

// HOUR, MINUTE and SECOND split the time rounded to the second, a carry included (GN; LO carries
// into no other part).
TEST(EngineFormulas, TimePartsSplitTheTimeRoundedToTheSecond) {
  Fixture fx;
  expect_values(fx, {
                      {"=SECOND(59.5/86400)", "n", "0"},
                      {"=MINUTE(59.5/86400)", "n", "1"},
                      {"=SECOND(59.4996/86400)", "n", "59"},
                      {"=SECOND(59.499996/86400)", "n", "59"},
                      {"=SECOND(0.5/86400)", "n", "1"},
                      {"=SECOND(2.5/86400)", "n", "3"},
                      {"=MINUTE(3599.5/86400)", "n", "0"},  // LO 59
                      {"=HOUR(3599.5/86400)", "n", "1"},    // LO 0
                      {"=HOUR(0.99999999)", "n", "0"},      // LO 23
                      {"=SECOND(45000+59.5/86400)", "n", "0"},
                      {"=MINUTE(45000+59.5/86400)", "n", "1"},  // LO 0
                      {"=SECOND(45000+59.4996/86400)", "n", "59"},
                      {"=SECOND(TIME(1,2,3)+0.5/86400)", "n", "4"},
                    });
}

// A number criterion, given as a number or as text, counts the numbers equal to it and the texts that
// read as it (L4 holds the text "5", L5 the number; GN; LO counts no text for the number 5); the
// other comparisons read numbers only. MATCH and the other lookups compare a value with its own
// kind only (GN; LO finds the number 5 for "5").
TEST(EngineFormulas, NumberCriteriaCountTheTextsThatReadAsThem) {
  Fixture fx;
  Worksheet& ws = fx.main();
  ws.set_value(299, 11, CellValue::string("5.0"));  // L300
  ws.set_value(299, 12, CellValue::number(7));      // M300
  expect_values(fx, {
                      {"=COUNTIF(L4:L5,5)", "n", "2"},
                      {"=COUNTIF(L4:L5,\"5\")", "n", "2"},
                      {"=COUNTIF(L4:L5,\"=5\")", "n", "2"},
                      {"=COUNTIF(L4:L5,\"<>5\")", "n", "0"},
                      {"=COUNTIF(L4:L5,\">4\")", "n", "1"},
                      {"=COUNTIF(L300,5)", "n", "1"},
                      {"=COUNTIFS(L4:L5,5,L4:L5,\"5\")", "n", "2"},
                      {"=SUMIF(L300,5,M300)", "n", "7"},
                      {"=SUMIFS(M300,L300,\"5\")", "n", "7"},
                      {"=AVERAGEIF(L300,5,M300)", "n", "7"},
                      {"=MATCH(5,L4:L5,0)", "n", "2"},
                      {"=MATCH(\"5\",L4:L5,0)", "n", "1"},
                      {"=VLOOKUP(\"5\",L4:L5,1,FALSE)", "s", "5"},
                    });
}

// The text of every fixture formula is kept as written, and survives a trip through R1C1.
TEST(EngineFormulas, TextRoundTripsThroughBothNotations) {
  Fixture fx;
  Worksheet& ws = fx.main();
  for (const Case& c : fx.cases) {
    if (c.formula[0] == '{') continue;  // array formulas print the same way
    CellPos p = parse_cell_name(c.cell);
    ws.set_formula(p.row, p.column, c.formula);
    EXPECT_EQ(ws.formula(p.row, p.column), c.formula);
    std::string r1c1 = ws.formula(p.row, p.column, Syntax::R1C1);
    ws.set_formula(p.row, p.column, r1c1, Syntax::R1C1);
    EXPECT_EQ(ws.formula(p.row, p.column), c.formula) << "through " << r1c1;
  }
}

// A name's text may join references bare, as files write print titles; formulas keep the union
// inside parentheses. Both print as they were written.
TEST(EngineFormulas, UnionsInNamesAndFormulas) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  wb.add_sheet("Data 2").set_value(0, 0, CellValue::number(7));
  for (int r = 0; r < 3; ++r) ws.set_value(r, 0, CellValue::number(r + 1));
  ws.set_value(0, 3, CellValue::number(10));
  size_t both = wb.add_name("Both", "=Sheet1!$A$1:$A$2,'Data 2'!$A$1,Sheet1!$D$1");
  EXPECT_EQ(wb.refers_to(both), "=Sheet1!$A$1:$A$2,'Data 2'!$A$1,Sheet1!$D$1");
  EXPECT_EQ(wb.refers_to(both, Syntax::R1C1), "=Sheet1!R1C1:R2C1,'Data 2'!R1C1,Sheet1!R1C4");
  std::vector<std::pair<int, Area>> areas;
  ASSERT_TRUE(wb.name_areas(both, areas));
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[1].first, 1);
  EXPECT_EQ(areas[2].second, Area::cell(0, 3));
  ws.set_formula(5, 5, "=SUM(Both)+AREAS(Both)");
  EXPECT_EQ(ws.value(5, 5), CellValue::number(1 + 2 + 7 + 10 + 3));
  ws.set_formula(5, 6, "=SUM((A1:A2,A3))");
  EXPECT_EQ(ws.formula(5, 6, Syntax::R1C1), "=SUM((R[-5]C[-6]:R[-4]C[-6],R[-3]C[-6]))");
  // Inserting rows moves each reference of a union; a change in one area is calculated again.
  ws.insert_rows(0, 1);
  EXPECT_EQ(wb.refers_to(both), "=Sheet1!$A$2:$A$3,'Data 2'!$A$1,Sheet1!$D$2");
  EXPECT_EQ(ws.formula(6, 6), "=SUM((A2:A3,A4))");
  ws.set_value(3, 0, CellValue::number(100));
  EXPECT_EQ(ws.value(6, 6), CellValue::number(103));
  EXPECT_THROW(wb.add_name("Bad", "=Sheet1!$A$1,2"), EngineError);
}

TEST(EngineFormulas, R1C1References) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  wb.add_sheet("My Sheet");
  struct Row {
    const char* host;
    const char* r1c1;
    const char* a1;
  } rows[] = {
    {"B2", "=R[-1]C+RC[1]", "=B1+C2"},
    {"B2", "=RC", "=B2"},
    {"C3", "=SUM(R1C1:R3C1)", "=SUM($A$1:$A$3)"},
    {"C3", "=R1C[-2]", "=A$1"},
    {"A1", "=R1", "=$1:$1"},
    {"A1", "=SUM(R[1]:R[2])", "=SUM(2:3)"},
    {"A1", "=C[1]", "=B:B"},
    {"A1", "=SUM(C1:C3)", "=SUM($A:$C)"},
    {"D4", "='My Sheet'!R[-3]C[-3]*2", "='My Sheet'!A1*2"},
    {"A1", "=Rate+C", "=Rate+A:A"},
  };
  for (const Row& r : rows) {
    CellPos p = parse_cell_name(r.host);
    ws.set_formula(p.row, p.column, r.r1c1, Syntax::R1C1);
    EXPECT_EQ(ws.formula(p.row, p.column), r.a1) << r.r1c1;
    EXPECT_EQ(ws.formula(p.row, p.column, Syntax::R1C1), r.r1c1);
  }
  // A relative reference that leaves the sheet is refused.
  EXPECT_THROW(ws.set_formula(0, 0, "=R[-1]C", Syntax::R1C1), EngineError);
  // A row or column 0 is no reference; one past the sheet, however many its digits, leaves it.
  const std::pair<const char*, const char*> refused[] = {
    {"=R0C1", "R0C1 is not a reference: rows and columns count from 1"},
    {"=R1C0", "R1C0 is not a reference: rows and columns count from 1"},
    {"=R1048577C1", "R1048577C1 refers outside the sheet"},
    {"=R123456789C1", "R123456789C1 refers outside the sheet"},
    {"=RC[99999999999]", "RC[99999999999] refers outside the sheet"},
    {"=RC[-99999999999999999999]", "RC[-99999999999999999999] refers outside the sheet"},
    {"=R1C1:R1C999999999", "R1C999999999 refers outside the sheet"},
  };
  for (const auto& [formula, message] : refused) {
    try {
      ws.set_formula(0, 0, formula, Syntax::R1C1);
      ADD_FAILURE() << formula << " was accepted";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// Texts and sheet names with doubled quotes, and formulas longer than the parser keeps in place.
TEST(EngineFormulas, QuotedTextsSheetNamesAndLongFormulas) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  wb.add_sheet("It's").set_value(0, 0, CellValue::integer(5));
  std::string sum = "=1";
  for (int i = 2; i <= 40; ++i) sum += "+" + std::to_string(i);
  struct Row {
    std::string formula;
    CellValue value;
  } rows[] = {
    {"=\"say \"\"hi\"\"\"", CellValue::string("say \"hi\"")},
    {"=\"\"\"\"", CellValue::string("\"")},
    {"=LEN(\"a\"\"b\")&\"x\"", CellValue::string("3x")},
    {"='It''s'!A1*2", CellValue::number(10)},
    {sum, CellValue::number(820)},
    {"=\"a\"\"\"&'It''s'!A1&\"\"\"\"", CellValue::string("a\"5\"")},
  };
  for (const Row& r : rows) {
    ws.set_formula(0, 0, r.formula);
    EXPECT_EQ(ws.value(0, 0), r.value) << r.formula;
    EXPECT_EQ(ws.formula(0, 0), r.formula);
  }
}

TEST(EngineFormulas, MalformedFormulasAreRefusedAndChangeNothing) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::integer(7));
  // clang-format off
  const char* bad[] = {
      "=",          "=SUM(",    "=1+",         "=(1",       "=1)",         "=\"abc",     "={1,2;3}",
      "={A1}",      "=ROUND(1)", "=NOT(1,2)",  "=Nope!A1",  "='Sheet1!A1", "=#FOO!",     "=1 2",
      "=A1:",       "=$5",       "=SUM(1;2)",   "=1..2",     "=[x]",
      "=SUM((1,2))", "=(A1,)",   "=A1,B1",      "=SUM((A1,\"x\"))",
  };
  // clang-format on
  for (const char* text : bad) {
    try {
      ws.set_formula(0, 0, text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Argument) << text;
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    EXPECT_EQ(ws.formula(0, 0), "");
    EXPECT_EQ(ws.value(0, 0), CellValue::integer(7)) << text;
  }
}

TEST(EngineFormulas, CircularReferencesGetZeroAndAreReported) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_formula(0, 0, "=B1+1");  // A1
  ws.set_formula(0, 1, "=A1+1");  // B1
  ws.set_formula(0, 2, "=A1+5");  // C1 depends on the cycle
  ws.set_formula(0, 3, "=D1*2");  // D1 on itself
  ws.set_formula(0, 4, "=SUM(E2:E3)");
  ws.set_value(1, 4, CellValue::integer(3));
  EXPECT_EQ(ws.value(0, 2), CellValue::number(5));
  EXPECT_EQ(ws.value(0, 0), CellValue::number(0));
  EXPECT_EQ(ws.value(0, 4), CellValue::number(3));
  std::vector<std::string> found;
  for (const auto& [sheet, p] : wb.circular_cells()) found.push_back(cell_name(p.row, p.column));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"A1", "B1", "D1"}));
  ws.set_value(0, 1, CellValue::integer(10));  // breaking the cycle
  EXPECT_EQ(ws.value(0, 2), CellValue::number(16));
  EXPECT_TRUE(wb.circular_cells().size() == 1);  // D1 is left
}

// A formula is circular only through the values it reads: COLUMNS, ROWS and AREAS read none and
// INDEX only the cell it picks, so an area holding the formula's own cell makes no circle of them
// (as in the other programs). A pick of the formula's own cell, a sum over it and a true circle do
// (0, reported); a long chain that a reference over itself puts in one group is calculated whole.
TEST(EngineFormulas, CircularOnlyThroughTheValuesRead) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  auto at = [&](const char* cell) { return ws.value(parse_cell_name(cell).row, parse_cell_name(cell).column); };
  auto put = [&](const char* cell, const std::string& formula) {
    ws.set_formula(parse_cell_name(cell).row, parse_cell_name(cell).column, formula);
  };
  ws.set_value(0, 0, CellValue::number(1));  // A1
  put("B1", "=COLUMNS(A2:B3)");
  put("B3", "=INDEX(A1:B3,1,1)");
  put("A2", "=ROWS(A1:A5)+AREAS((A1:A3,B1))");
  put("A3", "=B3+B1");
  put("D1", "=INDEX(D1:D5,A1+2)");  // D3
  ws.set_value(2, 3, CellValue::number(7));
  put("E1", "=SUM(E1:E3)");
  put("F1", "=G1+1");
  put("G1", "=F1+1");
  put("H1", "=F1+5");
  constexpr int32_t kChain = 300;  // H2 = H3+1, ..., the last the count of the chain's rows
  for (int32_t r = 1; r < kChain; ++r) ws.set_formula(r, 7, "=H" + std::to_string(r + 2) + "+1");
  ws.set_formula(kChain, 7, "=ROWS(H2:H" + std::to_string(kChain + 1) + ")");
  const std::pair<const char*, double> want[] = {{"B1", 2}, {"B3", 1}, {"A2", 7}, {"A3", 3}, {"D1", 7}, {"E1", 0}, {"F1", 0}, {"G1", 0}, {"H1", 5}, {"H2", 2 * kChain - 1}};
  for (const auto& [cell, number] : want) EXPECT_EQ(at(cell), CellValue::number(number)) << cell;
  auto circular = [&] {
    std::vector<std::string> found;
    for (const auto& [sheet, p] : wb.circular_cells()) found.push_back(cell_name(p.row, p.column));
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(circular(), (std::vector<std::string>{"E1", "F1", "G1"}));

  ws.set_value(0, 0, CellValue::number(-1));  // D1 picks itself
  EXPECT_EQ(at("D1"), CellValue::number(0));
  EXPECT_EQ(at("B3"), CellValue::number(-1));
  EXPECT_EQ(circular(), (std::vector<std::string>{"D1", "E1", "F1", "G1"}));
  wb.calculate();
  EXPECT_EQ(circular(), (std::vector<std::string>{"D1", "E1", "F1", "G1"}));
}

// With iteration on, a circular group is calculated again and again from its cells' values, until
// no number changes by more than the maximum change or the count is used up; cells that read the
// group follow it. A change of the settings calculates everything again.
TEST(EngineFormulas, IterationCalculatesCircularGroups) {
  struct Row {
    bool iterate;
    int32_t count;
    double max_change;
    double a1;  // =(A1+2)/2 from 0: 1, 1.5, 1.75, ...
  } rows[] = {
    {false, 100, 0.001, 0},
    {true, 100, 0.001, 1.9990234375},  // the first change of 0.001 or less
    {true, 100, 0, 2 - std::ldexp(1.0, -99)},
    {true, 3, 0.001, 1.75},
    {true, 100, 0.5, 1.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    CalcSettings settings = wb.calc_settings();
    settings.iterate = row.iterate;
    settings.iterate_count = row.count;
    settings.iterate_delta = row.max_change;
    wb.set_calc_settings(settings);
    ws.set_formula(0, 0, "=(A1+2)/2");
    ws.set_formula(0, 1, "=A1*10");  // reads the group
    EXPECT_DOUBLE_EQ(ws.value(0, 0).as_double(), row.a1);
    EXPECT_DOUBLE_EQ(ws.value(0, 1).as_double(), row.a1 * 10);
    EXPECT_EQ(wb.circular_cells().size(), 1u);
  }
  Workbook wb;  // two cells that read each other, then iteration turned on
  Worksheet& ws = wb.sheet(0);
  ws.set_formula(0, 0, "=B1/2+1");
  ws.set_formula(0, 1, "=A1/2+1");
  EXPECT_EQ(ws.value(0, 0), CellValue::number(0));
  CalcSettings settings = wb.calc_settings();
  settings.iterate = true;
  settings.iterate_delta = 0;
  wb.set_calc_settings(settings);
  EXPECT_NEAR(ws.value(0, 0).as_double(), 2, 1e-12);
  EXPECT_NEAR(ws.value(0, 1).as_double(), 2, 1e-12);
}

// With the precision as displayed, formulas read a number as its cell's format shows it; a number
// shown as General or as a date keeps its full precision.
TEST(EngineFormulas, PrecisionAsDisplayed) {
  struct Row {
    const char* format;
    double value;
    double full, shown;  // =A1*10
  } rows[] = {
    {"0.0", 1.26, 12.6, 13},
    {"0", 1.5, 15, 20},
    {"0%", 0.126, 1.26, 1.3},
    {"#,##0.00", 1234.567, 12345.67, 12345.7},
    {"0.0;(0.0)", -1.26, -12.6, -13},
    {"", 1.26, 12.6, 12.6},
    {"yyyy-mm-dd", 45000.75, 450007.5, 450007.5},
    {"0.00E+00", 12345, 123450, 123000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 0, CellValue::number(row.value));
    if (*row.format) ws.set_number_format(0, 0, row.format);
    ws.set_formula(0, 1, "=A1*10");
    ws.set_formula(0, 2, "=SUM(A1:A1)*10");  // read over an area
    EXPECT_DOUBLE_EQ(ws.value(0, 1).as_double(), row.full);
    CalcSettings settings = wb.calc_settings();
    settings.full_precision = false;
    wb.set_calc_settings(settings);
    EXPECT_DOUBLE_EQ(ws.value(0, 1).as_double(), row.shown);
    EXPECT_DOUBLE_EQ(ws.value(0, 2).as_double(), row.shown);
    EXPECT_EQ(ws.value(0, 0), CellValue::number(row.value));  // the value itself is kept
  }
}

// The shown text of a number takes the workbook's separators; a date's does not.
TEST(EngineFormulas, DisplayStringsTakeTheNumberSeparators) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  struct Row {
    const char* format;
    double value;
    const char* plain;
    const char* shown;
  } rows[] = {
    {"#,##0.00", 1234.5, "1,234.50", "1.234,50"},
    {"", 0.25, "0.25", "0,25"},
    {"dd.mm.yyyy", 45000, "15.03.2023", "15.03.2023"},
    {"0.0%", 0.125, "12.5%", "12,5%"},
  };
  wb.set_number_separators(U',', U'.');
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].format);
    ws.set_value(int32_t(i), 0, CellValue::number(rows[i].value));
    if (*rows[i].format) ws.set_number_format(int32_t(i), 0, rows[i].format);
    EXPECT_EQ(ws.string_value(int32_t(i), 0), rows[i].plain);
    EXPECT_EQ(ws.display_string_value(int32_t(i), 0), rows[i].shown);
  }
}

// Calculation follows dependencies, not the order cells were written in, and a long chain does
// not exhaust the stack.
TEST(EngineFormulas, CalculationFollowsDependencies) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const int n = 20000;
  for (int r = n - 1; r >= 1; --r) ws.set_formula(r, 0, "=A" + std::to_string(r) + "+1");
  ws.set_value(0, 0, CellValue::integer(1));
  ws.set_formula(0, 1, "=SUM(A:A)");
  EXPECT_EQ(ws.value(n - 1, 0), CellValue::number(n));
  EXPECT_EQ(ws.value(0, 1), CellValue::number(double(n) * (n + 1) / 2));
  // Across sheets and through names.
  Worksheet& other = wb.add_sheet("Other");
  wb.add_name("Last", "=Sheet1!$A$" + std::to_string(n));
  other.set_formula(0, 0, "=Last*2");
  EXPECT_EQ(other.value(0, 0), CellValue::number(2.0 * n));
  ws.set_value(0, 0, CellValue::integer(101));
  EXPECT_EQ(other.value(0, 0), CellValue::number(2.0 * (n + 100)));
}

// Formulas in columns with gaps, read from below and beside, wide rows walked for one column,
// and operator chains mixing single values with intersections, errors and texts.
TEST(EngineFormulas, DependenciesThroughGapsAndWideRows) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // D1 <- D3 <- D4 <- D8 <- D9 <- D10 <- E10: each adds 1 to the next formula down the column.
  const int rows[] = {0, 2, 3, 7, 8, 9};
  for (size_t k = 0; k + 1 < std::size(rows); ++k)
    ws.set_formula(rows[k], 3, "=D" + std::to_string(rows[k + 1] + 1) + "+1");
  ws.set_formula(9, 3, "=E10+1");
  ws.set_value(9, 4, CellValue::integer(10));
  EXPECT_EQ(ws.value(0, 3), CellValue::number(16));
  // Twelve cells a row; the sums read one column and two columns out of the middle.
  for (int r = 0; r < 5; ++r)
    for (int c = 6; c < 18; ++c) ws.set_value(r, c, CellValue::integer(r * 100 + c));
  ws.set_formula(6, 6, "=SUM(L1:L5)");
  ws.set_formula(6, 7, "=SUM(H2:I4)");
  EXPECT_EQ(ws.value(6, 6), CellValue::number(11 * 5 + 1000));
  EXPECT_EQ(ws.value(6, 7), CellValue::number(3 * (7 + 8) + 2 * 600));
  ws.set_value(0, 0, CellValue::integer(2));
  ws.set_value(1, 0, CellValue::integer(3));
  ws.set_value(2, 0, CellValue::string("4"));
  struct Case {
    const char* formula;
    CellValue value;
  } cases[] = {
    {"=A1:A3 A2:A2+1", CellValue::number(4)},
    {"=A1+A2*A1", CellValue::number(8)},
    {"=A1-A2-A3", CellValue::number(-5)},
    {"=1/0+A1", CellValue::error(ErrorValue::Div0)},
    {"=A1+1/0", CellValue::error(ErrorValue::Div0)},
    {"=TRUE+A1+\"5\"", CellValue::number(8)},
    {"=A1&A2+1", CellValue::string("24")},
    {"=A1+Z99", CellValue::number(2)},
    {"=(A1+A2)*A2", CellValue::number(15)},
  };
  for (const Case& c : cases) {
    ws.set_formula(12, 0, c.formula);
    EXPECT_EQ(ws.value(12, 0), c.value) << c.formula;
  }
}

// The same formulas in rows next to each other and in rows far apart (near the last row): the
// same values, and the circular cells reported in the same order.
TEST(EngineFormulas, FormulasInRowsFarApartCalculateAsNearOnes) {
  struct Formula {
    int32_t row, column;
    const char* text;  // "{r}" stands for the row of the formula that many rows further
  } formulas[] = {
    {0, 2, "=A{1}+B{0}"},
    {1, 0, "=A{1}*2"},
    {1, 1, "=A{1}"},
    {2, 0, "=7"},
    {2, 1, "=B{-1}+A{0}"},
    {3, 2, "=SUM(A{-3}:B{-1})"},
    {4, 0, "=B{0}+1"},
    {4, 1, "=A{0}+1"},
    {5, 3, "=C{-2}+D{-5}"},
    {0, 3, "=A{2}"},
    {5, 0, "=D{0}"},
  };
  auto values = [&](int32_t spacing) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    auto row = [&](int32_t r) { return r * spacing + (spacing > 1 ? r % 3 : 0); };
    for (const Formula& f : formulas) {
      std::string text = f.text;
      for (size_t at; (at = text.find('{')) != std::string::npos;) {
        const size_t end = text.find('}', at);
        const int32_t target = row(f.row + std::stoi(text.substr(at + 1, end - at - 1)));
        text.replace(at, end - at + 1, std::to_string(target + 1));
      }
      ws.set_formula(row(f.row), f.column, text);
    }
    std::vector<std::string> out;
    for (const Formula& f : formulas)
      out.push_back(ws.string_value(row(f.row), f.column));
    for (const auto& [sheet, p] : wb.circular_cells()) {
      const auto at = std::find_if(std::begin(formulas), std::end(formulas),
                                   [&](const Formula& f) { return row(f.row) == p.row && f.column == p.column; });
      out.push_back("circular " + std::to_string(at - std::begin(formulas)));
    }
    return out;
  };
  const std::vector<std::string> near = values(1);
  EXPECT_EQ(near, (std::vector<std::string>{"14", "14", "7", "7", "14", "42", "0", "0", "49", "7", "49", "circular 7",
                                            "circular 6"}));
  EXPECT_EQ(values(209000), near);  // the last formula in row 1045002
}

// The order of calculation is kept while only values change, and found again when a formula, a
// name or the sheet's structure changes.
TEST(EngineFormulas, OrderIsKeptForValuesAndFoundAgainForFormulas) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_formula(0, 1, "=A1*2");   // B1
  ws.set_formula(0, 2, "=B1+A2");  // C1
  wb.add_name("Base", "=Sheet1!$A$1");
  ws.set_formula(0, 3, "=Base+1");  // D1
  for (int v = 1; v <= 3; ++v) {
    ws.set_value(0, 0, CellValue::integer(v));
    ws.set_value(1, 0, CellValue::integer(10 * v));
    EXPECT_EQ(ws.value(0, 2), CellValue::number(2 * v + 10 * v));
    EXPECT_EQ(ws.value(0, 3), CellValue::number(v + 1));
  }
  ws.set_formula(1, 0, "=C2+1");  // A2 becomes a formula that C1 now waits for
  ws.set_value(1, 2, CellValue::integer(5));
  EXPECT_EQ(ws.value(0, 2), CellValue::number(6 + 6));
  ws.set_value(1, 0, CellValue::integer(1));  // and a value again
  EXPECT_EQ(ws.value(0, 2), CellValue::number(6 + 1));
  wb.set_refers_to(0, "=Sheet1!$C$1");
  EXPECT_EQ(ws.value(0, 3), CellValue::number(8));
  ws.insert_rows(0, 1);  // everything moves down a row
  ws.set_value(1, 0, CellValue::integer(4));
  EXPECT_EQ(ws.value(1, 2), CellValue::number(8 + 1));
  EXPECT_EQ(ws.value(1, 3), CellValue::number(10));
  ws.set_formula(2, 0, "=D2");  // A3 closes a cycle: A3 -> D2 -> C2 -> A3
  EXPECT_EQ(ws.value(1, 2), CellValue::number(0));
  EXPECT_EQ(wb.circular_cells().size(), 3u);
  // Areas holding many formula cells, read by several formulas, and a cycle through one.
  ws.set_value(2, 0, CellValue::integer(1));
  for (int r = 0; r < 40; ++r) ws.set_formula(r, 6, "=" + std::to_string(r) + "+$A$3");  // G1:G40
  ws.set_formula(0, 7, "=SUM(G1:G40)");
  ws.set_formula(1, 7, "=SUM(G1:G40)*2");
  ws.set_formula(2, 7, "=MATCH(11,G1:G40,0)");
  EXPECT_EQ(ws.value(1, 7), CellValue::number(2 * (780 + 40)));
  EXPECT_EQ(ws.value(2, 7), CellValue::number(11));
  EXPECT_TRUE(wb.circular_cells().empty());
  ws.set_formula(4, 6, "=H1");  // G5 -> H1 -> G1:G40 -> G5
  EXPECT_EQ(ws.value(0, 7), CellValue::number(0));
  std::vector<std::string> found;
  for (const auto& [sheet, p] : wb.circular_cells()) found.push_back(cell_name(p.row, p.column));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"G5", "H1"}));
  EXPECT_EQ(ws.value(1, 7), CellValue::number(2 * (780 - 4 + 39)));  // after the cycle, with G5 at 0
}

TEST(EngineFormulas, ArrayAndSharedFormulas) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int r = 0; r < 3; ++r) ws.set_value(r, 0, CellValue::integer(r + 1));
  ws.set_array_formula(make_area(0, 1, 2, 1), "=A1:A3*10");
  EXPECT_EQ(ws.value(2, 1), CellValue::number(30));
  EXPECT_EQ(ws.formula(1, 1), "=A1:A3*10");
  EXPECT_EQ(ws.formula_kind(0, 1), FormulaKind::ArrayAnchor);
  // A larger area than the result: a single row or column repeats, the rest is #N/A.
  ws.set_array_formula(make_area(0, 2, 3, 3), "=A1:A3*2");
  EXPECT_EQ(ws.value(0, 3), CellValue::number(2));
  EXPECT_EQ(ws.value(3, 2), CellValue::error(ErrorValue::NA));
  ws.set_formula(5, 0, "=SUM(B1:B3)");
  EXPECT_EQ(ws.value(5, 0), CellValue::number(60));
  // Part of an array cannot change on its own.
  EXPECT_THROW(ws.set_value(1, 1, CellValue::integer(1)), EngineError);
  EXPECT_THROW(ws.clear_contents(make_area(0, 1, 1, 1)), EngineError);
  EXPECT_THROW(ws.insert_rows(1, 1), EngineError);
  EXPECT_EQ(ws.value(1, 1), CellValue::number(20));
  ws.remove_array_formula(1, 1, false);
  EXPECT_EQ(ws.formula(1, 1), "");
  EXPECT_EQ(ws.value(1, 1), CellValue::number(20));

  ws.set_shared_formula(make_area(0, 4, 2, 4), "=A1*$A$3");
  EXPECT_EQ(ws.formula(2, 4), "=A3*$A$3");
  EXPECT_EQ(ws.value(1, 4), CellValue::number(6));
}

// Cells whose formulas are one another moved share one tree. A workbook built so that none can
// (each row from the right, the rows from the bottom up) is the reference: after each edit both
// read the same formulas in both notations and the same values.
TEST(EngineFormulas, CellsOfOneShapeShareATreeAndReadAsTheirOwn) {
  // The formulas of columns D, E, ...: {r} is the formula's row, {n} the next one.
  const std::vector<std::string> shapes = {
    "=A{r}*B{r}", "=$A$1+A{r}", "=A$1*B{r}", "=SUM($A$1:A{r})", "=SUM(A:A)-A{r}", "=A{n}-A{r}",
    "=Other!A{r}*2", "=Total*A{r}", "=IF(A{r}>3,\"big\",A{r})", "=ROW()+SUM({1,2})*A{r}",
    "=SUM(A{r}:B{n})", "=A1*B1", "=OFFSET(A{r},1,1)", "=D{r}+E{n}"};
  constexpr int kRows = 8, kChainRow = 10;
  auto text = [](std::string shape, int r) {
    for (auto [key, row] : {std::pair<const char*, int>{"{r}", r + 1}, {"{n}", r + 2}})
      for (size_t at; (at = shape.find(key)) != std::string::npos;) shape.replace(at, 3, std::to_string(row));
    return shape;
  };
  auto build = [&](Workbook& wb, bool apart) {
    Worksheet& ws = wb.sheet(0);
    Worksheet& other = wb.add_sheet("Other");
    for (int r = 0; r <= kRows; ++r) {
      ws.set_value(r, 0, CellValue::integer(r + 1));
      ws.set_value(r, 1, CellValue::number(r * 0.5));
      other.set_value(r, 0, CellValue::integer(10 * r));
    }
    wb.add_name("Total", "=Sheet1!$B$3");
    const int columns = int(shapes.size());
    for (int k = 0; k < kRows; ++k)
      for (int j = 0; j < columns; ++j) {
        int r = apart ? kRows - 1 - k : k, s = apart ? columns - 1 - j : j;
        ws.set_formula(r, 3 + s, text(shapes[size_t(s)], r));
      }
    for (int j = 0; j < 6; ++j) {  // a row of "=C11+1", "=D11+1", ...
      int c = apart ? 8 - j : 3 + j;
      ws.set_formula(kChainRow, c, "=" + column_name(c - 1) + std::to_string(kChainRow + 1) + "+1");
    }
    ws.set_array_formula(make_area(kChainRow + 2, 3, kChainRow + 3, 4), "=A1:B2*2");
  };
  Workbook shared, apart;
  build(shared, false);
  build(apart, true);
  {
    const CellPos p{3, 3};
    formula::Formula scratch;
    EXPECT_EQ(&shared.sheet(0).find_cell(p.row, p.column)->formula_at(p, scratch), &scratch) << "not shared";
  }
  auto same = [&](const std::string& step) {
    ASSERT_EQ(shared.sheet_count(), apart.sheet_count()) << step;
    for (size_t i = 0; i < shared.sheet_count(); ++i)
      for (int32_t r = 0; r < kChainRow + 8; ++r)
        for (int32_t c = 0; c < 3 + int32_t(shapes.size()) + 2; ++c) {
          Worksheet &a = shared.sheet(i), &b = apart.sheet(i);
          const std::string where = step + ": " + a.name() + "!" + cell_name(r, c);
          EXPECT_EQ(a.formula(r, c), b.formula(r, c)) << where;
          EXPECT_EQ(a.formula(r, c, Syntax::R1C1), b.formula(r, c, Syntax::R1C1)) << where;
          EXPECT_EQ(describe(a.value(r, c)), describe(b.value(r, c))) << where;
        }
  };
  struct Step {
    std::string name;
    std::function<void(Workbook&)> edit;
    std::vector<std::pair<const char*, const char*>> formulas;  // cells of Sheet1 that moved or whose references did
  };
  // clang-format off
  const std::vector<Step> steps = {
      {"built", [](Workbook&) {}, {{"D2", "=A2*B2"}, {"I8", "=A9-A8"}, {"E11", "=D11+1"}}},
      {"a value changed", [](Workbook& wb) { wb.sheet(0).set_value(2, 0, CellValue::integer(100)); }, {}},
      {"rows inserted", [](Workbook& wb) { wb.sheet(0).insert_rows(3, 2); },
       {{"D3", "=A3*B3"}, {"D4", ""}, {"D7", "=A7*B7"}, {"I3", "=A6-A3"}, {"I7", "=A8-A7"}, {"E13", "=D13+1"}}},
      {"a row deleted", [](Workbook& wb) { wb.sheet(0).delete_rows(1, 1); },
       {{"D6", "=A6*B6"}, {"I2", "=A5-A2"}, {"E12", "=D12+1"}, {"D14", "=A1:B1*2"}}},
      {"a column inserted", [](Workbook& wb) { wb.sheet(0).insert_columns(1, 1); },
       {{"E6", "=A6*C6"}, {"F12", "=E12+1"}, {"F15", "=A1:C1*2"}}},
      {"the name renamed", [](Workbook& wb) { wb.rename_name(0, "Sum"); }, {{"L6", "=Sum*A6"}}},
      {"a formula replaced in a run", [](Workbook& wb) { wb.sheet(0).set_formula(4, 4, "=B1"); }, {{"E6", "=A6*C6"}}},
      {"the first of a run overwritten", [](Workbook& wb) { wb.sheet(0).set_value(0, 4, CellValue::integer(7)); },
       {{"E2", "=A2*C2"}}},
      {"the sheet copied", [](Workbook& wb) { wb.copy_sheet(0); }, {}},
      {"the other sheet removed", [](Workbook& wb) { wb.remove_sheet(1); }, {{"K6", "=#REF!A5*2"}}},
      {"the first column deleted", [](Workbook& wb) { wb.sheet(0).delete_columns(0, 1); }, {{"D6", "=#REF!*B6"}}},
  };
  // clang-format on
  for (const Step& step : steps) {
    step.edit(shared);
    step.edit(apart);
    same(step.name);
    for (const auto& [cell, f] : step.formulas) {
      const CellPos p = parse_cell_name(cell);
      EXPECT_EQ(shared.sheet(0).formula(p.row, p.column), f) << step.name << ": " << cell;
    }
  }
  // The array formula moved with its cells: its references are read from its new first cell.
  Area array;
  ASSERT_TRUE(shared.sheet(0).array_area(kChainRow + 4, 3, array));
  EXPECT_EQ(array, make_area(kChainRow + 3, 3, kChainRow + 4, 4));
  EXPECT_EQ(shared.sheet(0).formula(kChainRow + 4, 4, Syntax::R1C1), "=R[-13]C[-3]:R[-13]C[-2]*2");
}

TEST(EngineFormulas, VolatileFunctionsReadTheClock) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  double now = 45292.75;
  wb.set_clock([&] { return now; });
  ws.set_formula(0, 0, "=TODAY()");
  ws.set_formula(0, 1, "=NOW()");
  EXPECT_EQ(ws.value(0, 0), CellValue::number(45292));
  EXPECT_EQ(ws.value(0, 1), CellValue::number(45292.75));
  now = 45300.25;
  wb.calculate();
  EXPECT_EQ(ws.value(0, 0), CellValue::number(45300));
}

TEST(EngineFormulas, CalculateFormulaTextAndErrorsNeverThrowOnEvaluation) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::integer(4));
  EXPECT_EQ(wb.calculate_formula("=A1*2"), CellValue::number(8));
  EXPECT_EQ(wb.calculate_formula("SQRT(A1)"), CellValue::number(2));
  EXPECT_EQ(wb.calculate_formula("=UNKNOWNFN(A1)"), CellValue::error(ErrorValue::Name));
  EXPECT_EQ(wb.calculate_formula("=A2"), CellValue::number(0));  // an empty cell reads as 0
  EXPECT_EQ(wb.calculate_formula("=R1C1+1", 0, {5, 5}, Syntax::R1C1), CellValue::number(5));
  EXPECT_EQ(ws.cell_count(), 1u);  // nothing was stored
}

TEST(EngineFormulas, StringValueUsesTheNumberFormat) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  struct Row {
    CellValue value;
    const char* format;
    const char* text;
  } rows[] = {
    {CellValue::number(1234.5), "#,##0.00", "1,234.50"},
    {CellValue::number(0.125), "0.0%", "12.5%"},
    {CellValue::number(1.0 / 3), "", "0.333333333"},  // General fits 11 characters
    {CellValue::number(1e20), "", "1E+20"},
    {CellValue::integer(1099511627776), "", "1.09951E+12"},
    // A date given General shows the number it is.
    {CellValue::date_time(45292), "", "45292"},
    {CellValue::date_time(45292.75), "", "45292.75"},
    {CellValue::date_time(45292.75), "yyyy-mm-dd hh:mm:ss", "2024-01-01 18:00:00"},
    {CellValue::number(-1234), "#,##0;[Red](#,##0)", "(1,234)"},
    {CellValue::number(0), "0.00;-0.00;\"zero\"", "zero"},
    {CellValue::string("abc"), "\"<\"@\">\"", "<abc>"},
    {CellValue::boolean(true), "", "TRUE"},
    {CellValue::error(ErrorValue::Div0), "0.00", "#DIV/0!"},
  };
  for (const Row& r : rows) {
    ws.set_value(0, 0, r.value);
    ws.set_number_format(0, 0, r.format);
    EXPECT_EQ(ws.string_value(0, 0), r.text) << r.format;
  }
}

namespace {

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

// A formula put under another is read against the tree above before a tree of its own is parsed:
// it shares that tree exactly when its parsed tree would be that one moved, and reads, calculates
// and fails as the same formula put alone does.
TEST(EngineFormulas, AFormulaUnderAnotherSharesItsTreeOnlyWhenParsingWouldGiveIt) {
  struct Row {
    const char* above;  // in C1
    const char* below;  // in C2
    bool shares;
  } rows[] = {
    {"=A1*B1", "=A2*B2", true},
    {"=A1*B1", "=a2*b2", true},
    {"=A1*B1", "  =A2*B2", true},
    {"=A1*B1", "=A2 * B2", false},  // the spaces are kept: a tree of its own
    {"=A1 * B1", "=A2*B2", false},
    {"=A1 * B1", "=A2 * B2", true},
    {"=$A$1+A1", "=$A$1+A2", true},
    {"=A$1*$B1", "=A$1*$B2", true},
    {"=-A1%+(B1^2-3.5E1)/C$9", "=-A2%+(B2^2-3.5E1)/C$9", true},
    {"=A1:B1*2", "=A2:B2*2", true},
    {"=B1:A1*2", "=A2:B2*2", true},
    {"=A1<=B1", "=A2<=B2", true},
    {"=A1<>B1&B1>=A1", "=A2<>B2&B2>=A2", true},
    {"=1-2-3", "=1-2-3", true},
    {"=SUM(A1:B1)", "=SUM(A2:B2)", true},
    {"=IF(A1>1,B1,-A1)*PI()", "=if(A2>1,B2,-A2)*pi()", true},
    {"=NOW()+A1", "=NOW()+A2", true},
    {"=SUM(A1,B1)", "=SUM(A2,,B2)", false},
    {"=MAX(A1,B1)", "=MAX(A2,B2,)", false},
    {"=ROUND(A1,1)", "=ROUND(A2)", false},
    {"=SUM(A1:B1)", "=SUMX(A2:B2)", false},
    {"=SUM(A1:B1)", "=SUM(A2:B2", false},
    {"=SUM(A1:B1)", "=SUM(A2:B2,", false},
    {"=A1(B1)", "=A2(B2)", false},
    {"=A1*B1", "=A2*B3", false},
    {"=A1*B1", "=A1*B1", false},
    {"=A1*B1", "=A2+B2", false},
    {"=A1*B1", "=(A2*B2)", false},
    {"=A1*B1", "=A2*B2%", false},
    {"=A1*2", "=A2*3", false},
    {"=A1*2", "=A2*2.0000000000000001", true},
    {"=A1-B1-C1", "=A2-(B2-C2)", false},
    {"=A1-B1-C1", "=A2-B2-C2", true},
    {"=-A1", "=+A2", false},
    {"=A1*B1", "=A2:A2*B2", false},
    {"=A1*B1", "=XFE2*B2", false},
    {"=A1*B1", "=Sheet1!A2*B2", false},
    {"=A1*B1", "=A2*B2*1", false},
    {"=A1:B1", "=A2:B", false},
    {"=A1*B1", "=A2*", false},
    {"=A1*B1", "=A2**B2", false},
    {"=A1*B1", "=(A2*B2", false},
    {"=A1*B1", "=A2*B2)", false},
    {"=A1*B1", "=A02*B2", false},
    {"=A1*B1", "=A2*1B", false},
    {"=A1*B1", "=A2*1E999", false},
    {"=A1*B1", "=A2*B2:", false},
    {"=A1*B1", "=A2(B2)", false},
    {"=A1*B1", "=", false},
    {"=A1*B1", "=A2*B2.5", false},
    {"=A1*B1", "=A2*B999999999", false},
  };
  auto put = [](Worksheet& ws, int32_t row, const char* text) -> std::string {
    try {
      ws.set_formula(row, 2, text);
      return "";
    } catch (const EngineError& e) {
      return e.what();
    }
  };
  for (const Row& r : rows) {
    const std::string where = std::string(r.above) + " over " + r.below;
    Workbook both, alone;
    for (Workbook* wb : {&both, &alone})
      for (int32_t row = 0; row < 2; ++row) {
        wb->sheet(0).set_value(row, 0, CellValue::number(row + 2));
        wb->sheet(0).set_value(row, 1, CellValue::number(row * 10 + 0.5));
      }
    Worksheet &ws = both.sheet(0), &reference = alone.sheet(0);
    ASSERT_EQ(put(ws, 0, r.above), "") << where;
    ASSERT_EQ(put(ws, 1, r.below), put(reference, 1, r.below)) << where;
    formula::Formula scratch;
    const Cell* c = ws.find_cell(1, 2);
    EXPECT_EQ(c && c->has_formula() && &c->formula_at({1, 2}, scratch) == &scratch, r.shares) << where;
    for (Syntax syntax : {Syntax::A1, Syntax::R1C1})
      EXPECT_EQ(ws.formula(1, 2, syntax), reference.formula(1, 2, syntax)) << where;
    EXPECT_EQ(describe(ws.value(1, 2)), describe(reference.value(1, 2))) << where;
  }
}

// Formulas nested beyond the bound are refused with a clear error and leave the cell as it was;
// a formula just inside the bound calculates and prints, and so does a long operator chain.
TEST(EngineFormulas, DeepNestingIsBoundedWithoutExhaustingTheStack) {
  struct Row {
    std::string formula;
    const char* error;  // part of the message, or null when the formula is accepted
    double value;
  } rows[] = {
    {"=" + repeat("(", 2000) + "1" + repeat(")", 2000), "nested more than 256 levels deep", 0},
    {"=" + repeat("ABS(", 3000) + "1" + repeat(")", 3000), "nested more than 256 levels deep", 0},
    {"=" + repeat("-", 100000) + "1", "nested more than 256 levels deep", 0},
    {"=" + repeat("1+", 5000) + "1", "chained more than 1024 levels deep", 0},
    {"=" + repeat("(", 250) + "1" + repeat(")", 250), nullptr, 1},
    {"=" + repeat("ABS(-", 120) + "2" + repeat(")", 120), nullptr, 2},
    {"=" + repeat("1+", 1000) + "1", nullptr, 1001},
    {"=" + repeat("SUM(", 200) + "1" + repeat(",1)", 200), nullptr, 201},
    {"=SUM((" + repeat("B1,", 5000) + "B1))", "chained more than 1024 levels deep", 0},
    {"=SUM((" + repeat("B1,", 500) + "B1))", nullptr, 0},
  };
  for (const Row& r : rows) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 0, CellValue::number(7));
    if (r.error) {
      try {
        ws.set_formula(0, 0, r.formula);
        ADD_FAILURE() << r.formula.substr(0, 40) << " was accepted";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Argument);
        std::string what = e.what();
        EXPECT_NE(what.find(r.error), std::string::npos) << what.substr(0, 400);
        EXPECT_LT(what.size(), 400u) << "the message names the formula by its start";
      }
      EXPECT_EQ(ws.value(0, 0), CellValue::number(7));
      EXPECT_THROW(wb.calculate_formula(r.formula), EngineError);
      continue;
    }
    ws.set_formula(0, 0, r.formula);
    EXPECT_EQ(ws.value(0, 0), CellValue::number(r.value)) << r.formula.substr(0, 40);
    EXPECT_EQ(ws.formula(0, 0), r.formula);
    ws.set_formula(1, 0, "=A1*2");
    ws.insert_rows(0, 1);  // rewrites every formula's references
    EXPECT_EQ(ws.value(2, 0), CellValue::number(2 * r.value));
  }
}

// A line searched a second time goes through its index: every lookup and criterion gives what
// the scan of its first use gave, over unsorted data of every kind, and follows changes of the
// line's cells, values put and formula results alike.
TEST(EngineFormulas, IndexedLookupsAgreeWithScansAndFollowChanges) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  const int n = 200;
  const char* texts[] = {"pear", "Äpfel", "äpfel", "b", "5", "Zebra", "apple pie"};
  for (int r = 0; r < n; ++r) {
    switch (r % 5) {  // column A: numbers out of order, texts, logical values and gaps
    case 0: ws.set_value(r, 0, CellValue::number((r * 37) % 101 - 20)); break;
    case 1: ws.set_value(r, 0, CellValue::string(texts[r % 7])); break;
    case 2: ws.set_value(r, 0, CellValue::number(r / 3.0)); break;
    case 3:
      if (r % 2) ws.set_value(r, 0, CellValue::boolean(r % 4 == 1));
      break;
    default: ws.set_value(r, 0, CellValue::number(5)); break;
    }
    ws.set_value(r, 1, CellValue::number(r));
    ws.set_value(0, 2 + r, CellValue::number(r % 50));  // row 1 from C on, for HLOOKUP
  }
  const std::string t = "$A$1:$B$200", col = "$A$1:$A$200";
  std::vector<std::string> formulas = {
    "=VLOOKUP(5," + t + ",2,FALSE)",
    "=VLOOKUP(\"ÄPFEL\"," + t + ",2,FALSE)",
    "=VLOOKUP(TRUE," + t + ",2,FALSE)",
    "=VLOOKUP(9999," + t + ",2,FALSE)",
    "=VLOOKUP(30," + t + ",2)",
    "=VLOOKUP(-100," + t + ",2)",
    "=VLOOKUP(\"c\"," + t + ",2)",
    "=VLOOKUP(FALSE," + t + ",2)",
    "=VLOOKUP(\"p*\"," + t + ",2,FALSE)",
    "=MATCH(17/3," + col + ",0)",
    "=MATCH(60," + col + ",1)",
    "=MATCH(60," + col + ",-1)",
    "=MATCH(\"zebra\"," + col + ",-1)",
    "=HLOOKUP(7,$C$1:$GT$2,1,FALSE)",
    "=HLOOKUP(49.5,$C$1:$GT$1,1)",
    "=COUNTIF(" + col + ",5)",
    "=COUNTIF(" + col + ",\"5\")",
    "=COUNTIF(" + col + ",\"äPFEL\")",
    "=COUNTIF(" + col + ",TRUE)",
    "=SUMIF(" + col + ",\"b\",$B$1:$B$200)",
    "=AVERAGEIF(" + col + ",5,$B$1:$B$200)",
    "=SUMIF(" + col + ",\">50\",$B$1:$B$200)",
    "=SUMIF(" + col + ",\"nothing\",$B$1:$B$200)",
  };
  // Each formula twice: the first scans the line, the second goes through the index.
  auto check = [&](const char* when) {
    for (size_t i = 0; i < formulas.size(); ++i) {
      ws.set_formula(int32_t(i), 300, formulas[i]);
      ws.set_formula(int32_t(i), 301, formulas[i]);
    }
    for (size_t i = 0; i < formulas.size(); ++i)
      EXPECT_EQ(ws.value(int32_t(i), 300), ws.value(int32_t(i), 301)) << when << ": " << formulas[i];
  };
  check("first");
  EXPECT_EQ(ws.value(0, 300), CellValue::number(4));    // the first 5, in row 5
  EXPECT_EQ(ws.value(1, 300), CellValue::number(1));    // "Äpfel" ignoring case
  EXPECT_EQ(ws.value(16, 300), CellValue::number(46));  // 40 fives and 6 texts "5"
  // A value put into the line, and a line of formula results that change with their input.
  ws.set_value(0, 0, CellValue::string("äPFEL"));
  EXPECT_EQ(ws.value(1, 300), CellValue::number(0));
  check("after a change");
  Worksheet& other = wb.add_sheet("Other");
  for (int r = 0; r < n; ++r) other.set_formula(r, 0, "=Sheet1!$B$1*" + std::to_string(r));
  other.set_formula(0, 1, "=MATCH(300,$A$1:$A$200,0)");
  other.set_formula(1, 1, "=MATCH(300,$A$1:$A$200,0)");
  ws.set_value(0, 1, CellValue::number(3));
  EXPECT_EQ(other.value(0, 1), CellValue::number(101));
  EXPECT_EQ(other.value(1, 1), CellValue::number(101));
  ws.set_value(0, 1, CellValue::number(2));
  EXPECT_EQ(other.value(1, 1), CellValue::number(151));
}

// = and <> compare texts as their folded forms do, ASCII ones without folding; < and > keep the
// collation's order. Each pair is compared from cells, and as literals inside a function.
TEST(EngineFormulas, TextEqualityIgnoresCaseAsFoldingDoes) {
  struct Row {
    const char *a, *b;
    bool equal;
    int order;  // the sign of a against b
  } rows[] = {
    {"alpha", "ALPHA", true, 0},
    {"Alpha", "alphb", false, -1},
    {"a", "B", false, -1},
    {"", "", true, 0},
    {"", "a", false, -1},
    {"abcdefgh1", "ABCDEFGH2", false, -1},
    {"abc", "abc ", false, -1},
    {"a@", "a`", false, 0},  // bytes 0x20 apart that are not letters
    {"[", "{", false, 0},
    {"STRASSE", "stra\u00dfe", false, 0},
    {"\u0130", "i", false, 0},
    {"\u0130", "i\u0307", false, 0},
    {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2", true, 0},  // final sigma
    {"\u212a", "k", true, 0},                                           // KELVIN SIGN
    {"\u00c4pfel", "b", false, -1},
    {"\u00c4PFEL", "\u00e4pfel", true, 0},
  };
  Workbook wb;
  Worksheet& ws = *wb.find_sheet("Sheet1");
  auto quoted = [](const char* s) { return std::string("\"") + s + "\""; };
  int32_t r = 0;
  for (const Row& row : rows) {
    ws.set_value(r, 0, CellValue::string(row.a));
    ws.set_value(r, 1, CellValue::string(row.b));
    const std::string cells[] = {"A" + std::to_string(r + 1), "B" + std::to_string(r + 1)};
    const std::string given[] = {quoted(row.a), quoted(row.b)};
    int32_t c = 2;
    for (const std::string* x : {cells, given})
      for (const char* op : {"=", "<>", "<", ">"}) ws.set_formula(r, c++, "=AND(" + x[0] + op + x[1] + ")");
    ++r;
  }
  r = 0;
  for (const Row& row : rows) {
    for (int32_t c = 2; c < 10; c += 4) {
      const std::string what = std::string(row.a) + " / " + row.b;
      EXPECT_EQ(ws.value(r, c), CellValue::boolean(row.equal)) << what;
      EXPECT_EQ(ws.value(r, c + 1), CellValue::boolean(!row.equal)) << what;
      const bool less = ws.value(r, c + 2).as_bool(), greater = ws.value(r, c + 3).as_bool();
      EXPECT_EQ(less || greater, !row.equal) << what;
      EXPECT_FALSE(less && greater) << what;
      if (row.order) {
        EXPECT_EQ(less ? -1 : 1, row.order) << what;
      }
    }
    ++r;
  }
}

// An empty cell equals "" and nothing else.
TEST(EngineFormulas, EmptyCellEqualsOnlyTheEmptyText) {
  Workbook wb;
  Worksheet& ws = *wb.find_sheet("Sheet1");
  ws.set_value(0, 1, CellValue::string(""));
  ws.set_value(0, 2, CellValue::string("a"));
  ws.set_formula(1, 0, "=A1=\"\"");
  ws.set_formula(1, 1, "=A1=B1");
  ws.set_formula(1, 2, "=A1<>C1");
  ws.set_formula(1, 3, "=IF(A1=\"a\",1,0)");
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(ws.value(1, c), CellValue::boolean(true)) << c;
  EXPECT_EQ(ws.value(1, 3), CellValue::number(0));
}

namespace {

// The steps of an approximate lookup, written out: a binary search over the places holding a
// number, halving [low, high] at its middle rounded down, going on after the middle when its value
// is not greater than the one sought (not smaller for descending) and before it otherwise. The
// 1-based place found, or 0.
int32_t binary_search_steps(const std::vector<CellValue>& line, double sought, bool ascending) {
  int32_t low = 0, high = int32_t(line.size()) - 1, found = -1;
  auto number_at = [&](int32_t i) { return line[size_t(i)].is_numeric(); };
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    int32_t probe = middle;
    while (probe >= low && !number_at(probe)) --probe;
    if (probe < low) {
      low = middle + 1;
      continue;
    }
    const double x = line[size_t(probe)].as_double();
    if (x == sought) {  // the last of the equal numbers that follow it
      for (int32_t next = probe + 1; next < int32_t(line.size()); ++next) {
        if (!number_at(next)) continue;
        if (line[size_t(next)].as_double() != sought) break;
        probe = next;
      }
      return probe + 1;
    }
    if (ascending ? x < sought : x > sought) {
      found = probe;
      low = middle + 1;
    } else {
      high = probe - 1;
    }
  }
  return found + 1;
}

}  // namespace

// A text date without a year ("1/2") is one of the current year, the year of the workbook's clock,
// where a formula reads a number.
TEST(EngineFormulas, ATextDateWithoutAYearIsOfTheCurrentYear) {
  Workbook wb;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTimeParts jan2;
  jan2.year = local.tm_year + 1900, jan2.month = 1, jan2.day = 2;
  const double day = serial_from_parts(jan2, DateSystem::D1900);
  const std::pair<const char*, CellValue> cases[] = {
    {"=\"1/2\"+0", CellValue::number(day)},
    {"=VALUE(\" 1/2 \")", CellValue::number(day)},
    {"=\"1/2 6:00\"*1", CellValue::number(day + 0.25)},
    {"=\"1/2/2020\"+0", CellValue::number(43832)},
    {"=\"13/2\"+0", CellValue::error(ErrorValue::Value)},
    {"=\"1/234\"+0", CellValue::error(ErrorValue::Value)},
    {"=\"1-2\"+0", CellValue::error(ErrorValue::Value)},
    {"=\"1 1/2\"+0", CellValue::number(1.5)},
  };
  for (const auto& [formula, want] : cases) EXPECT_EQ(wb.calculate_formula(formula), want) << formula;

  // Under a clock of its own the workbook's year is the clock's, as TODAY's is; a clock that gives
  // no date gives no year.
  DateTimeParts mar15;
  mar15.year = 1950, mar15.month = 3, mar15.day = 15;
  const double then = serial_from_parts(mar15, DateSystem::D1900);
  double now_serial = then + 100.5;
  wb.set_clock([&] { return now_serial; });
  const std::pair<const char*, CellValue> clocked[] = {
    {"=\"3/15\"+0", CellValue::number(then)},
    {"=-\"3/15\"", CellValue::number(-then)},
    {"=VALUE(\"3/15\")", CellValue::number(then)},
    {"=SUM({\"3/15\"}+0)", CellValue::number(then)},
    {"=YEAR(TODAY())", CellValue::number(1950)},
  };
  for (const auto& [formula, want] : clocked) EXPECT_EQ(wb.calculate_formula(formula), want) << formula;
  now_serial = -1;
  EXPECT_EQ(wb.calculate_formula("=\"3/15\"+0"), CellValue::error(ErrorValue::Value));
}

// Date texts of the forms Excel reads (month names, ISO days, the 29 February 1900 that is serial
// 60), and DATE's months and days carried into the neighbouring years, at the calendar's edges of
// both date systems.
TEST(EngineFormulas, DateTextsAndDateCarryAtTheEdgesOfTheCalendar) {
  const CellValue value = CellValue::error(ErrorValue::Value), num = CellValue::error(ErrorValue::Num);
  const std::pair<const char*, CellValue> d1900[] = {
    {"=VALUE(\"15-Mar-2024\")", CellValue::number(45366)},
    {"=VALUE(\"15 March 2024\")", CellValue::number(45366)},
    {"=VALUE(\"March 15, 2024\")", CellValue::number(45366)},
    {"=VALUE(\"Mar 15 2024\")", CellValue::number(45366)},
    {"=VALUE(\"15/mar/24\")", CellValue::number(45366)},
    {"=VALUE(\"Mar-2024\")", CellValue::number(45352)},
    {"=VALUE(\"march 2024\")", CellValue::number(45352)},
    {"=VALUE(\"15 Mar 2024 12:00\")", CellValue::number(45366.5)},
    {"=VALUE(\"31-Dec-9999\")", CellValue::number(2958465)},
    {"=VALUE(\"9999-12-31\")", CellValue::number(2958465)},
    {"=VALUE(\"1900-01-01\")", CellValue::number(1)},
    {"=VALUE(\"1900-02-28\")", CellValue::number(59)},
    {"=VALUE(\"1900-02-29\")", CellValue::number(60)},
    {"=VALUE(\"29-Feb-1900\")", CellValue::number(60)},
    {"=VALUE(\"2/29/1900\")", CellValue::number(60)},
    {"=VALUE(\"1900-03-01\")", CellValue::number(61)},
    {"=VALUE(\"1899-12-31\")", value},
    {"=VALUE(\"30-Feb-2024\")", value},
    {"=VALUE(\"15-Marc-2024\")", value},
    {"=VALUE(\"Mayday 2024\")", value},
    {"=VALUE(\"Mar-202\")", value},
    {"=DATE(1900,0,32)", CellValue::number(1)},
    {"=DATE(1900,0,31)", CellValue::number(0)},
    {"=DATE(1900,1,0)", CellValue::number(0)},
    {"=DATE(1900,0,0)", num},
    {"=DATE(1900,-1,100)", CellValue::number(39)},
    {"=DATE(1900,-12,400)", CellValue::number(4)},
    {"=DATE(1900,2,29)", CellValue::number(60)},
    {"=DATE(1900,3,0)", CellValue::number(60)},
    {"=DATE(9999,13,-30)", CellValue::number(2958435)},
    {"=DATE(9999,12,32)", num},
    {"=DATE(1900,-1E+300,1)", num},
  };
  Workbook wb;
  for (const auto& [formula, want] : d1900) EXPECT_EQ(wb.calculate_formula(formula), want) << formula;
  const std::pair<const char*, CellValue> d1904[] = {
    {"=VALUE(\"1904-01-01\")", CellValue::number(0)},
    {"=VALUE(\"2-Jan-1904\")", CellValue::number(1)},
    {"=VALUE(\"1900-02-29\")", value},
    {"=VALUE(\"31 December 1903\")", value},
    {"=VALUE(\"9999-12-31\")", CellValue::number(2957003)},
    {"=DATE(1904,0,32)", CellValue::number(0)},
    {"=DATE(1904,1,0)", num},
    {"=DATE(9999,12,31)", CellValue::number(2957003)},
  };
  wb.set_date_system(DateSystem::D1904);
  for (const auto& [formula, want] : d1904) EXPECT_EQ(wb.calculate_formula(formula), want) << formula;
}

// Approximate MATCH, VLOOKUP, HLOOKUP and LOOKUP search as Excel does, by the binary search of
// binary_search_steps over the places of the line: over an unsorted line that finds what the steps
// meet, not the first value past the one sought; a probe of another kind or an empty cell falls back
// to the value of the kind before it; an equal value ends the search at the last equal one after it
// (LOOKUP(2,1/(...)) finds the last place that holds a number). Lines searched once are scanned and
// lines searched again go through their index: both take the same steps.
TEST(EngineFormulas, ApproximateLookupsTakeTheStepsOfABinarySearch) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  auto put = [&](const char* cell, const CellValue& v) { ws.set_value(parse_cell_name(cell).row, parse_cell_name(cell).column, v); };
  const double unsorted[] = {1, 100, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (int32_t r = 0; r < 11; ++r) {
    ws.set_value(r, 0, CellValue::number(unsorted[r]));
    ws.set_value(r, 1, CellValue::string("r" + std::to_string(r + 1)));
  }
  const double shuffled[] = {5, 1, 9, 2, 8, 3, 7, 4, 6, 10};
  for (int32_t r = 0; r < 10; ++r) ws.set_value(r, 2, CellValue::number(shuffled[r]));
  for (int32_t r = 0; r < 5; ++r) ws.set_value(r, 3, CellValue::number(r == 0 ? 1 : r == 4 ? 3
                                                                                           : 2));  // D: 1 2 2 2 3
  for (int32_t r = 0; r < 10; ++r) ws.set_value(r, 4, CellValue::number(10 - r));                  // E: 10 .. 1
  put("F1", CellValue::number(1));
  put("F2", CellValue::string("a"));
  put("F3", CellValue::number(3));
  put("F4", CellValue::string("b"));
  put("F5", CellValue::number(5));
  for (const char* cell : {"G1", "G3", "G4"}) put(cell, CellValue::string("x"));
  const char* const kinds[] = {"DOUBLE", "BLANK", "STRING", "REF", "AREA"};  // H1:H5
  for (int32_t r = 0; r < 5; ++r) ws.set_value(r, 7, CellValue::string(kinds[r]));
  const char* const seven[] = {"AREA", "BLANK", "DOUBLE", "STRING", "AREA", "REF"};  // I1:I6, I7 blank
  for (int32_t r = 0; r < 6; ++r) ws.set_value(r, 8, CellValue::string(seven[r]));
  for (int32_t c = 0; c < 6; ++c) ws.set_value(0, 10 + c, CellValue::string(seven[c]));  // K1:P1, Q1 past the used columns
  const std::pair<const char*, CellValue> cases[] = {
    // Excel's, LibreOffice's and Gnumeric's: the middle probe STRING is greater, the next is the value
    {"=MATCH(\"DOUBLE\",H1:H5,1)", CellValue::number(1)},
    // Excel's and LibreOffice's: the middle probe, the fourth of seven places, is the value
    {"=MATCH(\"STRING\",I1:I7,1)", CellValue::number(4)},
    {"=MATCH(\"STRING\",K1:Q1,1)", CellValue::number(4)},  // the line as written, past the used area
    {"=MATCH(2,D1:D7,1)", CellValue::number(4)},           // the last of equal values, empty places after them
    {"=MATCH(50,A1:A11,1)", CellValue::number(11)},        // a scan would stop at 100
    {"=VLOOKUP(50,A1:B11,2)", CellValue::string("r11")},
    {"=HLOOKUP(50,{1,100,3,4,5;\"a\",\"b\",\"c\",\"d\",\"e\"},2)", CellValue::string("e")},
    {"=LOOKUP(50,A1:A11,B1:B11)", CellValue::string("r11")},
    {"=LOOKUP(2.5,A1:A11,B1:B11)", CellValue::string("r1")},
    {"=MATCH(9,C1:C10,1)", CellValue::number(9)},
    {"=MATCH(5,C1:C10,1)", CellValue::number(2)},
    {"=MATCH(2,D1:D5,1)", CellValue::number(4)},  // the last of equal values
    {"=MATCH(6,E1:E10,-1)", CellValue::number(5)},
    {"=MATCH(0.5,E1:E10,-1)", CellValue::number(10)},
    {"=MATCH(4,F1:F5,1)", CellValue::number(3)},
    {"=MATCH(\"a\",F1:F5,1)", CellValue::number(2)},
    {"=MATCH(0,F1:F5,1)", CellValue::error(ErrorValue::NA)},
    {"=LOOKUP(2,1/(G1:G5=\"x\"),A1:A5)", CellValue::number(4)},
    {"=LOOKUP(2,{1,2,3;\"a\",\"b\",\"c\"})", CellValue::string("b")},  // wider: by its first row
    {"=LOOKUP(2,{1,\"a\";2,\"b\"})", CellValue::string("b")},          // else by its first column
    {"=LOOKUP(\"b\",{\"a\",1;\"c\",3})", CellValue::number(1)},
    {"=LOOKUP(0,A1:A11)", CellValue::error(ErrorValue::NA)},
  };
  for (const auto& [formula, want] : cases) EXPECT_EQ(wb.calculate_formula(formula), want) << formula;

  // Lines long enough to be indexed, searched by many formulas (the first scans, the others go
  // through the index), in the three shapes: ascending and descending MATCH over a column, an
  // HLOOKUP over a row, each checked against the steps.
  std::mt19937 random(7);
  constexpr int32_t kLength = 200, kSearches = 120;
  std::vector<CellValue> column(kLength), row(kLength);
  for (int32_t i = 0; i < kLength; ++i) {
    const int pick = int(random() % 10);
    column[size_t(i)] = pick == 0 ? CellValue() : pick == 1 ? CellValue::string("t")
                                                            : CellValue::number(double(random() % 500));
    row[size_t(i)] = CellValue::number(double(random() % 500));
    if (!column[size_t(i)].is_empty()) ws.set_value(100 + i, 0, column[size_t(i)]);
    ws.set_value(99, 10 + i, row[size_t(i)]);
  }
  std::vector<double> sought(kSearches);
  for (int32_t k = 0; k < kSearches; ++k) {
    sought[size_t(k)] = double(random() % 520) - 10 + 0.5 * double(k % 2);
    const std::string v = number_to_text(sought[size_t(k)]);
    ws.set_formula(k, 220, "=MATCH(" + v + ",A101:A300,1)");
    ws.set_formula(k, 221, "=MATCH(" + v + ",A101:A300,-1)");
    ws.set_formula(k, 222, "=HLOOKUP(" + v + ",K100:HB101,1)");
  }
  auto found = [](int32_t place) { return place ? CellValue::number(place) : CellValue::error(ErrorValue::NA); };
  for (int32_t k = 0; k < kSearches; ++k) {
    const double v = sought[size_t(k)];
    EXPECT_EQ(ws.value(k, 220), found(binary_search_steps(column, v, true))) << v;
    EXPECT_EQ(ws.value(k, 221), found(binary_search_steps(column, v, false))) << v;
    const int32_t place = binary_search_steps(row, v, true);
    EXPECT_EQ(ws.value(k, 222), place ? row[size_t(place - 1)] : CellValue::error(ErrorValue::NA)) << v;
  }
}
