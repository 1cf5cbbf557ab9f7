#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Halvex/Settings/ScheduleActionType.h"
#include "Platform/Uuid.h"

namespace halvex {

/// One weekly scheduled action. A default-made task is what "Add task" creates.
struct ScheduleTask {
    Uuid id = Uuid::random();
    /// The task may fire.
    bool enabled = true;
    /// Local time of day at which it fires.
    int hour = 9;
    int minute = 0;
    /// Calendar weekday numbers, 1 = Sunday through 7 = Saturday; empty means every day.
    std::set<int> weekdays;
    ScheduleActionType action = ScheduleActionType::setLimit;
    /// The percentage the action uses (upper limit or discharge target).
    int value = 80;
    /// The calendar day on which it last fired, "2026-3-7" (no leading zeros).
    std::optional<std::string> lastFiredDay;

    bool operator==(const ScheduleTask&) const = default;

    /// "Every day", or the short names of the weekdays in order ("Mon Wed Fri").
    std::string daysText() const;

    /// The stored form: every key, "lastFiredDay" only while it has a value.
    nlohmann::json toJSON() const;
    /// Strict: every key but "lastFiredDay" must be present with its type.
    static std::optional<ScheduleTask> fromJSON(const nlohmann::json& value);
    /// The stored form of a list of tasks.
    static nlohmann::json listToJSON(const std::vector<ScheduleTask>& tasks);
    /// Reads a stored list; one unreadable task makes the whole list unreadable.
    static std::optional<std::vector<ScheduleTask>> listFromJSON(const nlohmann::json& value);
};

}  // namespace halvex
