// Dates as serial numbers: days since the epoch of the workbook's date system, the fraction being
// the time of day. In the 1900 system serial 1 is 1900-01-01 and serial 60 is the 29 February 1900
// that spreadsheets keep for compatibility; in the 1904 system serial 0 is 1904-01-01.
#pragma once

#include <cstdint>

namespace engine {

enum class DateSystem : uint8_t { D1900,
                                  D1904 };

struct DateTimeParts {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int microsecond = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date (month and day in range).
int64_t days_from_civil(int64_t year, int month, int day);
void civil_from_days(int64_t days, int& year, int& month, int& day);
bool is_valid_date(int year, int month, int day);
int days_in_month(int year, int month);

// Serial of a real calendar date and time; throws EngineError (ArgumentOutOfRange) before the
// system's first day or after 9999-12-31.
double serial_from_parts(const DateTimeParts& p, DateSystem system);
// Real calendar date and time of a serial (rounded to the microsecond); false when outside
// 0 .. 9999-12-31 of the system. Serial 0 of the 1900 system is 1899-12-31, serial 60 is 1900-03-01
// like 61, since the 29 February 1900 does not exist.
bool parts_from_serial(double serial, DateSystem system, DateTimeParts& out);

// The spreadsheet's own calendar, as YEAR, MONTH and DAY see it: serial 0 of the 1900 system is
// 1900-01-00 and serial 60 is 1900-02-29. false for negative serials or beyond 9999-12-31.
bool spreadsheet_date(double serial, DateSystem system, int& year, int& month, int& day);
// The serial of the first day of a month in the spreadsheet calendar (the month already
// normalised to 1..12), as DATE computes it.
int64_t spreadsheet_month_start(int year, int month, DateSystem system);
// Largest serial the system holds (9999-12-31).
double max_serial(DateSystem system);

// CLR ticks (100 ns since 0001-01-01) to and from serials; throws EngineError outside the range.
// Serials give ticks rounded to the millisecond, the precision spreadsheets keep times at.
double serial_from_ticks(int64_t ticks, DateSystem system);
// A cell's serial of a DateTime: a time of day where the ticks fall on the calendar's first day
// (0001-01-01, how a time without a date crosses), the fraction of a day it is; else the date's.
double cell_serial_from_ticks(int64_t ticks, DateSystem system);
int64_t ticks_from_serial(double serial, DateSystem system);
// Whether a number is a serial ticks_from_serial takes: not negative, and its milliseconds before
// the day after 9999-12-31 (so the last day's times are dates).
bool is_date_serial(double serial, DateSystem system);
// 1970-01-01 in CLR ticks, and the ticks of a second.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
// The furthest a time zone is from UTC either way (14:00), in seconds.
constexpr int64_t kMaxZoneOffsetSeconds = 14 * 3600;
// The local time now, to the microsecond, as a serial of the system.
double local_now_serial(DateSystem system);
// The offset of local time from UTC at a time (seconds since 1970 UTC), in seconds.
int64_t local_offset_seconds(int64_t utc_seconds);

}  // namespace engine
