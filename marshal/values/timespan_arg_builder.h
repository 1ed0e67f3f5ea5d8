#pragma once
// TimeSpan ticks (100 ns, signed 64-bit) to and from the fields of a timedelta.

#include <cstdint>

class TimeSpanArgBuilder {
public:
    TimeSpanArgBuilder() : m_days(0), m_seconds(0), m_microseconds(0) {}
    explicit TimeSpanArgBuilder(int64_t ticks) { from_ticks(ticks); }
    TimeSpanArgBuilder(int32_t days, int32_t seconds, int32_t microseconds)
        : m_days(days), m_seconds(seconds), m_microseconds(microseconds) {}

    // False when the span lies beyond +-922337203685.477580 seconds.
    bool to_ticks(int64_t& ticks);
    void from_ticks(int64_t ticks);

    int32_t days() const { return m_days; }
    int32_t seconds() const { return m_seconds; }
    int32_t microseconds() const { return m_microseconds; }

    static bool is_overflow(int64_t seconds, int64_t microseconds);

private:
    // Brings a negative span into fields that all carry its sign.
    void normalize();

    int32_t m_days;
    int32_t m_seconds;
    int32_t m_microseconds;
};
