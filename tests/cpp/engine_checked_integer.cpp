// The reader's checked integers: a value is refused before it can overflow, at either end of the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/xlsx/reader.h"

using engine::files::xlsx::checked_integer;

// Runs a table of texts through checked_integer, each with its inclusive bounds and the result
// wanted, where nullopt means refused; malformed and out-of-range texts are refused alike, and a
// run of 201 digits is tried last.
TEST(EngineCheckedInteger, RefusesWhatIsOutOfRangeOrNoInteger) {
  struct Case {
    const char* text;
    int64_t lo, hi;
    std::optional<int64_t> read;
  } cases[] = {
    {"1048576", 1, 1048576, 1048576},
    {" +7\n", 1, 9, 7},
    {"1048577", 1, 1048576, std::nullopt},
    {"0", 1, 1048576, std::nullopt},
    {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
    {"9223372036854775808", 0, INT64_MAX, std::nullopt},
    {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
    {"-9223372036854775809", INT64_MIN, INT64_MAX, std::nullopt},
    {"18446744073709551626", 0, INT64_MAX, std::nullopt},  // wraps to 10 in 64 bits
    {"-0", 0, 5, 0},
    {"-1", 0, 5, std::nullopt},
    {"", 0, 5, std::nullopt},
    {"+", 0, 5, std::nullopt},
    {"1.5", 0, 5, std::nullopt},
    {"1e3", 0, 5000, std::nullopt},
  };
  // A zero that was read must differ from a refusal: "-0" within 0 to 5 gives an optional holding
  // 0, "-1" an empty one. The text is streamed because all cases fail at this same line.
  for (const Case& c : cases) EXPECT_EQ(checked_integer(c.text, c.lo, c.hi), c.read) << c.text;
  std::string long_digits(201, '4');
  EXPECT_EQ(checked_integer(long_digits, 0, INT64_MAX), std::nullopt);
}
