#pragma once

#include <optional>
#include <string>

#include "Platform/Date.h"

namespace halvex {

/// The fields of a moment on the user's calendar (Gregorian).
struct CalendarComponents {
    int year = 1;
    int month = 1;    ///< 1...12
    int day = 1;      ///< 1...31
    int hour = 0;     ///< 0...23
    int minute = 0;   ///< 0...59
    int second = 0;   ///< 0...60
    int weekday = 1;  ///< 1 = Sunday ... 7 = Saturday

    bool operator==(const CalendarComponents&) const = default;
};

/// Splits moments into calendar fields in some time zone.
class Calendar {
public:
    virtual ~Calendar() = default;
    /// The fields of `date`; absent when the calendar cannot place it (not finite, out of range).
    virtual std::optional<CalendarComponents> components(Date date) const = 0;
};

/// The calendar of the process's local time zone (TZ, else the system's).
class LocalCalendar final : public Calendar {
public:
    std::optional<CalendarComponents> components(Date date) const override;
};

/// A calendar at a fixed offset from UTC, for tests and for UTC itself.
class FixedOffsetCalendar final : public Calendar {
public:
    explicit FixedOffsetCalendar(int secondsEastOfUTC = 0) : offset_(secondsEastOfUTC) {}
    std::optional<CalendarComponents> components(Date date) const override;

private:
    int offset_;
};

/// The moment as the reports write it, in the C locale: abbreviated date and standard
/// time, for example "Mar 7, 2026 at 9:05:03 PM".
std::string abbreviatedDateTimeText(const CalendarComponents& components);

/// The start of the calendar day that holds `date`, in the local time zone.
/// A date that the system cannot place in a day (not finite, or beyond the
/// range of the C library's time) is returned unchanged.
Date startOfLocalDay(Date date);

}  // namespace halvex
