#include "Halvex/Settings/ScheduleTask.h"

#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {
namespace {

using nlohmann::json;

constexpr const char* weekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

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
    // Each reader gives nothing for a missing key as for a wrong type.
    const auto read = [&value](const char* key, auto reader) -> decltype(reader(value)) {
        const auto found = value.find(key);
        if (found == value.end()) return std::nullopt;
        return reader(*found);
    };
    const auto id = read("id", [](const json& field) -> std::optional<Uuid> {
        return field.is_string() ? Uuid::parse(field.get_ref<const std::string&>()) : std::nullopt;
    });
    const auto enabled = read("enabled", jsonBool);
    const auto hour = read("hour", jsonInt);
    const auto minute = read("minute", jsonInt);
    const auto weekdays = read("weekdays", weekdaySet);
    const auto action = read("action", jsonCase<ScheduleActionType, scheduleActionType>);
    const auto amount = read("value", jsonInt);
    if (!id || !enabled || !hour || !minute || !weekdays || !action || !amount) return std::nullopt;

    ScheduleTask task{*id, *enabled, *hour, *minute, *weekdays, *action, *amount, std::nullopt};
    // An absent or null day is "never fired"; any other non-text makes the task unreadable.
    if (const auto day = value.find("lastFiredDay"); day != value.end() && !day->is_null()) {
        if (!day->is_string()) return std::nullopt;
        task.lastFiredDay = day->get<std::string>();
    }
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
