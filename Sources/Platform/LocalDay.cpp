#include "Platform/LocalDay.h"

#include <cmath>
#include <ctime>

namespace halvex {

Date startOfLocalDay(Date date) {
    const double unix = std::floor(date.unixTime());
    // Beyond about ±2^53 seconds a double holds no whole second any more, and
    // the calendar functions' year field would overflow long before that.
    constexpr double reach = 1e15;
    if (!std::isfinite(unix) || unix < -reach || unix > reach) return date;
    const auto seconds = static_cast<std::time_t>(unix);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return date;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // let the zone rules say whether midnight is summer time
    const std::time_t midnight = std::mktime(&local);
    if (midnight == static_cast<std::time_t>(-1)) return date;
    return Date::fromUnix(static_cast<double>(midnight));
}

}  // namespace halvex
