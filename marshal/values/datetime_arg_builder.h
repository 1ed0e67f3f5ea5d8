#pragma once
// Calendar fields to CLR DateTime ticks and back, in the proleptic Gregorian calendar from
// 0001-01-01. A tick-and-kind word holds the ticks in bits 0-61 and the kind in bits 62-63
// (0 unspecified, 1 UTC, 2 and 3 local).

#include <cstdint>

class DateTimeArgBuilder {
public:
    static constexpr int64_t k_max_ticks = 3155378975999999999LL;
    static constexpr int64_t k_ticks_per_day = 864000000000LL;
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
    bool to_ticks(int64_t& ticks) const;
    // The UTC instant of a wall-clock time with the given offset, with the kind; false out of range.
    bool to_utc_ticks(int64_t offset, int64_t& ticks) const;
    // The time of day minus the offset, wrapped into one day, with the kind; does not fail.
    void to_time_ticks(int64_t offset, int64_t& ticks) const;
    void add_shift(int64_t& ticks) const;
    void from_ticks(int64_t word);

    uint32_t m_kind;
    int32_t m_year;
    int32_t m_month;
    int32_t m_day;
    int32_t m_hour;
    int32_t m_minute;
    int32_t m_second;
    uint32_t m_microsecond;
};
