#pragma once
// Calendar fields to CLR DateTime ticks and back, in the proleptic Gregorian calendar from
// 0001-01-01. A tick-and-kind word holds the ticks in bits 0-61 and the kind in bits 62-63
// (0 unspecified, 1 UTC, 2 and 3 local).
//
// Counting years from March, as the calendar's rules do, puts the leap day last: days and dates
// then convert by multiplications and shifts alone (the affine forms of Neri and Schneider, 2021),
// with no table and no loop. The two conversions of one value are inline: values in bulk convert
// one after another, their fields kept in registers.

#include <cstdint>

class DateTimeArgBuilder {
public:
    static constexpr int64_t k_max_ticks = 3155378975999999999LL;
    static constexpr int64_t k_ticks_per_day = 864000000000LL;
    static constexpr int64_t k_ticks_per_hour = 36000000000LL;
    static constexpr int64_t k_ticks_per_minute = 600000000LL;
    static constexpr int64_t k_ticks_per_second = 10000000LL;
    static constexpr int64_t k_ticks_per_microsecond = 10;
    static constexpr uint64_t k_ticks_mask = (1ULL << 62) - 1;

    enum Kind : uint32_t { k_unspecified = 0,
                           k_utc = 1,
                           k_local = 2 };

    DateTimeArgBuilder()
        : m_kind(0), m_year(1), m_month(1), m_day(1), m_hour(0), m_minute(0), m_second(0), m_microsecond(0) {}
    explicit DateTimeArgBuilder(int64_t word) { from_ticks(word); }

    // Ticks of the fields without the kind; false for an invalid date or beyond the maximum.
    bool to_ticks_non_kind(int64_t& ticks) const;
    // The same with the kind in bits 62-63.
    bool to_ticks(int64_t& ticks) const {
        if (!to_ticks_non_kind(ticks))
            return false;
        add_shift(ticks);
        return true;
    }
    // The UTC instant of a wall-clock time with the given offset, with the kind; false out of range.
    bool to_utc_ticks(int64_t offset, int64_t& ticks) const;
    // The time of day minus the offset, wrapped into one day, with the kind; does not fail.
    void to_time_ticks(int64_t offset, int64_t& ticks) const;
    void add_shift(int64_t& ticks) const {
        ticks = static_cast<int64_t>(static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(m_kind) << 62));
    }
    void from_ticks(int64_t word);

    uint32_t m_kind;
    int32_t m_year;
    int32_t m_month;
    int32_t m_day;
    int32_t m_hour;
    int32_t m_minute;
    int32_t m_second;
    uint32_t m_microsecond;

private:
    // Days here count from 0000-03-01 of the proleptic calendar, 306 days before 0001-01-01.
    static constexpr uint32_t k_march_to_january = 306;

    // The month's length (month in 1..12, any other gives 30 or 31), without a branch on the year.
    static uint32_t days_in_month(uint32_t year, uint32_t month) {
        const uint32_t leap = (year % 4 == 0) & ((year % 100 != 0) | (year % 400 == 0));
        return month == 2 ? 28 + leap : 30 + ((month + (month >> 3)) & 1);
    }
};

inline bool DateTimeArgBuilder::to_ticks_non_kind(int64_t& ticks) const {
    // The fields are tested together, with one branch: each test is defined for any value.
    const auto month = static_cast<uint32_t>(m_month);
    const auto day = static_cast<uint32_t>(m_day);
    const bool valid = (static_cast<uint32_t>(m_year) - 1 < 9999) & (month - 1 < 12) &
                       (day - 1 < days_in_month(static_cast<uint32_t>(m_year), month));
    if (!valid)
        return false;
    const uint32_t january = month <= 2;
    const uint32_t year = static_cast<uint32_t>(m_year) - january;
    const uint32_t century = year / 100;
    const uint32_t from_march = month + 12 * january;  // 3 to 14
    const uint32_t day_count = 1461 * year / 4 - century + century / 4 + (979 * from_march - 2919) / 32 + day - 1;
    const int64_t days = int64_t{day_count} - k_march_to_january;
    const int64_t second = m_second == 60 ? 59 : m_second;  // a leap second counts as 59
    const int64_t result = days * k_ticks_per_day + m_hour * k_ticks_per_hour + m_minute * k_ticks_per_minute +
                           second * k_ticks_per_second + static_cast<int64_t>(m_microsecond) * k_ticks_per_microsecond;
    if (result > k_max_ticks)
        return false;
    ticks = result;
    return true;
}

inline void DateTimeArgBuilder::from_ticks(int64_t word) {
    m_kind = static_cast<uint32_t>(static_cast<uint64_t>(word) >> 62);
    // The ticks (62 bits, never negative) give their days and their seconds side by side; past
    // those two splits every part fits 32 bits.
    const uint64_t ticks = static_cast<uint64_t>(word) & k_ticks_mask;
    const uint64_t days = ticks / k_ticks_per_day;
    const uint64_t seconds = ticks / k_ticks_per_second;
    const auto sub_second = static_cast<uint32_t>(ticks - seconds * k_ticks_per_second);
    const auto of_day = static_cast<uint32_t>(seconds - days * 86400);
    // Ticks past the largest DateTime (up to 2^62) stay within 32 bits here.
    const uint32_t n1 = 4 * (static_cast<uint32_t>(days) + k_march_to_january) + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t n2 = (n1 % 146097) | 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const auto year_of_century = static_cast<uint32_t>(p2 >> 32);
    const uint32_t day_of_year = static_cast<uint32_t>(p2) / 2939745 / 4;  // from 1 March
    const uint32_t n3 = 2141 * day_of_year + 197913;
    const uint32_t january = day_of_year >= 306;
    m_year = static_cast<int32_t>(100 * century + year_of_century + january);
    m_month = static_cast<int32_t>((n3 >> 16) - 12 * january);
    m_day = static_cast<int32_t>((n3 & 0xFFFF) / 2141 + 1);
    m_microsecond = sub_second / uint32_t{k_ticks_per_microsecond};
    m_hour = static_cast<int32_t>(of_day / 3600);
    const uint32_t of_hour = of_day - static_cast<uint32_t>(m_hour) * 3600;
    m_minute = static_cast<int32_t>(of_hour / 60);
    m_second = static_cast<int32_t>(of_hour - static_cast<uint32_t>(m_minute) * 60);
}
