#pragma once

#include <optional>
#include <string>

#include "Halvex/Settings/ScheduleTask.h"
#include "Platform/Calendar.h"

namespace halvex {

/// The moment the weekly scheduler looks at: weekday, hour and minute of the user's
/// calendar and the day key that marks a task as fired that day.
struct ScheduleMoment {
    int weekday = 1;
    int hour = 0;
    int minute = 0;
    /// Year, month and day without leading zeros: "2026-3-7".
    std::string dayKey;

    /// The moment of `components`; without them (a date the calendar cannot place)
    /// weekday 1, hour 0, minute 0 and the day key of 1 January of year 1.
    static ScheduleMoment of(const std::optional<CalendarComponents>& components);

    /// Whether `task` fires now: enabled, at this hour and minute, on one of its
    /// weekdays (all when none), and not yet fired under this day key.
    bool isDue(const ScheduleTask& task) const;
    /// "07:05".
    std::string timeText() const;
};

/// The discharge target a scheduled task asks for, bounded to 5...99.
int scheduledDischargeTarget(int value);

}  // namespace halvex
