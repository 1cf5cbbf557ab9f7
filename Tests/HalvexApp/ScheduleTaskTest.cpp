/*
 * Fixes how scheduled tasks are stored and how their days are named, and the raw values and titles
 * of two settings enums. Reading is strict: a task comes out of JSON whole or not at all, and one
 * bad task rejects its list. What is written reads back as an equal task. The storage tests start
 * from one valid stored task and alter its keys.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Halvex/Settings/LowPowerAutomation.h"
#include "Halvex/Settings/ScheduleActionType.h"
#include "Halvex/Settings/ScheduleTask.h"

namespace halvex {
namespace {

using nlohmann::json;

constexpr char taskId[] = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

// Builds a fresh object on each call, so a test may erase or replace keys freely. The weekdays are
// out of order here; they are read into a set, so 7, 2 equals 2, 7.
json storedTask() {
    return json::parse(std::string(R"({"id":")") + taskId + R"(","enabled":false,"hour":22,"minute":30,
        "weekdays":[7,2],"action":"discharge","value":50,"lastFiredDay":"2026-3-7"})");
}

TEST(ScheduleTaskTest, ANewTaskHoldsTheDefaults) {
    const ScheduleTask task;
    EXPECT_TRUE(task.enabled);
    EXPECT_EQ(task.hour, 9);
    EXPECT_EQ(task.minute, 0);
    EXPECT_TRUE(task.weekdays.empty());
    EXPECT_EQ(task.action, ScheduleActionType::setLimit);
    EXPECT_EQ(task.value, 80);
    EXPECT_EQ(task.lastFiredDay, std::nullopt);
    // Each new task gets its own id, and it is not the default Uuid.
    EXPECT_NE(task.id, ScheduleTask{}.id);
    EXPECT_NE(task.id, Uuid{});
}

TEST(ScheduleTaskTest, ReadsEveryStoredKey) {
    const auto task = ScheduleTask::fromJSON(storedTask());
    ASSERT_TRUE(task);
    EXPECT_EQ(
        *task,
        (ScheduleTask{
            *Uuid::parse(taskId), false, 22, 30, {2, 7}, ScheduleActionType::discharge, 50, "2026-3-7"}));
}

TEST(ScheduleTaskTest, RejectsATaskWithAMissingOrMistypedKey) {
    struct Case {
        const char* key;
        json value;  // null here means: the key is removed
    };
    // Types are checked without conversion: 1 is no boolean, 9.5 is not cut to 9 and "9" is not
    // parsed. 4294967296 is two to the 32nd, too large for a 32-bit int, where narrowing would
    // turn it into 0. The optional lastFiredDay also rejects the task when it is present with the
    // wrong type.
    const Case cases[] = {
        {"id", nullptr},
        {"id", "not-a-uuid"},
        {"id", "3F2504E0-4F89-11D3-9A0C-0305E82C330"},
        {"enabled", nullptr},
        {"enabled", 1},
        {"hour", nullptr},
        {"hour", 9.5},
        {"hour", "9"},
        {"minute", nullptr},
        {"weekdays", nullptr},
        {"weekdays", json::array({1, "2"})},
        {"weekdays", 3},
        {"action", nullptr},
        {"action", "SetLimit"},
        {"action", "sleep"},
        {"value", nullptr},
        {"value", 4294967296LL},
        {"lastFiredDay", 20260307},
    };
    for (const auto& c : cases) {
        json stored = storedTask();
        // Null serves as the mark for removal, so this table cannot express a stored null; the
        // next test does that for lastFiredDay.
        if (c.value.is_null()) {
            stored.erase(c.key);
        } else {
            stored[c.key] = c.value;
        }
        EXPECT_EQ(ScheduleTask::fromJSON(stored), std::nullopt) << stored.dump();
    }
    EXPECT_EQ(ScheduleTask::fromJSON(json::array()), std::nullopt);
}

TEST(ScheduleTaskTest, LastFiredDayIsOptionalAndLeftOutWhileAbsent) {
    for (const bool asNull : {false, true}) {
        json stored = storedTask();
        if (asNull) {
            stored["lastFiredDay"] = nullptr;
        } else {
            stored.erase("lastFiredDay");
        }
        const auto task = ScheduleTask::fromJSON(stored);
        ASSERT_TRUE(task) << stored.dump();
        EXPECT_EQ(task->lastFiredDay, std::nullopt);
        const json written = task->toJSON();
        EXPECT_FALSE(written.contains("lastFiredDay"));
        // The seven keys left are id, enabled, hour, minute, weekdays, action and value.
        EXPECT_EQ(written.size(), 7u);
        EXPECT_EQ(ScheduleTask::fromJSON(written), task);
    }
    const auto fired = ScheduleTask::fromJSON(storedTask());
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->toJSON().at("lastFiredDay"), "2026-3-7");
    EXPECT_EQ(fired->toJSON().at("id"), taskId);
}

TEST(ScheduleTaskTest, OneUnreadableTaskRejectsTheWholeList) {
    json broken = storedTask();
    broken.erase("hour");
    EXPECT_EQ(ScheduleTask::listFromJSON(json::array({storedTask(), broken})), std::nullopt);
    EXPECT_EQ(ScheduleTask::listFromJSON(json::object()), std::nullopt);

    const std::vector<ScheduleTask> tasks{ScheduleTask{}, *ScheduleTask::fromJSON(storedTask())};
    EXPECT_EQ(ScheduleTask::listFromJSON(ScheduleTask::listToJSON(tasks)), tasks);
    // An empty list is a valid result and differs from nullopt, which means the list could not be
    // read.
    EXPECT_EQ(ScheduleTask::listFromJSON(json::array()), std::vector<ScheduleTask>{});
}

TEST(ScheduleTaskTest, NamesItsDays) {
    struct Case {
        std::set<int> weekdays;
        const char* text;
    };
    // Days run from 1 for Sunday to 7 for Saturday and are named in that order. Numbers outside
    // are skipped, so -1, 3, 99 gives Tue. Only a set with nothing in it means every day: 0, 8 is
    // not empty but holds no valid day, and gives empty text.
    const Case cases[] = {
        {{}, "Every day"}, {{6, 2, 4}, "Mon Wed Fri"}, {{1, 7}, "Sun Sat"},
        {{0, 8}, ""},      {{-1, 3, 99}, "Tue"},       {{1, 2, 3, 4, 5, 6, 7}, "Sun Mon Tue Wed Thu Fri Sat"},
    };
    for (const auto& c : cases) {
        ScheduleTask task;
        task.weekdays = c.weekdays;
        EXPECT_EQ(task.daysText(), c.text);
    }
}

TEST(ScheduleTaskActionTypeTest, CasesCarryTheirRawValueTitleAndValueUse) {
    struct Case {
        ScheduleActionType action;
        const char* raw;
        const char* title;
        bool usesValue;
    };
    const Case cases[] = {
        {ScheduleActionType::setLimit, "setLimit", "Set charge limit", true},
        {ScheduleActionType::topUp, "topUp", "Full charge to 100%", false},
        {ScheduleActionType::discharge, "discharge", "Discharge", true},
        {ScheduleActionType::calibrate, "calibrate", "Start calibration", false},
        {ScheduleActionType::limitOff, "limitOff", "Turn charge limit off", false},
    };
    // The lengths have to agree before the loop indexes both lists, so an action added without a
    // row here stops the test. Rows are compared by position, which fixes the order as well.
    ASSERT_EQ(allScheduleActionTypes.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        EXPECT_EQ(allScheduleActionTypes[index], c.action);
        EXPECT_EQ(rawValue(c.action), c.raw);
        EXPECT_EQ(title(c.action), c.title);
        EXPECT_EQ(usesValue(c.action), c.usesValue);
        EXPECT_EQ(scheduleActionType(c.raw), c.action);
    }
    EXPECT_EQ(scheduleActionType("TopUp"), std::nullopt);
    EXPECT_EQ(scheduleActionType(""), std::nullopt);
}

TEST(AppSettingsLowPowerAutomationTest, CasesCarryTheirRawValueAndTitle) {
    struct Case {
        LowPowerAutomation automation;
        const char* raw;
        const char* title;
    };
    const Case cases[] = {
        {LowPowerAutomation::off, "off", "Off"},
        {LowPowerAutomation::onBattery, "onBattery", "Whenever on battery"},
        {LowPowerAutomation::belowThreshold, "belowThreshold", "On battery below a level"},
    };
    ASSERT_EQ(allLowPowerAutomations.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        EXPECT_EQ(allLowPowerAutomations[index], c.automation);
        EXPECT_EQ(rawValue(c.automation), c.raw);
        EXPECT_EQ(title(c.automation), c.title);
        EXPECT_EQ(lowPowerAutomation(c.raw), c.automation);
    }
    // As with the actions, a stored name has to match in case.
    EXPECT_EQ(lowPowerAutomation("Off"), std::nullopt);
    EXPECT_EQ(lowPowerAutomation("always"), std::nullopt);
}

}  // namespace
}  // namespace halvex
