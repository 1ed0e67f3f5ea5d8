// Serials to CLR ticks: times come back to the millisecond, without the drift of a double.
#include <gtest/gtest.h>

#include "engine/datetime.h"
#include "engine/errors.h"

using namespace engine;

namespace {

constexpr int64_t kTicksPerDay = 864000000000LL;
constexpr int64_t kTicksPerMilli = 10000;

int64_t ticks_of(int year, int month, int day, int hour, int minute, int second, int milli) {
  int64_t days = days_from_civil(year, month, day) - days_from_civil(1, 1, 1);
  return days * kTicksPerDay + (((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + milli) * kTicksPerMilli;
}

}  // namespace

TEST(EngineDates, EveryMinuteOfADayComesBackExact) {
  // Serials of whole minutes are not exact doubles; at the microsecond some came back as
  // 12:30:00.000001 or 12:29:59.999999.
  for (DateSystem s : {DateSystem::D1900, DateSystem::D1904})
    for (int year : {1905, 2024, 9999})
      for (int minute = 0; minute < 24 * 60; ++minute) {
        DateTimeParts p;
        p.year = year, p.month = 12, p.day = 31, p.hour = minute / 60, p.minute = minute % 60;
        EXPECT_EQ(ticks_from_serial(serial_from_parts(p, s), s), ticks_of(year, 12, 31, p.hour, p.minute, 0, 0))
          << year << " minute " << minute;
      }
}

TEST(EngineDates, TicksKeepMillisecondsAndRoundFinerParts) {
  struct Case {
    int64_t ticks;     // put
    int64_t expected;  // read back
  };
  const int64_t noon = ticks_of(2024, 3, 1, 12, 30, 0, 0);
  const Case cases[] = {
    {noon, noon},
    {noon + 123 * kTicksPerMilli, noon + 123 * kTicksPerMilli},                        // milliseconds stay
    {noon + 4000, noon},                                                               // 0.4 ms rounds down
    {noon + 6000, noon + kTicksPerMilli},                                              // 0.6 ms rounds up
    {noon - 10, noon},                                                                 // a microsecond early
    {ticks_of(2024, 3, 1, 23, 59, 59, 999) + 9000, ticks_of(2024, 3, 2, 0, 0, 0, 0)},  // into the next day
    {ticks_of(1900, 1, 1, 6, 0, 0, 0), ticks_of(1900, 1, 1, 6, 0, 0, 0)},              // before the 1900 leap day
    {ticks_of(1900, 3, 1, 18, 0, 0, 0), ticks_of(1900, 3, 1, 18, 0, 0, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ticks_from_serial(serial_from_ticks(c.ticks, DateSystem::D1900), DateSystem::D1900), c.expected)
      << c.ticks;
  // The 1904 system starts in 1904.
  const int64_t t = ticks_of(1904, 1, 1, 0, 0, 0, 1);
  EXPECT_EQ(ticks_from_serial(serial_from_ticks(t, DateSystem::D1904), DateSystem::D1904), t);
}

TEST(EngineDates, SerialsOutsideTheSystemAreRefused) {
  for (double serial : {-1.0, -0.0001, max_serial(DateSystem::D1900) + 1, 1e300})
    EXPECT_THROW(ticks_from_serial(serial, DateSystem::D1900), EngineError) << serial;
  // The last millisecond of 9999-12-31 is in range.
  double last = max_serial(DateSystem::D1900) + (86400000.0 - 1) / 86400000.0;
  EXPECT_EQ(ticks_from_serial(last, DateSystem::D1900), ticks_of(9999, 12, 31, 23, 59, 59, 999));
}
