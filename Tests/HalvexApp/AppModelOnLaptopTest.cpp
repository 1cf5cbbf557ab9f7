// The real application model against the simulated laptop and the real daemon program.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Settings/AppSettings.h"
#include "Halvex/Settings/ScheduleTask.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "Platform/Calendar.h"
#include "Platform/Date.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/PollUntil.h"

namespace halvex {
namespace {

using test::AppModelOnLaptop;

bool hasTitle(const std::vector<UserNotification>& delivered, const std::string& title, int count) {
    int found = 0;
    for (const auto& notification : delivered) found += notification.title == title ? 1 : 0;
    return found == count;
}

TEST(AppModelOnLaptopTest, ThePolicyLimitHoldsWhileCharging) {
    AppModelOnLaptop rig([](AppSettings& s) { s.policy.upperLimit = 70; });
    rig.laptop.machine().setCharge(67);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    rig.start();

    ASSERT_TRUE(rig.runUntil([&] { return rig.status().levelPercent >= 70; }, 1800))
        << "level " << rig.status().levelPercent;
    // Long after reaching it (100 seconds at 60 times: well over an hour of the battery's
    // time), the battery is held at the limit on the adapter.
    rig.laptop.machine().setSpeed(60);
    rig.run(100);
    const auto status = rig.status();
    EXPECT_GE(status.levelPercent, 69.0);
    EXPECT_LE(status.levelPercent, 71.0);
    EXPECT_FALSE(status.charging);
    EXPECT_TRUE(status.externalConnected);
}

/// A task of `action` with `value` at the minute that holds `when`, stored as the schedule.
void storeTaskAt(AppModelOnLaptop& rig, Date when, ScheduleActionType action, int value) {
    const auto components = FixedOffsetCalendar(0).components(when);
    ASSERT_TRUE(components);
    ScheduleTask task;
    task.hour = components->hour;
    task.minute = components->minute;
    task.action = action;
    task.value = value;
    AppSettings s = AppSettings::loadOrInitial(*rig.defaults, [] { return ChargePolicy::defaultPolicy(); });
    s.scheduleTasks = {task};
    ASSERT_TRUE(s.save(*rig.defaults));
}

TEST(AppModelOnLaptopTest, AScheduledLimitFiresOnceAtItsMinute) {
    AppModelOnLaptop rig([](AppSettings&) {});
    // The task is set for the first minute that begins 20 s or more from now, so its
    // minute lies ahead however long the start takes.
    const Date now = rig.laptop.clock().now();
    Date minute{std::floor(now.secondsSinceReference / 60) * 60 + 60};
    if (minute - now < 20) minute = minute + 60;
    storeTaskAt(rig, minute, ScheduleActionType::setLimit, 60);
    rig.laptop.machine().setCharge(52);
    // Real speed until the task fires, so the battery is still below 60 when it does.
    rig.laptop.machine().setSpeed(1);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();
    int limitsSetTo60 = 0;
    int lastLimit = model.settings.get().policy.upperLimit;
    auto watch = model.settings.subscribe([&](const AppSettings& s) {
        if (s.policy.upperLimit == 60 && lastLimit != 60) ++limitsSetTo60;
        lastLimit = s.policy.upperLimit;
    });

    ASSERT_TRUE(rig.runUntil([&] { return model.settings.get().policy.upperLimit == 60; }, 200));
    EXPECT_TRUE(model.settings.get().scheduleTasks.at(0).lastFiredDay.has_value());
    // The rest of its minute: it does not fire again.
    rig.run(60);
    EXPECT_EQ(limitsSetTo60, 1);
    EXPECT_EQ(model.settings.get().policy.upperLimit, 60);

    // The battery charges up to the new limit and is held there.
    ASSERT_LT(rig.status().levelPercent, 60.0);
    rig.laptop.machine().setSpeed(20);
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().levelPercent >= 60; }, 1800))
        << "level " << rig.status().levelPercent;
    // Held there for well over an hour of the battery's time.
    rig.laptop.machine().setSpeed(60);
    rig.run(100);
    EXPECT_GE(rig.status().levelPercent, 59.0);
    EXPECT_LE(rig.status().levelPercent, 61.0);
    EXPECT_FALSE(rig.status().charging);
}

// The schedule first runs at the tenth tick; the controller detects at its first refresh,
// as the application's does, and the discharge must find the daemon and the backend.
TEST(AppModelOnLaptopTest, AScheduledDischargeDueAtTheScheduleFirstRunCutsTheAdapter) {
    AppModelOnLaptop rig([](AppSettings& s) { s.policy.upperLimit = 90; });
    // The tenth tick comes 18 s after the start: the task's minute is the one that holds it.
    const double intoMinute = std::fmod(rig.laptop.clock().now().secondsSinceReference, 60);
    if (intoMinute >= 30) rig.laptop.advance(60 - intoMinute);
    storeTaskAt(rig, rig.laptop.clock().now() + 9 * AppModel::tickInterval, ScheduleActionType::discharge,
                60);
    rig.laptop.machine().setCharge(80);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();

    ASSERT_TRUE(rig.runUntil([&] { return model.ticks() >= 10; }, 30));
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().adapterCut; }, 10));
    EXPECT_EQ(model.engineState.get().mode.kind(), EngineMode::Kind::discharging);
    EXPECT_FALSE(model.engineState.get().lastError) << *model.engineState.get().lastError;
    EXPECT_FALSE(model.errorMessage.get()) << *model.errorMessage.get();
}

TEST(AppModelOnLaptopTest, OnBatteryAtTheWarningLevelOneLowBatteryNotificationIsSent) {
    AppModelOnLaptop rig([](AppSettings& s) {
        s.lowBatteryAlert = true;
        s.lowBatteryAlertLevel = 20;
    });
    rig.laptop.machine().setCharge(19.5);
    rig.laptop.machine().unplug();
    ASSERT_TRUE(rig.waitUntilServing());
    rig.start();

    ASSERT_TRUE(rig.runUntil([&] { return !rig.notificationCenter->delivered().empty(); }, 30));
    rig.run(60);
    EXPECT_TRUE(hasTitle(rig.notificationCenter->delivered(), "Battery low", 1));
}

TEST(AppModelOnLaptopTest, LowPowerModeGoesOnAfterUnplugging) {
    AppModelOnLaptop rig([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::onBattery; });
    rig.laptop.machine().setCharge(60);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    rig.start();
    rig.run(10);
    EXPECT_FALSE(rig.status().lowPowerMode);

    rig.laptop.machine().unplug();
    rig.events->powerSourceChanged();
    // At most one retry gap passes before the automation acts again.
    EXPECT_TRUE(rig.runUntil([&] { return rig.status().lowPowerMode; }, AppModel::lowPowerRetryGap + 10));
}

TEST(AppModelOnLaptopTest, SleepIsDisabledWhileRunningAndRestoredByShutdown) {
    AppModelOnLaptop rig([](AppSettings& s) { s.disableSleepCompletely = true; });
    rig.laptop.machine().setCharge(60);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();

    ASSERT_TRUE(rig.runUntil([&] { return rig.status().sleepDisabled; }, 20));
    model.shutdown();
    rig.settle();
    // A reply the end did not wait for still comes: the daemon carries out what it was sent.
    EXPECT_TRUE(test::pollUntil(60, [&] { return !rig.status().sleepDisabled; }));
    EXPECT_FALSE(rig.status().adapterCut);
}

TEST(AppModelOnLaptopTest, QuitDuringADischargeLeavesTheSavedLimitOnTheBand) {
    AppModelOnLaptop rig([](AppSettings& s) { s.policy.upperLimit = 70; });
    rig.laptop.machine().setCharge(66);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().limitPercent == 70; }, 60));
    model.engine().startDischarge(50, false);
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().adapterCut; }, 60));
    ASSERT_NE(rig.status().limitPercent, 70);

    model.shutdown();
    rig.settle();
    EXPECT_TRUE(test::pollUntil(60, [&] {
        const auto status = rig.status();
        return !status.adapterCut && status.limitPercent == 70;
    })) << "the saved limit and the adapter were not handed back";
    // Without the application the laptop charges up to the limit and holds there.
    for (int minute = 0; minute < 60; ++minute) rig.laptop.advance(60);
    const auto status = rig.status();
    EXPECT_GE(status.levelPercent, 69.0);
    EXPECT_LE(status.levelPercent, 71.0);
    EXPECT_FALSE(status.charging);
}

}  // namespace
}  // namespace halvex

#endif
