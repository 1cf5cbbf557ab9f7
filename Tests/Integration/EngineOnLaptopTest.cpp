// The real engine, controller and daemon against the simulated laptop, on its clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "EngineOnLaptop.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperServer.h"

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

/// Ticks every 2 s until `done` holds for the reading, at most `ticks` times; returns the last reading.
BatterySnapshot tickUntil(EngineOnLaptop& rig, int ticks,
                          const std::function<bool(const BatterySnapshot&)>& done) {
    BatterySnapshot snapshot = rig.tickAfter(2);
    for (int tick = 1; tick < ticks && !done(snapshot); ++tick) snapshot = rig.tickAfter(2);
    return snapshot;
}

/// Starts a discharge to 60% from a charge of 90% and returns the first reading after it.
BatterySnapshot dischargeFrom90To60(EngineOnLaptop& rig) {
    rig.helper.laptop.machine().setCharge(90);
    rig.tickAfter(2);
    rig.engine->startDischarge(60, false);
    rig.settle();
    return rig.tickAfter(2);
}

/// The engine's events, as descriptions, from the time of the call.
std::shared_ptr<std::vector<std::string>> recordEvents(EngineOnLaptop& rig) {
    auto events = std::make_shared<std::vector<std::string>>();
    rig.engine->setOnEvent([events](const EngineEvent& event) { events->push_back(event.description()); });
    return events;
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
        BatterySnapshot snapshot = dischargeFrom90To60(rig);
        EXPECT_FALSE(snapshot.isPluggedIn);
        // The daemon knows of the cut, so its watchdog and its shutdown would end it.
        EXPECT_TRUE(HelperClient().status(2).adapterCut);
        // The thirty points down at six times the clock: fewer ticks, each well under a tenth
        // of a point, so the target is met as closely.
        rig.helper.laptop.machine().setSpeed(6);
        for (int tick = 0; tick < 1800 && rig.state().isBusy(); ++tick) snapshot = rig.tickAfter(2);
        EXPECT_FALSE(rig.state().isBusy());
        EXPECT_NEAR(snapshot.percentage, 60, 1);
        EXPECT_TRUE(rig.tickAfter(2).isPluggedIn);
        EXPECT_THAT(rig.cutKeys(), Each(Eq(0)));
        EXPECT_FALSE(HelperClient().status(2).adapterCut);
    }
}

// The application's controller detects at its first refresh, so that the launch waits for
// no daemon; a link that launches the application starts its session before any tick.
TEST(EngineOnLaptopTest, ASessionStartedBeforeTheFirstDetectionSeesTheDetectedHardware) {
    struct Case {
        const char* name;
        std::function<void(ChargeEngine&)> start;
        EngineMode::Kind mode;
    };
    const Case cases[] = {
        {"discharge", [](ChargeEngine& engine) { engine.startDischarge(60, false); },
         EngineMode::Kind::discharging},
        {"calibration", [](ChargeEngine& engine) { engine.startCalibration(); },
         EngineMode::Kind::calibration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineOnLaptop rig("firmware", limitOf(95), HardwareController::FirstDetection::atFirstRefresh);
        rig.helper.laptop.machine().setCharge(80);
        c.start(*rig.engine);
        rig.settle();
        ASSERT_FALSE(rig.states.empty());
        EXPECT_EQ(rig.state().mode.kind(), c.mode);
        EXPECT_FALSE(rig.state().lastError) << *rig.state().lastError;
        EXPECT_EQ(rig.state().backend, ChargeBackendKind::firmwareLimit);
    }
}

TEST(EngineOnLaptopTest, ADischargeStartedBeforeTheFirstDetectionCutsTheAdapter) {
    EngineOnLaptop rig("firmware", limitOf(95), HardwareController::FirstDetection::atFirstRefresh);
    rig.helper.laptop.machine().setCharge(80);
    rig.engine->startDischarge(60, false);
    rig.settle();
    // The engine has no reading yet: the first one finds the adapter and cuts it.
    rig.tickAfter(2);
    EXPECT_FALSE(rig.tickAfter(2).isPluggedIn);
    EXPECT_TRUE(HelperClient().status(2).adapterCut);
}

TEST(EngineOnLaptopTest, DriftOnTheInhibitKeysSurvivesUnpluggingAndPluggingIn) {
    ChargePolicy policy = limitOf(80);
    policy.lowerLimit = 70;
    policy.sailingEnabled = true;
    EngineOnLaptop rig("legacy", policy);
    Machine& laptop = rig.helper.laptop.machine();
    laptop.setSpeed(10);
    laptop.setCharge(77);
    BatterySnapshot snapshot = tickUntil(rig, 2000, [](const auto& s) { return s.percentage >= 80; });
    ASSERT_GE(snapshot.percentage, 80);

    laptop.unplug();
    snapshot = tickUntil(rig, 5000, [](const auto& s) { return s.percentage <= 75; });
    ASSERT_LE(snapshot.percentage, 75);
    laptop.plug();
    // Between the two ends the battery keeps drifting: the charger stays held, and the
    // battery does not charge back up to the limit.
    int highest = 0;
    for (int tick = 0; tick < 300; ++tick) highest = std::max(highest, rig.tickAfter(2).percentage);
    EXPECT_LE(highest, 76);
    EXPECT_FALSE(rig.state().lastError) << *rig.state().lastError;
}

TEST(EngineOnLaptopTest, ADischargeCutsAgainWhenItsCutIsLost) {
    struct Case {
        std::string how;
        std::function<void(EngineOnLaptop&)> lose;
    };
    const Case cases[] = {
        // The application stalled past the daemon's grace: its watchdog released the cut.
        {"watchdog", [](EngineOnLaptop& rig) { rig.helper.advance(120); }},
        // The daemon restarted, which clears any cut it finds.
        {"restart", [](EngineOnLaptop& rig) { rig.helper.restart(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EngineOnLaptop rig("firmware", limitOf(95));
        const auto events = recordEvents(rig);
        rig.helper.laptop.machine().setSpeed(10);
        ASSERT_FALSE(dischargeFrom90To60(rig).isPluggedIn);

        c.lose(rig);
        ASSERT_THAT(rig.cutKeys(), Each(Eq(0)));
        const int lostAt = rig.tickAfter(2).percentage;
        // Cut again at once, and held: the battery only goes down from here.
        EXPECT_TRUE(HelperClient().status(2).adapterCut);
        int highest = 0;
        BatterySnapshot snapshot;
        for (int tick = 0; tick < 10800 && rig.state().isBusy(); ++tick) {
            snapshot = rig.tickAfter(2);
            highest = std::max(highest, snapshot.percentage);
        }
        EXPECT_LE(highest, lostAt);
        EXPECT_NEAR(snapshot.percentage, 60, 1);
        EXPECT_EQ(events->back(), "dischargeFinished(Reached 60%)");
        for (const auto& event : *events) EXPECT_FALSE(event.starts_with("error")) << event;
    }
}

TEST(EngineOnLaptopTest, ALostCutThatCannotBeMadeAgainEndsTheDischarge) {
    EngineOnLaptop rig("firmware", limitOf(95));
    const auto events = recordEvents(rig);
    ASSERT_FALSE(dischargeFrom90To60(rig).isPluggedIn);

    // The daemon restarts and, from now on, this laptop refuses cuts: the key reads as cut
    // nowhere and a write no longer takes.
    rig.helper.restart();
    rig.helper.laptop.machine().removeSMCKey("CHIE");
    rig.tickAfter(2);
    const std::string text =
        "The adapter cut was lost and could not be made again, so the discharge stopped.";
    EXPECT_FALSE(rig.state().isBusy());
    EXPECT_EQ(rig.state().lastError, text);
    EXPECT_EQ(rig.state().mode, EngineMode::failed(text));
    ASSERT_GE(events->size(), 2u);
    EXPECT_EQ((*events)[events->size() - 2], "dischargeFinished(" + text + ")");
    EXPECT_EQ(events->back(), "error(" + text + ")");
}

TEST(EngineOnLaptopTest, ACutLeftAfterFailedReleasesIsReleasedAtTheNextTicks) {
    EngineOnLaptop rig("firmware", limitOf(95));
    const auto events = recordEvents(rig);
    ASSERT_FALSE(dischargeFrom90To60(rig).isPluggedIn);

    // The daemon cannot be reached while the discharge ends, so all three releases fail.
    const std::string socket = HelperServer::socketPath();
    const std::string hidden = socket + ".hidden";
    ASSERT_EQ(std::rename(socket.c_str(), hidden.c_str()), 0);
    rig.engine->stopDischarge("Stopped");
    rig.settle();
    ASSERT_EQ(std::rename(hidden.c_str(), socket.c_str()), 0);
    EXPECT_THAT(*events, ::testing::Contains("error(Could not release the adapter cut. It will be released "
                                             "automatically within 90 seconds.)"));
    ASSERT_TRUE(HelperClient().status(2).adapterCut);

    // The application keeps the daemon's watchdog quiet, so the engine releases the cut itself,
    // long before the 90 seconds the message promises.
    const BatterySnapshot snapshot = tickUntil(rig, 10, [](const auto& s) { return s.isPluggedIn; });
    EXPECT_TRUE(snapshot.isPluggedIn);
    EXPECT_THAT(rig.cutKeys(), Each(Eq(0)));
    EXPECT_FALSE(HelperClient().status(2).adapterCut);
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
