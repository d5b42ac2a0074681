/*
 * Converts between a time_t and broken-down time, hiding that the Windows functions take the
 * output first and return an error number, while the POSIX ones take it last and return a pointer.
 */
#include "pack/sys/clock.h"

namespace sfx::pack {

bool LocalTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

bool UtcTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return gmtime_s(out, &t) == 0;
#else
    return gmtime_r(&t, out) != nullptr;
#endif
}

int64_t LocalTimeToUnix(std::tm local) {
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace sfx::pack
