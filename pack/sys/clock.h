// The machine's clock and time zone: broken-down times of a time_t, and
// back.
#pragma once

#include <cstdint>
#include <ctime>

namespace sfx::pack {

// The broken-down local time of a time_t, and the same in UTC.
bool LocalTime(int64_t unixTime, std::tm* out);
bool UtcTime(int64_t unixTime, std::tm* out);

// The time_t of a local time (mktime; tm_isdst -1 lets the zone decide).
int64_t LocalTimeToUnix(std::tm local);

}  // namespace sfx::pack
