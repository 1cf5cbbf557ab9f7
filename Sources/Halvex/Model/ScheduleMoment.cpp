/*
 * Turns calendar components into the moment the scheduler compares with a task's hour, minute,
 * weekdays and last fired day.
 */
#include "Halvex/Model/ScheduleMoment.h"

#include <algorithm>
#include <cstdio>

namespace halvex {

ScheduleMoment ScheduleMoment::of(const std::optional<CalendarComponents>& components) {
    const CalendarComponents c = components.value_or(CalendarComponents{});
    return ScheduleMoment{
        c.weekday, c.hour, c.minute,
        std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day)};
}

bool ScheduleMoment::isDue(const ScheduleTask& task) const {
    // Hour and minute must match exactly, so a task is due only within its one minute; the day key
    // keeps it from firing again once it has stored that key.
    return task.enabled && task.hour == hour && task.minute == minute &&
           (task.weekdays.empty() || task.weekdays.count(weekday) > 0) && task.lastFiredDay != dayKey;
}

std::string ScheduleMoment::timeText() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

int scheduledDischargeTarget(int value) {
    return std::clamp(value, 5, 99);
}

}  // namespace halvex
