/*
 * Converts scheduled tasks to and from JSON and words their weekdays for display. Reading checks
 * types through the JsonField readers and gives nothing on the first mismatch that matters, which
 * listFromJSON() extends to the whole list. Writing puts out the same keys that reading requires.
 */
#include "Halvex/Settings/ScheduleTask.h"

#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {
namespace {

using nlohmann::json;

constexpr const char* weekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Duplicates merge and the order becomes ascending: [4, 2, 2] is read as {2, 4}. An empty array is
// accepted and means every day.
std::optional<std::set<int>> weekdaySet(const json& value) {
    const auto days = jsonList(value, jsonInt);
    if (!days) return std::nullopt;
    return std::set<int>(days->begin(), days->end());
}

}  // namespace

std::string ScheduleTask::daysText() const {
    if (weekdays.empty()) return "Every day";
    std::string text;
    for (const int day : weekdays) {
        // Keeps the index inside the seven names, since reading accepts any int as a weekday. Day
        // 1 is index 0, so {2, 4, 6} gives "Mon Wed Fri".
        if (day < 1 || day > 7) continue;
        if (!text.empty()) text += ' ';
        text += weekdayNames[day - 1];
    }
    return text;
}

json ScheduleTask::toJSON() const {
    json object{{"id", id.text()},      {"enabled", enabled},         {"hour", hour},  {"minute", minute},
                {"weekdays", weekdays}, {"action", rawValue(action)}, {"value", value}};
    if (lastFiredDay) object["lastFiredDay"] = *lastFiredDay;
    return object;
}

std::optional<ScheduleTask> ScheduleTask::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jsonRequired(value, "id", [](const json& field) -> std::optional<Uuid> {
        return field.is_string() ? Uuid::parse(field.get_ref<const std::string&>()) : std::nullopt;
    });
    const auto enabled = jsonRequired(value, "enabled", jsonBool);
    const auto hour = jsonRequired(value, "hour", jsonInt);
    const auto minute = jsonRequired(value, "minute", jsonInt);
    const auto weekdays = jsonRequired(value, "weekdays", weekdaySet);
    const auto action = jsonRequired(value, "action", jsonCase<ScheduleActionType, scheduleActionType>);
    const auto amount = jsonRequired(value, "value", jsonInt);
    if (!id || !enabled || !hour || !minute || !weekdays || !action || !amount) return std::nullopt;

    // The values are matched by position, so their order must follow the field order in
    // ScheduleTask.
    ScheduleTask task{*id, *enabled, *hour, *minute, *weekdays, *action, *amount, std::nullopt};
    // A missing or null day is fine and leaves the field empty, but a value of another type, such
    // as a number, rejects the task.
    if (!jsonOptional(value, "lastFiredDay", task.lastFiredDay, jsonString)) return std::nullopt;
    return task;
}

json ScheduleTask::listToJSON(const std::vector<ScheduleTask>& tasks) {
    auto list = json::array();
    for (const auto& task : tasks) list.push_back(task.toJSON());
    return list;
}

std::optional<std::vector<ScheduleTask>> ScheduleTask::listFromJSON(const json& value) {
    return jsonList(value, fromJSON);
}

}  // namespace halvex
