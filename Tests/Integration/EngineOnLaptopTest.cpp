// The real engine, controller and daemon against the simulated laptop, on its clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineOnLaptop.h"

namespace halvex {
namespace {

using test::EngineOnLaptop;
using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::Eq;

ChargePolicy limitOf(int upper) {
    ChargePolicy policy;
    policy.upperLimit = upper;
    policy.lowerLimit = upper - 5;
    return policy;
}

TEST(EngineOnLaptopTest, ALimitOf70HoldsTheBatteryThereForAnHour) {
    for (const std::string_view model : {"firmware", "tahoe"}) {
        SCOPED_TRACE(model);
        EngineOnLaptop rig(model, limitOf(70));
        rig.helper.laptop.machine().setCharge(62);
        int lowest = 100, highest = 0;
        for (int tick = 0; tick < 1800; ++tick) {
            const BatterySnapshot snapshot = rig.tickAfter(2);
            // Half an hour is time enough to charge up to the limit.
            if (tick >= 900) {
                lowest = std::min(lowest, snapshot.percentage);
                highest = std::max(highest, snapshot.percentage);
            }
        }
        EXPECT_GE(lowest, 67);
        EXPECT_LE(highest, 71);
        EXPECT_FALSE(rig.state().lastError) << *rig.state().lastError;
    }
}

TEST(EngineOnLaptopTest, AForcedDischargeCutsTheAdapterUntilTheTarget) {
    // The firmware band cuts through CHIE, the older models through CH0J.
    for (const std::string_view model : {"firmware", "legacy"}) {
        SCOPED_TRACE(model);
        EngineOnLaptop rig(model, limitOf(95));
        rig.helper.laptop.machine().setCharge(90);
        rig.tickAfter(2);
        rig.engine->startDischarge(60, false);
        rig.settle();
        BatterySnapshot snapshot = rig.tickAfter(2);
        EXPECT_FALSE(snapshot.isPluggedIn);
        // The daemon knows of the cut, so its watchdog and its shutdown would end it.
        EXPECT_TRUE(HelperClient().status(2).adapterCut);
        for (int tick = 0; tick < 10800 && rig.state().isBusy(); ++tick) snapshot = rig.tickAfter(2);
        EXPECT_FALSE(rig.state().isBusy());
        EXPECT_NEAR(snapshot.percentage, 60, 1);
        EXPECT_TRUE(rig.tickAfter(2).isPluggedIn);
        EXPECT_THAT(rig.cutKeys(), Each(Eq(0)));
        EXPECT_FALSE(HelperClient().status(2).adapterCut);
    }
}

TEST(EngineOnLaptopTest, ACalibrationRunsThroughItsFourPhases) {
    EngineOnLaptop rig("firmware", limitOf(70));
    // Ten hours of battery fit in the calibration's deadlines when the laptop runs fast.
    rig.helper.laptop.machine().setSpeed(6);
    rig.helper.laptop.machine().setCharge(70);
    std::vector<EngineEvent> events;
    rig.engine->setOnEvent([&](const EngineEvent& event) { events.push_back(event); });
    rig.tickAfter(5);
    rig.engine->startCalibration();
    rig.settle();

    std::vector<CalibrationPhase> phases;
    std::optional<CalibrationPhase> cutSeenIn;
    BatterySnapshot snapshot;
    for (int tick = 0; tick < 8000 && (tick == 0 || rig.state().isBusy()); ++tick) {
        snapshot = rig.tickAfter(5);
        if (!cutSeenIn && rig.controller->isAdapterCutActive()) cutSeenIn = rig.state().mode.phase();
    }

    for (const auto& event : events) {
        if (event.kind() == EngineEvent::Kind::calibrationPhase) phases.push_back(event.phase());
        EXPECT_NE(event.kind(), EngineEvent::Kind::error) << event.description();
        EXPECT_NE(event.kind(), EngineEvent::Kind::info) << event.description();
    }
    EXPECT_THAT(phases, ElementsAreArray(allCalibrationPhases));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), EngineEvent::calibrationFinished());
    EXPECT_EQ(cutSeenIn, CalibrationPhase::discharging);

    EXPECT_FALSE(rig.state().isBusy());
    EXPECT_LE(snapshot.percentage, 11);
    EXPECT_THAT(rig.cutKeys(), Each(Eq(0)));
    ASSERT_TRUE(rig.state().calibratedAt);
    EXPECT_EQ(rig.defaults.dateValue(ChargeEngine::lastCalibrationDateKey), rig.state().calibratedAt);
    // Back on the saved policy: the battery charges up to its limit again.
    for (int tick = 0; tick < 2000; ++tick) snapshot = rig.tickAfter(5);
    EXPECT_NEAR(snapshot.percentage, 70, 2);
}

}  // namespace
}  // namespace halvex
