// Criteria over long lines: the first search of a line scans it, later ones go through its index,
// so copies of one formula calculated in turn give the scan's result and the index's.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/workbook.h"

using namespace engine;

namespace {

constexpr int32_t kRows = 200;

// A: texts in several cases, numbers, texts of numbers (which a number's equality counts), logical
// values and blanks; B: a second key; C: the values, with an error in one row that only some
// criteria reach.
void fill(Worksheet& s) {
  static const char* const kTexts[] = {"apple", "APPLE", "Äpfel", "äpfel", "pear", "5", "apricot", "5.0"};
  for (int32_t r = 0; r < kRows; ++r) {
    switch (r % 11) {
    case 0: s.set_value(r, 0, CellValue::number(5)); break;
    case 1: s.set_value(r, 0, CellValue::boolean(r % 2 == 0)); break;
    case 2: break;
    default: s.set_value(r, 0, CellValue::string(kTexts[r % 8]));
    }
    s.set_value(r, 1, CellValue::string(r % 3 ? "x" : "Y"));
    if (r == 150)
      s.set_formula(r, 2, "=1/0");
    else
      s.set_value(r, 2, CellValue::number(r));
  }
}

std::string show(const CellValue& v) {
  std::ostringstream out;
  out.precision(17);
  if (v.type() == CellType::Error) return error_text(v.as_error());
  out << v.as_double();
  return out.str();
}

}  // namespace

TEST(EngineCriteria, IndexedLinesGiveTheScansResults) {
  const std::string a = "$A$1:$A$200", b = "$B$1:$B$200", c = "$C$1:$C$200";
  const std::vector<std::string> formulas = {
    "COUNTIFS(" + a + ",\"apple\"," + b + ",\"y\")",
    "COUNTIFS(" + a + ",\"äPFEL\"," + b + ",\"x\")",
    "COUNTIFS(" + a + ",5," + b + ",\"x\")",
    "COUNTIFS(" + a + ",\"5\"," + b + ",\"Y\")",
    "COUNTIFS(" + a + ",TRUE," + b + ",\"<>x\")",
    "COUNTIFS(" + b + ",\"x\"," + a + ",\"<>apple\")",
    "COUNTIFS(" + b + ",\"x\"," + a + ",\"ap*\")",
    "COUNTIFS(" + b + ",\"y\"," + a + ",\"\")",
    "COUNTIFS(" + a + ",\"pear\"," + c + ",\">100\")",
    "COUNTIFS(" + a + ",\"none\"," + b + ",\"x\")",
    "SUMIFS(" + c + "," + a + ",\"apple\"," + b + ",\"x\")",
    "SUMIFS(" + c + "," + a + ",\"pear\"," + b + ",\"x\")",  // reaches the error
    "SUMIFS(" + c + "," + b + ",\"Y\"," + a + ",5)",
    "AVERAGEIFS(" + c + "," + a + ",\"Apricot\"," + b + ",\"x\")",
    "AVERAGEIFS(" + c + "," + a + ",\"none\"," + b + ",\"x\")",
    "SUMIF(" + a + ",\"apple\"," + c + ")",
    "AVERAGEIF(" + a + ",\"5\",$C$1)",
  };
  for (const std::string& f : formulas) {
    Workbook wb;
    Worksheet& s = wb.sheet(0);
    fill(s);
    // Each copy searches the lines once more: scans, then one index and a check, then indexes.
    for (int32_t k = 0; k < 4; ++k) s.set_formula(0, 5 + k, "=" + f + "+0*" + std::to_string(k));
    wb.calculate();
    const std::string scanned = show(s.value(0, 5));
    for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(show(s.value(0, 5 + k)), scanned) << f << " copy " << k;
  }
}

// Figures checked by hand for the table above: the indexes count cases and forms alike.
TEST(EngineCriteria, TwoEqualitiesCounted) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  for (int32_t r = 0; r < 100; ++r) {
    s.set_value(r, 0, CellValue::string(r % 2 ? "Group" : "other"));
    s.set_value(r, 1, CellValue::number(r % 5));
  }
  for (int32_t k = 0; k < 3; ++k) s.set_formula(k, 3, "=COUNTIFS(A1:A100,\"group\",B1:B100,3)");
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(s.value(k, 3).as_double(), 10) << k;
  s.set_value(3, 0, CellValue::string("x"));  // a row that matched
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(s.value(k, 3).as_double(), 9) << k;
}
