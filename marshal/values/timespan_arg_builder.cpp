/*
 * Converts between day, second and microsecond fields and a signed tick count. Going to ticks,
 * negative days are normalized first, then the range is tested, and only then is the product
 * formed, so it cannot overflow.
 */
#include "timespan_arg_builder.h"

namespace {
const int64_t k_ticks_per_microsecond = 10;
const int64_t k_ticks_per_second = 10000000;
const int64_t k_ticks_per_day = 864000000000;
const int64_t k_microseconds_per_second = 1000000;
const int64_t k_microseconds_per_day = 86400000000;
const int64_t k_max_seconds = 922337203685;
const int64_t k_max_microseconds = 477580;
}  // namespace

void TimeSpanArgBuilder::normalize() {
    m_days += 1;
    // One day moves out of m_days, so the span is unchanged: -1 day, 86399 s, 999999 us becomes 0,
    // 0, -1.
    const int64_t total = static_cast<int64_t>(m_seconds) * k_microseconds_per_second + m_microseconds -
                          k_microseconds_per_day;
    m_seconds = static_cast<int32_t>(total / k_microseconds_per_second);
    m_microseconds = static_cast<int32_t>(total % k_microseconds_per_second);
}

bool TimeSpanArgBuilder::is_overflow(int64_t seconds, int64_t microseconds) {
    // Magnitudes are compared separately, which is right only when both parts share a sign.
    const int64_t abs_seconds = seconds < 0 ? -seconds : seconds;
    const int64_t abs_microseconds = microseconds < 0 ? -microseconds : microseconds;
    return abs_seconds > k_max_seconds || (abs_seconds == k_max_seconds && abs_microseconds > k_max_microseconds);
}

bool TimeSpanArgBuilder::to_ticks(int64_t& ticks) {
    if (m_days < 0)
        normalize();
    const int64_t seconds = static_cast<int64_t>(m_days) * 86400 + m_seconds;
    if (is_overflow(seconds, m_microseconds))
        return false;
    ticks = (seconds * k_microseconds_per_second + m_microseconds) * k_ticks_per_microsecond;
    return true;
}

// Division truncates toward zero, so the fields share the sign of the ticks and a remainder below
// one microsecond is dropped: -15 ticks give -1 us.
void TimeSpanArgBuilder::from_ticks(int64_t ticks) {
    m_days = static_cast<int32_t>(ticks / k_ticks_per_day);
    m_seconds = static_cast<int32_t>(ticks / k_ticks_per_second - static_cast<int64_t>(m_days) * 86400);
    m_microseconds = static_cast<int32_t>(ticks / k_ticks_per_microsecond -
                                          (ticks / k_ticks_per_second) * k_microseconds_per_second);
}
