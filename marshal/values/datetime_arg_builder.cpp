#include "datetime_arg_builder.h"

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
