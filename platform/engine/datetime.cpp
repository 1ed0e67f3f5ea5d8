#include "engine/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "engine/errors.h"

namespace engine {

namespace {
constexpr int64_t civil_days(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
}  // namespace

int64_t days_from_civil(int64_t y, int m, int d) { return civil_days(y, m, d); }

void civil_from_days(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(y + (month <= 2));
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
  return days[month - 1];
}

bool is_valid_date(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

namespace {

// Constants, so that the system's bounds fold into the conversions.
constexpr int64_t kDays1899_12_30 = civil_days(1899, 12, 30);
constexpr int64_t kDays1904_01_01 = civil_days(1904, 1, 1);
constexpr int64_t kDays0001_01_01 = civil_days(1, 1, 1);
constexpr int64_t kDays9999_12_31 = civil_days(9999, 12, 31);
constexpr int64_t kTicksPerDay = 864000000000LL;
constexpr int64_t kMicrosPerDay = 86400000000LL;
constexpr int64_t kMillisPerDay = 86400000LL;

// Serial day of a real date.
constexpr int64_t serial_day(int64_t days, DateSystem system) {
  if (system == DateSystem::D1904) return days - kDays1904_01_01;
  int64_t s = days - kDays1899_12_30;
  return s < 61 ? s - 1 : s;
}

// Real date (days since 1970) of a serial day.
int64_t real_day(int64_t serial, DateSystem system) {
  if (system == DateSystem::D1904) return serial + kDays1904_01_01;
  return serial < 61 ? serial + 1 + kDays1899_12_30 : serial + kDays1899_12_30;
}

}  // namespace

double max_serial(DateSystem system) { return double(serial_day(kDays9999_12_31, system)); }

double serial_from_parts(const DateTimeParts& p, DateSystem system) {
  if (!is_valid_date(p.year, p.month, p.day))
    throw_out_of_range("Invalid date " + std::to_string(p.year) + "-" + std::to_string(p.month) + "-" +
                       std::to_string(p.day));
  int64_t day = serial_day(days_from_civil(p.year, p.month, p.day), system);
  if (day < 0)
    throw_out_of_range(std::string("The date is before the first day of the ") +
                       (system == DateSystem::D1904 ? "1904" : "1900") + " date system");
  int64_t micros = ((int64_t(p.hour) * 60 + p.minute) * 60 + p.second) * 1000000LL + p.microsecond;
  return double(day) + double(micros) / double(kMicrosPerDay);
}

bool parts_from_serial(double serial, DateSystem system, DateTimeParts& out) {
  if (!std::isfinite(serial) || serial < 0 || serial >= max_serial(system) + 1) return false;
  int64_t total = int64_t(std::llround(serial * double(kMicrosPerDay)));
  int64_t day = total / kMicrosPerDay, micros = total % kMicrosPerDay;
  if (day > int64_t(max_serial(system))) return false;
  civil_from_days(real_day(day, system), out.year, out.month, out.day);
  out.microsecond = int(micros % 1000000);
  int64_t secs = micros / 1000000;
  out.second = int(secs % 60);
  out.minute = int(secs / 60 % 60);
  out.hour = int(secs / 3600);
  return true;
}

bool spreadsheet_date(double serial, DateSystem system, int& year, int& month, int& day) {
  if (!std::isfinite(serial) || serial < 0) return false;
  double whole = std::floor(serial);
  if (whole > max_serial(system)) return false;  // before the conversion, which huge values overflow
  int64_t s = int64_t(whole);
  if (system == DateSystem::D1900) {
    if (s == 0) {
      year = 1900;
      month = 1;
      day = 0;
      return true;
    }
    if (s == 60) {
      year = 1900;
      month = 2;
      day = 29;
      return true;
    }
  }
  civil_from_days(real_day(s, system), year, month, day);
  return true;
}

int64_t spreadsheet_month_start(int year, int month, DateSystem system) {
  return serial_day(days_from_civil(year, month, 1), system);
}

double serial_from_ticks(int64_t ticks, DateSystem system) {
  if (ticks < 0) throw_out_of_range("Negative date ticks");
  const int64_t days = int64_t(uint64_t(ticks) / uint64_t(kTicksPerDay));
  const int64_t rest = int64_t(uint64_t(ticks) % uint64_t(kTicksPerDay));
  // A day of the system up to 9999-12-31 is counted from the ticks; the calendar's parts are made
  // only for the refusal of one outside.
  if (days + kDays0001_01_01 <= kDays9999_12_31) {
    const int64_t day = serial_day(days + kDays0001_01_01, system);
    if (day >= 0) return double(day) + double(rest / 10) / double(kMicrosPerDay);
  }
  DateTimeParts p;
  civil_from_days(days + kDays0001_01_01, p.year, p.month, p.day);
  int64_t micros = rest / 10;
  p.microsecond = int(micros % 1000000);
  int64_t secs = micros / 1000000;
  p.second = int(secs % 60);
  p.minute = int(secs / 60 % 60);
  p.hour = int(secs / 3600);
  return serial_from_parts(p, system);
}

double cell_serial_from_ticks(int64_t ticks, DateSystem system) {
  if (ticks >= 0 && ticks < kTicksPerDay) return double(ticks / 10) / double(kMicrosPerDay);
  return serial_from_ticks(ticks, system);
}

namespace {
// A double holds a serial to about a microsecond: times are kept to the millisecond, as
// spreadsheets keep them, so 12:30 read back is 12:30:00.000 and not a microsecond off. The
// milliseconds of a serial from 0 to the day after the system's last, rounded half away from zero
// as llround does: the serial is not negative, and the fraction below its milliseconds is taken
// exactly.
int64_t serial_millis(double serial) {
  const double scaled = serial * double(kMillisPerDay);
  const int64_t whole = int64_t(scaled);  // below 2^53
  return whole + (scaled - double(whole) >= 0.5);
}

constexpr int64_t last_serial(DateSystem system) { return serial_day(kDays9999_12_31, system); }

bool in_system(double serial, DateSystem system) { return serial >= 0 && serial < double(last_serial(system) + 1); }

constexpr int64_t end_millis(DateSystem system) { return (last_serial(system) + 1) * kMillisPerDay; }
}  // namespace

bool is_date_serial(double serial, DateSystem system) {
  return in_system(serial, system) && serial_millis(serial) < end_millis(system);
}

int64_t ticks_from_serial(double serial, DateSystem system) {
  if (!in_system(serial, system))  // NaN too
    throw_out_of_range("The value is not a date of the workbook's date system");
  const int64_t total = serial_millis(serial);
  if (total >= end_millis(system)) throw_out_of_range("The value is not a date of the workbook's date system");
  // The serial's day and milliseconds are those of `total`: its ticks are total's, moved by the
  // real day of serial day 0 (in the 1900 system one more before serial 61), with no division.
  const int64_t epoch = system == DateSystem::D1904 ? kDays1904_01_01 : kDays1899_12_30 + (total < 61 * kMillisPerDay);
  return (epoch - kDays0001_01_01) * kTicksPerDay + total * 10000;
}

double local_now_serial(DateSystem system) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  int64_t local_seconds = static_cast<int64_t>(timegm(&local));
  int64_t fraction = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  int64_t ticks = (local_seconds * 1000000 + fraction) * 10 + kUnixEpochTicks;
  return serial_from_ticks(ticks, system);
}

int64_t local_offset_seconds(int64_t utc_seconds) {
  std::time_t t = std::time_t(utc_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

}  // namespace engine
