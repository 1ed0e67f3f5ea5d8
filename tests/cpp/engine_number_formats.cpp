// Number formats by their grammar: the cases of engine_number_formats.tsv as a cell shows them and as
// TEXT gives them, and codes that are damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/number_format.h"
#include "engine/workbook.h"

using namespace engine;

namespace {

struct FormatCase {
  std::string value, code, shown, text;
};

std::vector<FormatCase> format_cases() {
  std::ifstream in(std::string(ENGINE_FIXTURES) + "/engine_number_formats.tsv");
  EXPECT_TRUE(in.good()) << "engine_number_formats.tsv not found";
  std::vector<FormatCase> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    f.resize(4);
    out.push_back({f[0], f[1], f[2], f[3].empty() ? f[2] : f[3]});
  }
  return out;
}

CellValue case_value(const std::string& v) {
  if (v == "TRUE" || v == "FALSE") return CellValue::boolean(v == "TRUE");
  if (!v.empty() && v[0] == '\'') return CellValue::string(v.substr(1));
  return CellValue::number(std::stod(v));
}

std::string shown(const CellValue& v) { return v.type() == CellType::Error ? error_text(v.as_error()) : std::string(v.as_string()); }

}  // namespace

// Each case in a cell of its format, and through TEXT of the same value and code.
TEST(EngineNumberFormats, CasesShowInCellsAndThroughText) {
  const std::vector<FormatCase> cases = format_cases();
  ASSERT_FALSE(cases.empty());
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const FormatCase& c = cases[i];
    const int32_t row = int32_t(i);
    ws.set_value(row, 0, case_value(c.value));
    Style s = ws.style(row, 0);
    s.set_custom(c.code);
    ws.set_style(row, 0, s);
    ws.set_value(row, 1, CellValue::string(c.code));
    ws.set_formula(row, 2, "=TEXT(A" + std::to_string(row + 1) + ",B" + std::to_string(row + 1) + ")");
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const FormatCase& c = cases[i];
    EXPECT_EQ(ws.string_value(int32_t(i), 0), c.shown) << c.value << " as " << c.code;
    EXPECT_EQ(shown(ws.value(int32_t(i), 2)), c.text) << "TEXT of " << c.value << " as " << c.code;
  }
}

// Damaged codes, as a file may hold them, show what they can in bounded time.
TEST(EngineNumberFormats, DamagedCodesShowWhatTheyHold) {
  const struct {
    double value;
    const char* code;
    const char* text;
  } rows[] = {
    {5, "[", "["},  // an unclosed bracket is text
    {5, "0[Red", "5[Red"},
    {5, "[<]0", "[<]5"},  // a condition without its number
    {5, "[>x]0", "[>x]5"},
    {5, "\"open", "open"},  // an unclosed quote runs to the end
    {5, "0\\", "5"},        // an escape of nothing
    {5, "0_", "5 "},
    {5, "0*", "5"},
    {5, "0.0E+", "5.0E+"},
    {5, "[$", "[$"},
    {1234567, "#,,,,,,,,,,,,,,,,,,,,,,,", ""},
    {0.5, "0/0", "1/2"},
    {0.5, "?/", "1/"},
    {5, ";;;;;;;;", ""},
    {5, "[h", "[h"},
    {-5, "[=-5]0", "5"},  // a section for one negative number shows it without sign
    {-5, "[>-10]0", "-5"},
  };
  for (const auto& r : rows) {
    std::string out;
    EXPECT_TRUE(format_number(r.value, r.code, DateSystem::D1900, out)) << r.code;
    EXPECT_EQ(out, r.text) << r.code;
  }
}

// General in 11 characters (and the sign) at the edges of its two forms.
TEST(EngineNumberFormats, GeneralChoosesItsForm) {
  const std::pair<double, const char*> rows[] = {
    {99999999999.7, "1E+11"},        // rounds past 11 characters
    {-99999999999, "-99999999999"},  // the sign beside the 11 characters
    {-999999999999, "-1E+12"},
    {9999999999.4, "9999999999"},
    {0.1 + 0.2, "0.3"},  // at 15 significant digits first
    {1.0 / 3, "0.333333333"},
    {-1.0 / 3, "-0.333333333"},
    {1e-100, "1E-100"},
    {-1.23456789e-200, "-1.2346E-200"},
    {1.7976931348623157e308, "1.7977E+308"},
    {123456789.123, "123456789.1"},
  };
  for (const auto& [v, text] : rows) EXPECT_EQ(general_text(v), text) << v;
}
