/*
 * Checks when scheduled tasks fire and what they do to the model. ScheduleMoment turns calendar
 * parts into a day key, weekday, hour and minute and decides whether a task is due; the model's
 * scheduler runs the due tasks and stamps them with the day key. That stamp, saved with the
 * settings, keeps a task from firing twice on one day. The fixture sets the clock and runs the
 * scheduler directly, and one test reaches it through the tick instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Halvex/Model/ScheduleMoment.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

ScheduleTask task(int hour, int minute, ScheduleActionType action, int value = 80,
                  std::set<int> weekdays = {}) {
    ScheduleTask t;
    t.hour = hour;
    t.minute = minute;
    t.action = action;
    t.value = value;
    t.weekdays = std::move(weekdays);
    return t;
}

TEST(SchedulerMoment, DueTasksTable) {
    // Wednesday (4), 09:00 on 2026-3-11.
    const ScheduleMoment moment = ScheduleMoment::of(CalendarComponents{2026, 3, 11, 9, 0, 30, 4});
    EXPECT_EQ(moment.dayKey, "2026-3-11");
    struct Case {
        const char* name;
        ScheduleTask task;
        bool due;
    };
    auto disabled = task(9, 0, ScheduleActionType::topUp);
    disabled.enabled = false;
    auto firedToday = task(9, 0, ScheduleActionType::topUp);
    firedToday.lastFiredDay = "2026-3-11";
    auto firedYesterday = task(9, 0, ScheduleActionType::topUp);
    firedYesterday.lastFiredDay = "2026-3-10";
    // Values out of range need no error: hour 25 and weekday 9 equal nothing the clock gives, so
    // such a task does not come due.
    const std::vector<Case> cases = {
        {"every day", task(9, 0, ScheduleActionType::topUp), true},
        {"its weekday", task(9, 0, ScheduleActionType::topUp, 80, {2, 4}), true},
        {"another weekday", task(9, 0, ScheduleActionType::topUp, 80, {1, 7}), false},
        {"another minute", task(9, 1, ScheduleActionType::topUp), false},
        {"another hour", task(10, 0, ScheduleActionType::topUp), false},
        {"disabled", disabled, false},
        {"fired today", firedToday, false},
        {"fired yesterday", firedYesterday, true},
        {"hour out of range", task(25, 0, ScheduleActionType::topUp), false},
        {"weekday out of range", task(9, 0, ScheduleActionType::topUp, 80, {9}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(moment.isDue(c.task), c.due) << c.name;
}

TEST(SchedulerMoment, AMomentTheCalendarCannotPlaceCountsAsMidnightOnSunday) {
    // A NaN date has no calendar day, yet the conversion still has to give usable parts.
    const auto moment = ScheduleMoment::of(FixedOffsetCalendar().components(Date{std::nan("")}));
    EXPECT_EQ(moment.weekday, 1);
    EXPECT_EQ(moment.hour, 0);
    EXPECT_EQ(moment.minute, 0);
}

TEST(SchedulerMoment, TimeTextAndDischargeBounds) {
    // The time is padded to two digits and the day key is not. Stored stamps hold the key as text,
    // so a changed format would no longer match them.
    EXPECT_EQ(ScheduleMoment::of(CalendarComponents{2026, 3, 7, 7, 5, 0, 7}).timeText(), "07:05");
    EXPECT_EQ(ScheduleMoment::of(CalendarComponents{2026, 3, 7, 7, 5, 0, 7}).dayKey, "2026-3-7");
    // Targets are held within 5 to 99.
    EXPECT_EQ(scheduledDischargeTarget(3), 5);
    EXPECT_EQ(scheduledDischargeTarget(100), 99);
    EXPECT_EQ(scheduledDischargeTarget(60), 60);
}

/// The fixture's clock starts at 08:59:50 on Wednesday; 9:00 is ten seconds away.
class Scheduler : public AppModelFixture {
protected:
    void setTasks(std::vector<ScheduleTask> tasks) {
        changeSettings([&tasks](AppSettings& s) { s.scheduleTasks = tasks; });
    }
    // The offset counts from start and not from the previous call, so a smaller one sets the clock
    // back.
    void runAt(double secondsFromStart) {
        clock->set(start + secondsFromStart);
        model().runScheduler();
        settle();
    }
    // 1773219590 is 08:59:50 UTC on 11 March 2026, so an offset of 10 gives 09:00:00, and 86400
    // more gives the same time a day later.
    Date start = Date::fromUnix(1773219590.0);
};

TEST_F(Scheduler, ATaskFiresOnceInItsMinute) {
    setTasks({task(9, 0, ScheduleActionType::setLimit, 60)});
    runAt(0);  // 08:59:50
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
    runAt(10);  // 09:00:00
    EXPECT_EQ(model().settings.get().policy.upperLimit, 60);
    EXPECT_EQ(model().settings.get().scheduleTasks[0].lastFiredDay, std::optional<std::string>("2026-3-11"));
    EXPECT_EQ(model().lastEventText.get(), "Schedule: Set charge limit at 09:00");
    // A change by hand between the runs makes a second firing visible, as it would put the limit
    // back to 60.
    model().setUpperLimit(75);
    runAt(30);  // 20 s later, same minute: already fired
    EXPECT_EQ(model().settings.get().policy.upperLimit, 75);
    // Stored with the settings, so a relaunch does not fire it again.
    EXPECT_EQ(AppSettings::load(*defaults)->scheduleTasks[0].lastFiredDay,
              std::optional<std::string>("2026-3-11"));
}

TEST_F(Scheduler, TheClockSetBackIntoTheMinuteDoesNotFireAgainButTheNextDayDoes) {
    setTasks({task(9, 0, ScheduleActionType::limitOff)});
    runAt(10);
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
    model().setLimitEnabled(true);
    runAt(-3600);  // an hour back
    // The clock goes from 07:59:50 to 09:00:10 on the same day, so the stamp still matches. A day
    // later the key differs and the task is due again.
    runAt(20);
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);
    runAt(10 + 86400);
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
    EXPECT_EQ(model().settings.get().scheduleTasks[0].lastFiredDay, std::optional<std::string>("2026-3-12"));
}

TEST_F(Scheduler, AMinuteSkippedByTheClockIsNotCaughtUp) {
    setTasks({task(9, 0, ScheduleActionType::limitOff)});
    runAt(0);
    // This run is at 09:01:50 and the one before was at 08:59:50. The scheduler looks only at the
    // present minute, so 09:00 is never seen.
    runAt(120);  // jumped over 09:00
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);
    EXPECT_FALSE(model().settings.get().scheduleTasks[0].lastFiredDay.has_value());
}

TEST_F(Scheduler, TasksDueTogetherFireInListOrder) {
    auto disabled = task(9, 0, ScheduleActionType::calibrate);
    disabled.enabled = false;
    // Both enabled tasks run in one pass, so the event text left at the end is the later one's.
    // The disabled one between them is passed over and gets no stamp.
    setTasks(
        {task(9, 0, ScheduleActionType::setLimit, 120), disabled, task(9, 0, ScheduleActionType::limitOff)});
    runAt(10);
    const auto& s = model().settings.get();
    EXPECT_EQ(s.policy.upperLimit, 100);  // 120 is bounded
    EXPECT_FALSE(s.policy.limitEnabled);  // the later task wins
    EXPECT_EQ(model().lastEventText.get(), "Schedule: Turn charge limit off at 09:00");
    EXPECT_FALSE(s.scheduleTasks[1].lastFiredDay.has_value());
    EXPECT_NE(model().engineState.get().mode.kind(), EngineMode::Kind::calibration);
}

TEST_F(Scheduler, EngineActionsStartTheirSessions) {
    model().start();
    publishReading(reading(80, true, false));
    model().setAllowBelowFloor(true);  // handed on to the engine with the task
    setTasks({task(9, 0, ScheduleActionType::discharge, 3)});
    runAt(10);
    publishReading(reading(80, true, false));
    tickOnce();
    const auto& mode = model().engineState.get().mode;
    ASSERT_EQ(mode.kind(), EngineMode::Kind::discharging) << mode.message();
    EXPECT_EQ(mode.target(), 5);  // 3 is bounded to 5
}

TEST_F(Scheduler, TheTickRunsTheScheduleOnEveryTenthTick) {
    setTasks({task(9, 0, ScheduleActionType::limitOff)});
    clock->set(start + 10);
    // The clock already stands at 09:00, so nine ticks without effect show that the tick count
    // alone holds the task back.
    for (int i = 0; i < 9; ++i) tickOnce();
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);
    tickOnce();
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
}

}  // namespace
}  // namespace halvex::test
