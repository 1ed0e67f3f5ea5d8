#include "datetime_arg_builder.h"

namespace {
const int64_t k_ticks_per_hour = 36000000000LL;
const int64_t k_ticks_per_minute = 600000000LL;
const int64_t k_ticks_per_second = 10000000LL;
const int64_t k_ticks_per_microsecond = 10;
const int64_t k_days_per_400_years = 146097;
const int64_t k_days_per_100_years = 36524;
const int64_t k_days_per_4_years = 1461;
const int64_t k_days_per_year = 365;
}  // namespace

// clang-format off
const int32_t DateTimeArgBuilder::m_days_to_month365[13] = {0,   31,  59,  90,  120, 151, 181,
                                                            212, 243, 273, 304, 334, 365};
const int32_t DateTimeArgBuilder::m_days_to_month366[13] = {0,   31,  60,  91,  121, 152, 182,
                                                            213, 244, 274, 305, 335, 366};
// clang-format on

bool DateTimeArgBuilder::is_leap_year() const {
    return m_year % 4 == 0 && (m_year % 100 != 0 || m_year % 400 == 0);
}

bool DateTimeArgBuilder::to_ticks_non_kind(int64_t& ticks) const {
    if (m_year < 1 || m_year > 9999 || m_month < 1 || m_month > 12)
        return false;
    const int32_t* days_to_month = is_leap_year() ? m_days_to_month366 : m_days_to_month365;
    if (m_day < 1 || m_day > days_to_month[m_month] - days_to_month[m_month - 1])
        return false;
    const int64_t y = m_year - 1;
    const int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + days_to_month[m_month - 1] + m_day - 1;
    const int64_t second = m_second == 60 ? 59 : m_second;  // a leap second counts as 59
    const int64_t result = days * k_ticks_per_day + m_hour * k_ticks_per_hour + m_minute * k_ticks_per_minute +
                           second * k_ticks_per_second + static_cast<int64_t>(m_microsecond) * k_ticks_per_microsecond;
    if (result > k_max_ticks)
        return false;
    ticks = result;
    return true;
}

bool DateTimeArgBuilder::to_ticks(int64_t& ticks) const {
    if (!to_ticks_non_kind(ticks))
        return false;
    add_shift(ticks);
    return true;
}

bool DateTimeArgBuilder::to_utc_ticks(int64_t offset, int64_t& ticks) const {
    int64_t wall = 0;
    if (!to_ticks_non_kind(wall))
        return false;
    const int64_t utc = wall - offset;
    if (utc < 0 || utc > k_max_ticks)
        return false;
    ticks = utc;
    add_shift(ticks);
    return true;
}

void DateTimeArgBuilder::to_time_ticks(int64_t offset, int64_t& ticks) const {
    const int64_t time = m_hour * k_ticks_per_hour + m_minute * k_ticks_per_minute +
                         (m_second == 60 ? 59 : m_second) * k_ticks_per_second +
                         static_cast<int64_t>(m_microsecond) * k_ticks_per_microsecond;
    ticks = ((time - offset % k_ticks_per_day) + k_ticks_per_day) % k_ticks_per_day;
    add_shift(ticks);
}

void DateTimeArgBuilder::add_shift(int64_t& ticks) const {
    ticks = static_cast<int64_t>(static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(m_kind) << 62));
}

void DateTimeArgBuilder::from_ticks(int64_t word) {
    m_kind = static_cast<uint32_t>(static_cast<uint64_t>(word) >> 62);
    // The ticks (62 bits, never negative) split once into days and the time of day; both then fit
    // 32 bits but for the day's microseconds.
    const uint64_t ticks = static_cast<uint64_t>(word) & k_ticks_mask;
    const uint64_t days = ticks / k_ticks_per_day;
    const uint64_t micros = (ticks - days * k_ticks_per_day) / k_ticks_per_microsecond;
    auto n = static_cast<uint32_t>(days);
    const uint32_t y400 = n / k_days_per_400_years;
    n -= y400 * k_days_per_400_years;
    uint32_t y100 = n / k_days_per_100_years;
    if (y100 == 4)
        y100 = 3;
    n -= y100 * k_days_per_100_years;
    const uint32_t y4 = n / k_days_per_4_years;
    n -= y4 * k_days_per_4_years;
    uint32_t y1 = n / k_days_per_year;
    if (y1 == 4)
        y1 = 3;
    n -= y1 * k_days_per_year;
    m_year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* days_to_month = leap ? m_days_to_month366 : m_days_to_month365;
    int32_t month = static_cast<int32_t>((n >> 5) + 1);
    while (static_cast<int32_t>(n) >= days_to_month[month])
        ++month;
    m_month = month;
    m_day = static_cast<int32_t>(n) - days_to_month[month - 1] + 1;
    const auto seconds = static_cast<uint32_t>(micros / 1000000);
    m_microsecond = static_cast<uint32_t>(micros - uint64_t{seconds} * 1000000);
    m_hour = static_cast<int32_t>(seconds / 3600);
    m_minute = static_cast<int32_t>(seconds / 60 % 60);
    m_second = static_cast<int32_t>(seconds % 60);
}
