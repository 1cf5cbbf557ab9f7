/*
 * Drives a calibration through its phases of charging, holding, discharging and restoring, and
 * through the ways it can end early. A phase changes only when the engine gets a reading, so the
 * tests move the manual clock, send a reading, and then compare the hardware calls and events
 * since the last take. Finishing stores the date under one defaults key and puts the limit back;
 * the cancelled runs put the limit back but leave the stored date as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChargeEngineHarness.h"

namespace halvex {
namespace {

using namespace test;

constexpr char dateKey[] = "lastCalibrationDate";

/// A harness whose calibration has started at `percentage` on the adapter.
void startCalibration(ChargeEngineHarness& h, int percentage) {
    // The engine gets a reading before the start, and everything up to and including the start is
    // discarded. Callers therefore see only what follows, and the clock still stands at the start
    // time.
    h.tick(charging(percentage));
    h.engine->startCalibration();
    h.settle();
    h.takeActions();
    h.takeEvents();
}

TEST(ChargeEngineCalibrationTest, RunsItsPhasesInOrderAndStoresTheDate) {
    ChargeEngineHarness h;
    h.tick(charging(100));
    h.takeActions();
    h.takeEvents();
    const Date start = h.clock->now();
    h.engine->startCalibration();
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
    EXPECT_EQ(h.takeEvents(), Strings{"calibrationPhase(charging)"});
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::charging));
    EXPECT_EQ(h.state().sessionStartedAt, start);
    // The charging phase may last 14400 s, which is four hours, counted from the start.
    EXPECT_EQ(h.state().sessionDeadline, start + 14400);
    EXPECT_EQ(h.state().sessionTarget, 100);

    h.tickAfter(tickSeconds, charging(100));
    EXPECT_EQ(h.takeEvents(), Strings{"calibrationPhase(holding)"});
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::holding));
    // Each phase sets its own deadline from the moment it begins, not from the start of the
    // session. Here that is one hour after the tick that found the battery full.
    EXPECT_EQ(h.state().sessionDeadline, h.clock->now() + 3600);
    EXPECT_EQ(h.state().sessionTarget, 100);

    // 3598 s into the hold nothing may happen yet; the next tick adds 2 s and makes the full 3600.
    h.tickAfter(3598, charging(100));
    EXPECT_EQ(h.takeEvents(), Strings{});
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(tickSeconds, charging(100));  // one hour
    // The limit is cleared again before the adapter is cut, and the order is part of the
    // expectation.
    EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "setAdapterCut(true)"}));
    EXPECT_EQ(h.takeEvents(), Strings{"calibrationPhase(discharging)"});
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::discharging));
    EXPECT_EQ(h.state().sessionDeadline, h.clock->now() + 10800);
    EXPECT_EQ(h.state().sessionTarget, 10);
    EXPECT_TRUE(h.hardware->adapterCut());

    // The two steps add up to 10000 s, within the 10800 s allowed, and 11% is still above the
    // target of 10. The third step reaches 10% at 10600 s, so the level ends the phase and not the
    // deadline.
    h.tickAfter(5000, unplugged(40));
    h.tickAfter(5000, unplugged(11));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(600, unplugged(10));
    // Only the adapter comes back here. The limit is not applied until the next tick, when the
    // restoring phase ends.
    EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(false)"});
    EXPECT_EQ(h.takeEvents(), Strings{"calibrationPhase(restoring)"});
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::restoring));
    EXPECT_EQ(h.state().sessionDeadline, h.clock->now() + 300);
    EXPECT_EQ(h.state().sessionTarget, std::nullopt);
    EXPECT_FALSE(h.hardware->adapterCut());

    h.tickAfter(tickSeconds, charging(11));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.takeEvents(), Strings{"calibrationFinished"});
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    EXPECT_EQ(h.state().calibratedAt, h.clock->now());
    EXPECT_EQ(h.state().sessionStartedAt, std::nullopt);
    EXPECT_EQ(h.defaults->dateValue(dateKey), h.clock->now());

    // A new engine reads the date back.
    ChargeEngine other(h.hardware, ChargePolicy::defaultPolicy(), h.environment());
    std::optional<Date> loaded;
    // The callback has run once the engine queue is flushed, with no drain of the main queue. The
    // flush must come before the result is read.
    other.currentState([&](const EngineState& state) { loaded = state.calibratedAt; });
    h.queue->flush();
    EXPECT_EQ(loaded, h.clock->now());
}

TEST(ChargeEngineCalibrationTest, OnBatteryTheDischargingPhaseCutsNothing) {
    ChargeEngineHarness h;
    // With no charger there is nothing to cut, so entering the discharging phase only clears the
    // limit, and leaving it has no cut to undo.
    h.hardware->setChargerConnected(false);
    h.tick(Reading{.percentage = 100, .pluggedIn = false, .fullyCharged = true});
    // Not settled here: the flush inside the next tick covers the start as well, and the queue
    // keeps the two in order.
    h.engine->startCalibration();
    h.tickAfter(tickSeconds, Reading{.percentage = 100, .pluggedIn = false, .fullyCharged = true});
    h.takeActions();
    h.tickAfter(3600, unplugged(99));
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
    h.tickAfter(tickSeconds, unplugged(10));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::restoring));
}

TEST(ChargeEngineCalibrationTest, TimeOutsCancelWithTheirReasons) {
    {
        ChargeEngineHarness h;
        startCalibration(h, 80);
        // 14398 s is just inside the charging deadline; 2 s more reaches 14400 and cancels,
        // because 97% is still short of 100.
        h.tickAfter(14398, charging(97));
        EXPECT_EQ(h.takeEvents(), Strings{});
        h.tickAfter(tickSeconds, charging(97));
        EXPECT_EQ(h.takeEvents(),
                  (Strings{"calibrationFinished", "info(Calibration timed out while charging)"}));
        // No cut is in force while charging, so the limit is the only thing to put back.
        EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
        EXPECT_EQ(h.state().mode, EngineMode::normal());
        EXPECT_EQ(h.state().sessionDeadline, std::nullopt);
    }
    {
        ChargeEngineHarness h;
        startCalibration(h, 100);
        h.tickAfter(tickSeconds, charging(100));
        h.tickAfter(3600, charging(100));
        h.takeEvents();
        h.takeActions();
        // The deadline of 10800 s passes at 30%, above the target of 10. This time a cut is in
        // force and must be released before the limit is applied.
        h.tickAfter(10800, unplugged(30));
        EXPECT_EQ(h.takeEvents(),
                  (Strings{"calibrationFinished", "info(Calibration timed out while discharging)"}));
        EXPECT_EQ(h.takeActions(), (Strings{"setAdapterCut(false)", "applyLimit(80)"}));
        EXPECT_FALSE(h.hardware->adapterCut());
        EXPECT_FALSE(h.defaults->contains(dateKey));
        EXPECT_EQ(h.state().calibratedAt, std::nullopt);
    }
}

TEST(ChargeEngineCalibrationTest, FailureEnteringTheDischargingPhaseCancels) {
    ChargeEngineHarness h;
    // The cut is requested but the adapter stays connected, so the engine must notice from the
    // result that the request did nothing.
    h.hardware->setCutTakesEffect(false);
    startCalibration(h, 100);
    h.tickAfter(tickSeconds, charging(100));
    h.takeEvents();
    h.tickAfter(3600, charging(100));
    const std::string cutText = "The adapter did not disconnect. This firmware may not allow adapter cuts.";
    EXPECT_EQ(h.takeEvents(), (Strings{"calibrationFinished", "info(" + cutText + ")"}));
    // The actions of the holding tick were not taken above, so this list also shows that it made
    // none. The cut is withdrawn even though it never took effect.
    EXPECT_EQ(h.takeActions(),
              (Strings{"clearLimit()", "setAdapterCut(true)", "setAdapterCut(false)", "applyLimit(80)"}));
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    EXPECT_EQ(h.state().lastError, std::nullopt);  // a cancel is information, not a failure
}

TEST(ChargeEngineCalibrationTest, StopCancelsWithoutStoringTheDate) {
    ChargeEngineHarness h;
    // A date from an earlier run, there to show that a cancel neither overwrites nor removes it.
    const Date earlier{700000000};
    h.defaults->setDate(dateKey, earlier);
    startCalibration(h, 100);
    h.tickAfter(tickSeconds, charging(100));
    h.takeEvents();
    h.engine->stopCalibration();
    h.settle();
    EXPECT_EQ(h.takeEvents(), (Strings{"calibrationFinished", "info(Calibration cancelled)"}));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.defaults->dateValue(dateKey), earlier);
    EXPECT_EQ(h.state().mode, EngineMode::normal());
}

TEST(ChargeEngineCalibrationTest, RefusedStartsLeaveARunningCalibrationAlone) {
    ChargeEngineHarness h;
    startCalibration(h, 90);
    h.engine->startCalibration();
    h.engine->startTopUp(30);
    h.engine->startDischarge(50, false);
    h.settle();
    // Each refused request reports its own error, even with the same text, and none of them
    // reaches the hardware.
    EXPECT_EQ(h.takeEvents(), Strings(3, "error(Finish the active session first)"));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(tickSeconds, charging(91));
    EXPECT_EQ(h.state().mode, EngineMode::calibration(CalibrationPhase::charging));
    EXPECT_EQ(h.state().sessionTarget, 100);
}

TEST(ChargeEngineCalibrationTest, StartFailsWithoutABackendOrWhenTheClearFails) {
    {
        ChargeEngineHarness h(ChargePolicy::defaultPolicy(), ChargeBackendKind::none);
        h.engine->startCalibration();
        h.settle();
        // Without a backend the start fails before any hardware call.
        EXPECT_EQ(h.state().mode, EngineMode::failed("No charge-control mechanism is available"));
        EXPECT_EQ(h.takeActions(), Strings{});
    }
    {
        ChargeEngineHarness h;
        h.tick(charging(70));
        h.takeActions();
        h.takeEvents();
        // One scripted failure; the calls after it succeed.
        h.hardware->fail(ScriptedHardware::Operation::clearLimit, "Helper request timed out", 1);
        h.engine->startCalibration();
        h.settle();
        // The failed call is recorded too. The limit is applied straight after it, since the clear
        // may have left the battery without one.
        EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "applyLimit(80)"}));
        EXPECT_EQ(h.takeEvents(), Strings{"error(Helper request timed out)"});
        EXPECT_EQ(h.state().mode, EngineMode::failed("Helper request timed out"));
        EXPECT_EQ(h.state().lastError, "Helper request timed out");
        h.tickAfter(tickSeconds, charging(70));
        EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::failed);  // no session runs
        EXPECT_EQ(h.takeActions(), Strings{});
    }
}

TEST(ChargeEngineCalibrationTest, StoredDateThatIsNotADateLoadsAsNothing) {
    ChargeEngineHarness h;
    // Every round overwrites the same key and then builds a new engine. The expected result comes
    // from the store's own date reading, so the engine must agree with it on which of these values
    // count as a date.
    for (const auto& store : std::vector<std::function<void(UserDefaults&)>>{
             [](UserDefaults& d) { d.setString(dateKey, "yesterday"); },
             [](UserDefaults& d) { d.setDouble(dateKey, 700000000.0); },
             [](UserDefaults& d) { d.setDate(dateKey, Date{700000000.0}); },
         }) {
        store(*h.defaults);
        ChargeEngine engine(h.hardware, ChargePolicy::defaultPolicy(), h.environment());
        std::optional<Date> loaded;
        engine.currentState([&](const EngineState& state) { loaded = state.calibratedAt; });
        h.queue->flush();
        EXPECT_EQ(loaded.has_value(), h.defaults->dateValue(dateKey).has_value());
    }
}

TEST(ChargeEngineCalibrationTest, DateThatCannotBeStoredIsReportedAndTheCalibrationStillFinishes) {
    ChargeEngineHarness h;
    // An ordinary file stands where the defaults need a folder, so writing the date has to fail.
    std::ofstream(h.folder.file("not-a-folder")) << "x";
    UserDefaults unwritable(h.folder.file("not-a-folder"));
    auto environment = h.environment();
    // The environment holds a plain pointer, so these defaults are declared before the engine and
    // outlive it.
    environment.defaults = &unwritable;
    ChargeEngine engine(h.hardware, ChargePolicy::defaultPolicy(), environment);
    Strings events;
    std::optional<EngineState> last;
    engine.setOnEvent([&](const EngineEvent& event) { events.push_back(event.description()); });
    engine.setOnStateChange([&](const EngineState& state) { last = state; });

    engine.update(h.snapshot(charging(100)));
    engine.startCalibration();
    engine.update(h.snapshot(charging(100)));  // holding
    // The queue must finish before the clock moves. Otherwise the hold could begin at the later
    // time, and the next update would not find its hour over.
    h.queue->flush();
    h.clock->advance(3600);
    engine.update(h.snapshot(charging(100)));  // discharging
    engine.update(h.snapshot(unplugged(10)));  // restoring
    engine.update(h.snapshot(unplugged(10)));  // finished
    h.settle();
    // Guards the index of the second-last event below.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back(), "calibrationFinished");
    // The storage error comes before the finish event. It is reported but does not turn the run
    // into a failure.
    EXPECT_TRUE(events[events.size() - 2].starts_with("error(")) << events[events.size() - 2];
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mode, EngineMode::normal());
    // The date is kept in the state even though it was not stored.
    EXPECT_EQ(last->calibratedAt, h.clock->now());
}

}  // namespace
}  // namespace halvex
