/*
 * Turns a Date into calendar fields, the start of its local day, or report text. Both calendars
 * and startOfLocalDay pass the Unix time through wholeSeconds, then let the C library split it; if
 * either step fails, the calendars return no value and startOfLocalDay returns its argument.
 */
#include "Platform/Calendar.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace halvex {

namespace {

std::optional<std::time_t> wholeSeconds(double unixSeconds) {
    // NaN has to stop here, since it would pass both range comparisons below.
    if (!std::isfinite(unixSeconds)) return std::nullopt;
    // Rounds down, not toward zero, so a moment before 1970 stays in its own second: -0.5 becomes
    // -1, where a plain cast would give 0.
    const double floored = std::floor(unixSeconds);
    // Well inside time_t and inside the years struct tm can hold.
    constexpr double limit = 1e14;
    if (floored < -limit || floored > limit) return std::nullopt;
    return static_cast<std::time_t>(floored);
}

CalendarComponents fromTm(const std::tm& fields) {
    // tm counts years from 1900 and months and weekdays from 0, so March 2026 arrives as 126 and
    // 2.
    return CalendarComponents{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,    fields.tm_hour,
                              fields.tm_min,         fields.tm_sec,     fields.tm_wday + 1};
}

}  // namespace

std::optional<CalendarComponents> LocalCalendar::components(Date date) const {
    const auto seconds = wholeSeconds(date.unixTime());
    if (!seconds) return std::nullopt;
    std::tm fields{};
    if (localtime_r(&*seconds, &fields) == nullptr) return std::nullopt;
    return fromTm(fields);
}

std::optional<CalendarComponents> FixedOffsetCalendar::components(Date date) const {
    // Shifting before the UTC split yields the zone's own fields: with an offset of 3600, 23:30
    // UTC reads as 00:30 the next day.
    const auto seconds = wholeSeconds(date.unixTime() + offset_);
    if (!seconds) return std::nullopt;
    std::tm fields{};
    if (gmtime_r(&*seconds, &fields) == nullptr) return std::nullopt;
    return fromTm(fields);
}

Date startOfLocalDay(Date date) {
    const auto seconds = wholeSeconds(date.unixTime());
    if (!seconds) return date;
    std::tm local{};
    if (localtime_r(&*seconds, &local) == nullptr) return date;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // let the zone rules say whether midnight is summer time
    const std::time_t midnight = std::mktime(&local);
    if (midnight == static_cast<std::time_t>(-1)) return date;
    return Date::fromUnix(static_cast<double>(midnight));
}

std::string abbreviatedDateTimeText(const CalendarComponents& c) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* month = (c.month >= 1 && c.month <= 12) ? months[c.month - 1] : "???";
    // Hours 0 and 12 both read 12, told apart by the suffix: 0 is 12 AM, 12 is 12 PM, 21 is 9 PM.
    const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    char text[96];
    std::snprintf(text, sizeof text, "%s %d, %d at %d:%02d:%02d %s", month, c.day, c.year, hour12, c.minute,
                  c.second, c.hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace halvex
