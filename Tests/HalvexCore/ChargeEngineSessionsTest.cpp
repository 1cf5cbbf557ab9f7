/*
 * Drives the charge engine through its sessions (full charge, forced discharge, calibration) and
 * through sleep, wake and quitting, on a scripted hardware and a hand-moved clock. A session
 * clears the limit when it starts, a discharge also cuts the adapter, and the end releases the cut
 * before the saved limit goes back. The checks compare the order of hardware calls as well as the
 * events and the published mode. The quit tests add real threads: they hold a hardware call so
 * that the engine's queue is stuck, and must let it go before they settle or leave the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ChargeEngineHarness.h"
#include "Support/PollUntil.h"

namespace halvex {
namespace {

using namespace test;

// Failure texts that are compared word for word with the mode, the last error and the error event.
// They are char arrays, so a test turns them into a std::string before joining them to another
// literal.
constexpr char cutText[] = "The adapter did not disconnect. This firmware may not allow adapter cuts.";
constexpr char releaseText[] =
    "Could not release the adapter cut. It will be released automatically within 90 seconds.";

// Full charge ----------------------------------------------------------------

TEST(ChargeEngineTopUpTest, RunsAtLeastFiveMinutesThenRestoresTheLimit) {
    // Heat protection is switched on so that the reading of 50 degrees further down would pause
    // charging if the limit policy were still in charge.
    ChargePolicy policy;
    policy.heatProtectionEnabled = true;
    ChargeEngineHarness h(policy);
    h.tick(charging(75));
    h.takeActions();
    const Date start = h.clock->now();
    // Two minutes are asked for, but a full charge lasts at least five: the deadline becomes start
    // + 300.
    h.engine->startTopUp(2);
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
    EXPECT_EQ(h.takeEvents(), Strings{"info(Full charge started)"});
    EXPECT_EQ(h.state().mode, EngineMode::topUp(start + 300));
    EXPECT_EQ(h.state().sessionStartedAt, start);
    EXPECT_EQ(h.state().sessionDeadline, start + 300);
    EXPECT_EQ(h.state().sessionTarget, 100);
    EXPECT_TRUE(h.state().isBusy());

    // Only the session acts: no limit re-assertion and no heat pause on a hot battery.
    h.tickAfter(100, Reading{.percentage = 80, .pluggedIn = true, .charging = true, .celsius = 50});
    EXPECT_EQ(h.takeEvents(), Strings{"limitReached(80)"});
    // 100 + 197 = 297 s into the session, three seconds before its end. The long gap also goes
    // past the 60 s after which the limit policy would have repeated its write.
    h.tickAfter(197, charging(97));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::topUp);

    h.tickAfter(3, charging(97));  // exactly at the deadline
    // The tick that finds the deadline reached puts the limit back itself, so the battery is not
    // left without one until the next tick.
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.takeEvents(), Strings{"topUpFinished"});
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    EXPECT_EQ(h.state().sessionStartedAt, std::nullopt);
    EXPECT_EQ(h.state().sessionDeadline, std::nullopt);
    EXPECT_EQ(h.state().sessionTarget, std::nullopt);
}

// Two signs end a full charge early: a reading of 100, or the battery's own fully charged flag,
// here at 98. 99 without the flag does not.
TEST(ChargeEngineTopUpTest, EndsWhenFullLongBeforeTheDeadline) {
    for (const Reading& full :
         {charging(100), Reading{.percentage = 98, .pluggedIn = true, .fullyCharged = true}}) {
        ChargeEngineHarness h;
        h.tick(charging(97));
        h.engine->startTopUp(120);
        h.tickAfter(tickSeconds, charging(99));
        EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::topUp);
        h.takeEvents();
        h.tickAfter(tickSeconds, full);
        EXPECT_EQ(h.takeEvents(), Strings{"topUpFinished"});
    }
}

TEST(ChargeEngineTopUpTest, DeadlineArithmeticNeverOverflows) {
    struct Case {
        std::int64_t minutes;
        double seconds;
    };
    // Values below five minutes, negatives and the smallest integer included, become 300 s. The
    // largest is multiplied as a double, giving about 5.5e20 s; the same product in 64-bit
    // integers would overflow.
    const std::vector<Case> cases = {
        {-5, 300},
        {0, 300},
        {std::numeric_limits<std::int64_t>::min(), 300},
        {60, 3600},
        {std::numeric_limits<std::int64_t>::max(),
         static_cast<double>(std::numeric_limits<std::int64_t>::max()) * 60},
    };
    for (const Case& c : cases) {
        ChargeEngineHarness h;
        h.engine->startTopUp(c.minutes);
        h.settle();
        EXPECT_EQ(h.state().sessionDeadline, h.clock->now() + c.seconds) << c.minutes;
        // One day is 86400 s, past the deadlines of 300 and 3600 s, so those sessions are over;
        // the largest one is still running.
        h.tickAfter(3600 * 24, charging(50));
        EXPECT_EQ(h.state().mode.kind(),
                  c.seconds > 3600 * 24 ? EngineMode::Kind::topUp : EngineMode::Kind::normal)
            << c.minutes;
    }
}

// A start during the same kind of session is ignored without an error, an event or a new state.
// Stopping finishes the session just as its deadline would.
TEST(ChargeEngineTopUpTest, SecondStartChangesNothingAndStopRestores) {
    ChargeEngineHarness h;
    h.tick(charging(60));
    h.engine->startTopUp(30);
    h.settle();
    const auto deadline = h.state().sessionDeadline;
    h.takeActions();
    h.takeEvents();
    // Baseline for the number of published states, which shows that the ignored start does not
    // even publish.
    const auto published = h.states.size();
    h.clock->advance(60);
    h.engine->startTopUp(60);
    h.settle();
    EXPECT_EQ(h.states.size(), published);
    EXPECT_EQ(h.takeActions(), Strings{});

    h.engine->stopTopUp();
    h.settle();
    EXPECT_NE(deadline, std::nullopt);
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.takeEvents(), Strings{"topUpFinished"});
    EXPECT_EQ(h.state().mode, EngineMode::normal());

    // Stops with nothing running do nothing at all.
    h.engine->stopTopUp();
    h.engine->stopDischarge("Stopped");
    h.engine->stopCalibration();
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.takeEvents(), Strings{});
    // The one extra state belongs to the stop that ended the session; the three stops after it
    // published nothing.
    EXPECT_EQ(h.states.size(), published + 1);
}

// A full charge needs the limit gone, so a failed clear means that no session begins. The failure
// is published as the mode, and the next tick carries on with the limit policy.
TEST(ChargeEngineTopUpTest, FailedClearFailsTheStartAndTheLimitPolicyGoesOn) {
    ChargeEngineHarness h;
    h.tick(charging(60));
    h.takeActions();
    h.hardware->fail(ScriptedHardware::Operation::clearLimit, "Helper not running", 1);
    h.engine->startTopUp(30);
    h.settle();
    EXPECT_EQ(h.state().mode, EngineMode::failed("Helper not running"));
    EXPECT_EQ(h.state().lastError, "Helper not running");
    EXPECT_EQ(h.takeEvents(), Strings{"error(Helper not running)"});
    h.tickAfter(tickSeconds, charging(60));
    // The clear is the failed attempt of the start. The limit is then written again although 80
    // had been applied before, and that success removes the last error.
    EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "applyLimit(80)"}));
    EXPECT_EQ(h.state().lastError, std::nullopt);
}

// Putting the limit back follows the same rule as applying it: without the helper the native
// backend gets 80, not the 70 of the policy. Restoring the raw 70 would ask for a value this
// backend cannot take on its own.
TEST(ChargeEngineTopUpTest, RestoringKeepsTheNativeFloorWithoutTheDaemon) {
    ChargePolicy policy;
    policy.upperLimit = 70;
    ChargeEngineHarness h(policy, ChargeBackendKind::nativeMCL);
    h.hardware->setHelperAvailable(false);
    h.tick(charging(60));
    h.engine->startTopUp(5);
    h.engine->stopTopUp();
    h.settle();
    EXPECT_EQ(h.takeActions(), (Strings{"applyLimit(80)", "clearLimit()", "applyLimit(80)"}));
    EXPECT_EQ(h.state().lastError, std::nullopt);
}

// A new policy is accepted during a session but must not disturb it.
TEST(ChargeEngineTopUpTest, PolicyChangedDuringTheSessionIsAppliedAfterIt) {
    ChargeEngineHarness h;
    h.tick(charging(60));
    h.engine->startTopUp(5);
    ChargePolicy changed;
    changed.upperLimit = 90;
    h.engine->setPolicy(changed);
    h.engine->stopTopUp();
    h.settle();
    // Drops what the start and the stop wrote, so that the next check sees the tick alone.
    h.takeActions();
    // 0.1 s is inside the usual gap between attempts; a changed limit does not wait for it.
    h.tickAfter(0.1, charging(60));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(90)"});
}

// The full charge suspends the heat pause without forgetting it. When the session stops, the pause
// is still published as in force, and it takes a cooler reading to end it.
TEST(ChargeEngineTopUpTest, HeatPauseInForceOutlastsTheSession) {
    ChargePolicy policy;
    policy.heatProtectionEnabled = true;
    ChargeEngineHarness h(policy);
    const Reading hotCharging{.percentage = 70, .pluggedIn = true, .charging = true, .celsius = 45};
    h.tick(hotCharging);
    EXPECT_TRUE(h.state().heatPaused);
    h.engine->startTopUp(5);
    // Still at 45 degrees, but the mode is the session's: the heat rule does not act here.
    h.tickAfter(tickSeconds, hotCharging);
    EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::topUp);
    h.engine->stopTopUp();
    h.settle();
    EXPECT_TRUE(h.state().heatPaused);
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    h.takeActions();
    h.takeEvents();
    // The first cool reading after the session both reports the resume and puts the limit in force
    // again.
    h.tickAfter(tickSeconds, Reading{.percentage = 70, .pluggedIn = true, .charging = true, .celsius = 30});
    EXPECT_EQ(h.takeEvents(), Strings{"heatResumed"});
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
}

// Forced discharge -----------------------------------------------------------

TEST(ChargeEngineDischargeTest, RefusesBadRequestsInOrder) {
    // One request per row: target, safety floor, permission to go below it, helper, backend and
    // the expected refusal.
    struct Case {
        int target;
        int floor;
        bool allowBelowFloor;
        bool helper;
        ChargeBackendKind backend;
        std::string text;  // empty: starts
    };
    const auto firmware = ChargeBackendKind::firmwareLimit;
    // The range of 5 to 99 is checked first, then the floor, then the helper and the backend. Rows
    // that break several rules show the order: the smallest integer without helper and backend
    // still gets the range text, and 40 under a floor of 50 gets the floor text. With a floor of
    // 3, a target of 5 needs no permission.
    const std::vector<Case> cases = {
        {4, 20, true, true, firmware, "Discharge target must be between 5% and 99%"},
        {100, 20, true, true, firmware, "Discharge target must be between 5% and 99%"},
        {-2147483647 - 1, 20, true, false, ChargeBackendKind::none,
         "Discharge target must be between 5% and 99%"},
        {15, 20, false, true, firmware,
         "Target is below the 20% safety floor. Enable below-floor discharge first."},
        {15, 20, true, true, firmware, ""},
        {5, 3, false, true, firmware, ""},
        {40, 50, false, false, ChargeBackendKind::none,
         "Target is below the 50% safety floor. Enable below-floor discharge first."},
        {60, 20, false, false, firmware, "Force discharge needs the Halvex helper"},
        {60, 20, false, true, ChargeBackendKind::none, "No charge-control mechanism is available"},
        {99, 20, false, true, firmware, ""},
    };
    for (const Case& c : cases) {
        ChargePolicy policy;
        policy.dischargeFloor = c.floor;
        ChargeEngineHarness h(policy, c.backend);
        h.hardware->setHelperAvailable(c.helper);
        h.hardware->setChargerConnected(false);
        // On battery no limitReached is raised even at 100 %, so the events compared below come
        // from the start alone. With the charger disconnected an accepted start has no adapter to
        // cut either.
        h.tick(unplugged(100));
        h.takeActions();
        h.engine->startDischarge(c.target, c.allowBelowFloor);
        h.settle();
        if (c.text.empty()) {
            EXPECT_EQ(h.state().mode, EngineMode::discharging(c.target, h.clock->now())) << c.target;
            EXPECT_EQ(h.takeEvents(), Strings{"info(Discharging to " + std::to_string(c.target) + "%)"});
        } else {
            EXPECT_EQ(h.state().mode, EngineMode::failed(c.text)) << c.target;
            EXPECT_EQ(h.state().lastError, c.text);
            EXPECT_EQ(h.takeEvents(), Strings{"error(" + c.text + ")"});
            // A refusal comes before any write, so the limit that was applied stays as it is.
            EXPECT_EQ(h.takeActions(), Strings{});
        }
    }
}

// The start clears the limit, cuts the adapter and takes a reading to see that the cut works. The
// reverse happens at the target: the cut is released first and the limit follows.
TEST(ChargeEngineDischargeTest, CutsTheAdapterVerifiesAndReleasesAtTheTarget) {
    ChargeEngineHarness h;
    h.tick(charging(80));
    h.takeActions();
    h.takeEvents();
    const Date start = h.clock->now();
    h.engine->startDischarge(60, false);
    h.settle();
    EXPECT_EQ(h.hardware->readingCount(), 1);  // the cut showed at the first reading
    EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "setAdapterCut(true)"}));
    EXPECT_EQ(h.takeEvents(), Strings{"info(Discharging to 60%)"});
    EXPECT_EQ(h.state().mode, EngineMode::discharging(60, start));
    // A discharge has a fixed time limit of 10800 s, which is three hours.
    EXPECT_EQ(h.state().sessionDeadline, start + 10800);
    EXPECT_EQ(h.state().sessionTarget, 60);
    EXPECT_EQ(h.state().lastError, std::nullopt);
    // The first reading already confirmed the cut, so the check never had to wait between
    // readings.
    EXPECT_EQ(h.sleeper->slept(), 0);

    // While the cut holds the Mac reads as unplugged; the cut stays, nothing is re-cut.
    h.tickAfter(600, unplugged(70));
    h.tickAfter(600, unplugged(61));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_TRUE(h.hardware->adapterCut());

    // Reaching the target exactly ends the discharge; it does not have to fall below it.
    h.tickAfter(600, unplugged(60));
    EXPECT_EQ(h.takeActions(), (Strings{"setAdapterCut(false)", "applyLimit(80)"}));
    EXPECT_EQ(h.takeEvents(), Strings{"dischargeFinished(Reached 60%)"});
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    EXPECT_EQ(h.state().sessionTarget, std::nullopt);
    EXPECT_FALSE(h.hardware->adapterCut());
}

// The start does not compare the target with the present charge. It is left to the next tick to
// see that 60 has been reached, so both events appear.
TEST(ChargeEngineDischargeTest, StartedAtTheTargetEndsAtTheFirstTick) {
    ChargeEngineHarness h;
    h.tick(charging(60));
    h.engine->startDischarge(60, false);
    h.tickAfter(tickSeconds, unplugged(60));
    EXPECT_EQ(h.takeEvents(), (Strings{"info(Discharging to 60%)", "dischargeFinished(Reached 60%)"}));
}

// The time limit is inclusive: 10799 s leaves the discharge running, one second more ends it
// although the charge of 50 is still above 30.
TEST(ChargeEngineDischargeTest, EndsAfterThreeHours) {
    ChargeEngineHarness h;
    h.tick(charging(90));
    h.engine->startDischarge(30, false);
    h.settle();
    h.takeEvents();
    h.tickAfter(10799, unplugged(50));
    EXPECT_EQ(h.takeEvents(), Strings{});
    h.tickAfter(1, unplugged(50));
    EXPECT_EQ(h.takeEvents(), Strings{"dischargeFinished(Time limit reached)"});
}

// Without a charger the battery drains by itself, so the start only clears the limit. The cut is
// made by a later tick, once the charger shows up, and is tried again at the next tick if it
// fails.
TEST(ChargeEngineDischargeTest, OnBatteryCutsOnlyOnceTheChargerIsConnected) {
    ChargeEngineHarness h;
    h.hardware->setChargerConnected(false);
    h.tick(unplugged(90));
    h.takeActions();
    h.engine->startDischarge(50, false);
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
    h.tickAfter(tickSeconds, unplugged(88));
    EXPECT_EQ(h.takeActions(), Strings{});

    EXPECT_EQ(h.takeEvents(), Strings{"info(Discharging to 50%)"});

    h.hardware->setChargerConnected(true);
    // Just one failure is scripted, so the second attempt, a tick later, goes through.
    h.hardware->fail(ScriptedHardware::Operation::setAdapterCut, "SMC write failed", 1);
    h.tickAfter(tickSeconds, Reading{.percentage = 87, .pluggedIn = true});
    EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(true)"});  // failed: tried again next tick
    EXPECT_EQ(h.takeEvents(), Strings{"limitReached(80)"});      // the failure itself is not reported
    h.tickAfter(tickSeconds, Reading{.percentage = 87, .pluggedIn = true});
    EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(true)"});
    EXPECT_EQ(h.hardware->readingCount(), 0);  // no verification in the step
    // Reading as unplugged is now the sign that the cut holds, so there is nothing left to do.
    h.tickAfter(tickSeconds, unplugged(86));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::discharging);
}

// A cut that was made and then no longer shows gets one new attempt. If that fails, the discharge
// ends as failed, since going on would leave the battery on the adapter with its limit cleared.
TEST(ChargeEngineDischargeTest, ALostCutIsMadeAgainOrEndsTheDischarge) {
    const std::string lostText =
        "The adapter cut was lost and could not be made again, so the discharge stopped.";
    for (const bool recutWorks : {true, false}) {
        ChargeEngineHarness h;
        h.tick(charging(80));
        h.engine->startDischarge(60, false);
        h.tickAfter(tickSeconds, unplugged(79));
        h.takeActions();
        h.takeEvents();
        // On the adapter, but not discharging: the cut is gone although the engine armed it.
        if (!recutWorks) h.hardware->fail(ScriptedHardware::Operation::setAdapterCut, "SMC write failed", 1);
        // Empties the record, so that the count of one reading below covers the new cut and not
        // the check of the first one.
        h.hardware->clearCalls();
        h.tickAfter(tickSeconds, onAdapter(79));
        if (recutWorks) {
            EXPECT_EQ(h.hardware->readingCount(), 1);  // verified like the first cut
            EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(true)"});
            EXPECT_EQ(h.takeEvents(), Strings{});
            EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::discharging);
            // A cut that holds again is left alone.
            h.tickAfter(tickSeconds, unplugged(78));
            EXPECT_EQ(h.takeActions(), Strings{});
            continue;
        }
        // The release is written even though the new cut failed, so the end of the discharge does
        // not depend on what the engine believes about the adapter; the limit comes after it.
        EXPECT_EQ(h.takeActions(),
                  (Strings{"setAdapterCut(true)", "setAdapterCut(false)", "applyLimit(80)"}));
        // The end of the discharge is reported before the error that caused it, and the text is
        // the same in both.
        EXPECT_EQ(h.takeEvents(),
                  (Strings{"dischargeFinished(" + lostText + ")", "error(" + lostText + ")"}));
        EXPECT_EQ(h.state().mode, EngineMode::failed(lostText));
        EXPECT_EQ(h.state().lastError, lostText);
        EXPECT_FALSE(h.hardware->adapterCut());
    }
}

// A cut that the daemon reports while no discharge or calibration runs is taken for a leftover and
// released. During those sessions the same report must be left alone, or the engine would undo its
// own cut.
TEST(ChargeEngineDischargeTest, ACutTheDaemonReportsIsReleasedOnlyOutsideDischargesAndCalibrations) {
    // The two statuses differ only in the third value, which is the daemon's report of a cut.
    const HelperStatus withCut("1.3.8", 42, true, false, false, std::nullopt, "smc", Date{5.0});
    const HelperStatus withoutCut("1.3.8", 42, false, false, false, std::nullopt, "smc", Date{5.0});
    ChargeEngineHarness h;
    h.hardware->setHelperStatus(withCut);
    h.tick(charging(70));
    // The release goes ahead of the limit, within the same tick.
    EXPECT_EQ(h.takeActions(), (Strings{"setAdapterCut(false)", "applyLimit(80)"}));
    // Again at every tick while the daemon still reports it.
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(false)"});

    h.engine->startDischarge(60, false);
    h.tickAfter(tickSeconds, unplugged(69));
    // The report still says cut, but a discharge is running: the list holds the start's own two
    // writes and no release.
    EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "setAdapterCut(true)"}));
    h.engine->stopDischarge("Stopped");
    h.settle();
    h.takeActions();

    h.tick(charging(100));
    h.takeActions();
    h.engine->startCalibration();
    h.tickAfter(tickSeconds, charging(100));
    // Calibration starting at 100 % clears the limit; the reported cut is not released while it
    // runs.
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
    h.engine->stopCalibration();
    h.settle();

    h.hardware->setHelperStatus(withoutCut);
    h.takeActions();
    h.tickAfter(tickSeconds, charging(70));
    // The daemon no longer reports a cut and the stop has already put the limit back, so the tick
    // has nothing to write.
    EXPECT_EQ(h.takeActions(), Strings{});
}

// The cut is accepted by the hardware but the readings never show it. The start then gives up and
// undoes its steps, so neither the cut nor the cleared limit stays behind.
TEST(ChargeEngineDischargeTest, CutThatNeverTakesEffectUndoesTheStart) {
    ChargeEngineHarness h;
    h.hardware->setCutTakesEffect(false);
    h.tick(charging(80));
    h.takeActions();
    h.takeEvents();
    h.engine->startDischarge(60, false);
    h.settle();
    EXPECT_EQ(h.hardware->readingCount(), 20);
    // Twenty readings with a wait between each two make 19 waits of half a second, 9.5 s in all.
    // After the last reading no wait follows.
    EXPECT_DOUBLE_EQ(h.sleeper->slept(), 19 * 0.5);
    EXPECT_EQ(h.takeActions(),
              (Strings{"clearLimit()", "setAdapterCut(true)", "setAdapterCut(false)", "applyLimit(80)"}));
    // The start is announced only after the cut is confirmed, so a failed start leaves an error
    // and no info event.
    EXPECT_EQ(h.takeEvents(), Strings{std::string("error(") + cutText + ")"});
    EXPECT_EQ(h.state().mode, EngineMode::failed(cutText));
    EXPECT_EQ(h.state().lastError, cutText);
    EXPECT_FALSE(h.state().isBusy());

    // Nothing runs: the next tick is the limit policy's, and a new start is allowed.
    h.hardware->setCutTakesEffect(true);
    h.tickAfter(tickSeconds, charging(80));
    EXPECT_EQ(h.state().mode, EngineMode::failed(cutText));
    h.engine->startDischarge(60, false);
    h.settle();
    EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::discharging);
}

// A release is tried three times before the engine reports it and moves on. The discharge has to
// end regardless, otherwise a helper that is gone would keep the session alive for good.
TEST(ChargeEngineDischargeTest, CutReleaseThatKeepsFailingIsReportedOnceAndTheDischargeStillEnds) {
    ChargeEngineHarness h;
    h.tick(charging(80));
    h.engine->startDischarge(60, false);
    h.tickAfter(tickSeconds, unplugged(75));
    h.takeActions();
    h.takeEvents();
    const double sleptBefore = h.sleeper->slept();
    h.hardware->fail(ScriptedHardware::Operation::setAdapterCut, "Helper not running");
    h.engine->stopDischarge("Stopped");
    h.settle();
    EXPECT_EQ(h.takeActions(), (Strings{"setAdapterCut(false)", "setAdapterCut(false)",
                                        "setAdapterCut(false)", "applyLimit(80)"}));
    // Two waits of 0.4 s lie between the three attempts, 0.8 s in all. The wait of the earlier
    // start is subtracted so that it cannot blur the sum.
    EXPECT_DOUBLE_EQ(h.sleeper->slept() - sleptBefore, 2 * 0.4);
    EXPECT_EQ(h.takeEvents(),
              (Strings{std::string("error(") + releaseText + ")", "dischargeFinished(Stopped)"}));
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    // The event went out, but the limit written after the failed releases succeeded, and a success
    // clears the error in the state.
    EXPECT_EQ(h.state().lastError, std::nullopt);

    // Until the daemon reports the cut, nothing says it is still there.
    h.tickAfter(tickSeconds, unplugged(70));
    EXPECT_EQ(h.takeActions(), Strings{});
    // Once it does, the next tick releases it again.
    h.hardware->succeed(ScriptedHardware::Operation::setAdapterCut);
    h.hardware->setHelperStatus(
        HelperStatus("1.3.8", 42, true, false, false, std::nullopt, "smc", Date{5.0}));
    // The daemon's report now arrives with the tick, which releases the cut by the rule for
    // leftovers.
    h.tickAfter(tickSeconds, unplugged(70));
    EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(false)"});
    EXPECT_FALSE(h.hardware->adapterCut());
}

// A release can be checked the same way as a cut, by reading until the adapter shows again. Here
// the check runs because no tick has come since the reading of 80 on the charger.
TEST(ChargeEngineDischargeTest, ReleaseIsVerifiedOnlyWhenTheLastSnapshotReadPluggedIn) {
    for (const bool releaseTakesEffect : {true, false}) {
        ChargeEngineHarness h;
        h.hardware->setReleaseTakesEffect(releaseTakesEffect);
        h.tick(charging(80));
        h.engine->startDischarge(60, false);
        h.engine->stopDischarge("Helper removal");  // before any tick: the last snapshot reads plugged in
        h.settle();
        // One reading confirms the cut in both runs. A release that works adds one more, which
        // makes 2; one that never shows uses up its 20, which makes 21.
        EXPECT_EQ(h.hardware->readingCount(), releaseTakesEffect ? 2 : 21);
        EXPECT_EQ(h.takeActions(), (Strings{"applyLimit(80)", "clearLimit()", "setAdapterCut(true)",
                                            "setAdapterCut(false)", "applyLimit(80)"}));
        // The unconfirmed release produces the same events as the confirmed one: the release call
        // itself succeeded, so no error is raised.
        EXPECT_EQ(h.takeEvents(), (Strings{"limitReached(80)", "info(Discharging to 60%)",
                                           "dischargeFinished(Helper removal)"}));
        EXPECT_EQ(h.state().lastError, std::nullopt);
    }
}

// One session at a time: a start of another kind is refused with an error, and what is running is
// not touched.
TEST(ChargeEngineDischargeTest, StartsDuringAnotherSessionAreRefusedAndTheSessionGoesOn) {
    ChargeEngineHarness h;
    h.tick(charging(50));
    h.engine->startTopUp(60);
    h.settle();
    const auto deadline = h.state().sessionDeadline;
    h.takeActions();
    h.takeEvents();
    h.engine->startDischarge(40, false);
    h.engine->startCalibration();
    h.settle();
    EXPECT_EQ(h.takeEvents(),
              (Strings{"error(Finish the active session first)", "error(Finish the active session first)"}));
    // The refusal is published as a failed mode for the moment, although the full charge continues
    // underneath. The next tick publishes the session's own mode again, with its old deadline.
    EXPECT_EQ(h.state().mode, EngineMode::failed("Finish the active session first"));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(tickSeconds, charging(51));
    EXPECT_EQ(h.state().mode, EngineMode::topUp(*deadline));
    EXPECT_EQ(h.state().sessionDeadline, deadline);

    // And the other way round; a second discharge start changes nothing.
    ChargeEngineHarness d;
    d.tick(charging(80));
    d.engine->startDischarge(60, false);
    d.settle();
    d.takeActions();
    d.takeEvents();
    d.engine->startTopUp(30);
    d.engine->startDischarge(40, false);
    d.settle();
    // Two starts but one error: the full charge is refused, while the second discharge is ignored
    // without a word.
    EXPECT_EQ(d.takeEvents(), Strings{"error(Finish the active session first)"});
    d.tickAfter(tickSeconds, unplugged(70));
    EXPECT_EQ(d.state().mode.kind(), EngineMode::Kind::discharging);
    // The target is still 60, so the ignored start did not slip its 40 into the running discharge.
    EXPECT_EQ(d.state().mode.target(), 60);
    EXPECT_EQ(d.takeActions(), Strings{});
}

// Sleep and wake -------------------------------------------------------------

// The application's end ---------------------------------------------------

TEST(ChargeEngineQuitTest, ASessionRunningAtQuitPutsTheSavedLimitBackAndLeavesTheCutToTheCaller) {
    // actionsAtQuit also gives the expected return value: the quit reports true when it ended a
    // session, and those are the rows in which it writes the limit.
    struct Case {
        std::string name;
        std::function<void(ChargeEngine&)> start;
        Strings actionsAtQuit;
    };
    const std::vector<Case> cases = {
        {"full charge", [](ChargeEngine& e) { e.startTopUp(60); }, {"applyLimit(70)"}},
        {"discharge", [](ChargeEngine& e) { e.startDischarge(50, false); }, {"applyLimit(70)"}},
        {"calibration", [](ChargeEngine& e) { e.startCalibration(); }, {"applyLimit(70)"}},
        {"no session", [](ChargeEngine&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChargePolicy policy;
        policy.upperLimit = 70;
        ChargeEngineHarness h(policy);
        h.tick(charging(64));
        c.start(*h.engine);
        h.settle();
        // True in the discharge row, false for the full charge and with no session. Comparing it
        // after the quit shows that the quit neither makes nor releases a cut.
        const bool cut = h.hardware->adapterCut();
        h.takeActions();
        h.takeEvents();

        // Waits for the engine: the limit is back before this returns.
        EXPECT_EQ(h.engine->endSessionForQuit(), !c.actionsAtQuit.empty());
        EXPECT_EQ(h.takeActions(), c.actionsAtQuit);
        EXPECT_EQ(h.hardware->adapterCut(), cut);
        // Runs what the quit left on the queues, so that the published state and any stray event
        // are in before they are checked.
        h.settle();
        EXPECT_EQ(h.state().mode, EngineMode::normal());
        EXPECT_EQ(h.state().sessionTarget, std::nullopt);
        // Ending for the quit is no finished session and no calibration done.
        EXPECT_EQ(h.takeEvents(), Strings{});
        EXPECT_EQ(h.state().calibratedAt, std::nullopt);
    }
}

// An operation in flight that waits for a daemon that does not answer held the quit for the
// daemon's time-outs, though it had nothing to hand back; and work still queued ran after it.
TEST(ChargeEngineQuitTest, WithoutASessionTheQuitWaitsForNothingAndWhatIsQueuedNeverRuns) {
    // The quit has no session to end here, so it must return while the engine's queue is still
    // stuck in a write. The discharge queued behind that write and the full charge asked for later
    // must both come to nothing.
    ChargePolicy policy;
    policy.upperLimit = 70;
    ChargeEngineHarness h(policy);
    // The next applyLimit will block on the engine's queue until letGo. From here on a settle
    // would wait for it too, so the update is posted directly.
    h.hardware->hold(ScriptedHardware::Operation::applyLimit);
    h.engine->update(h.snapshot(charging(64)));
    // Waits until the write is really stuck. Without this the quit could run before the update and
    // the test would prove nothing.
    if (!pollUntil(30, [&h] { return h.hardware->holding() > 0; })) {
        // Let go before failing: the harness is destroyed on the way out, and its engine would
        // wait for the held call.
        h.hardware->letGo(ScriptedHardware::Operation::applyLimit);
        FAIL() << "the update never wrote the limit";
    }
    h.engine->startDischarge(50, false);

    // On a thread of its own, so that a quit that blocks shows up as a timeout instead of hanging
    // the test.
    auto quit = std::async(std::launch::async, [&h] { return h.engine->endSessionForQuit(); });
    const bool returned = quit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Comes before the assertion on purpose. A failed ASSERT leaves the test, and the future's
    // destructor would then wait for a quit that waits for the held write.
    h.hardware->letGo(ScriptedHardware::Operation::applyLimit);
    ASSERT_TRUE(returned) << "the quit waited for the limit's write";
    EXPECT_FALSE(quit.get());
    h.engine->startTopUp(60);
    h.settle();
    // Neither the discharge asked before the quit nor the full charge asked after it began.
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(70)"});
    EXPECT_FALSE(h.hardware->adapterCut());
    EXPECT_EQ(h.state().mode, EngineMode::normal());
}

// A discharge that began at the moment of the quit waited up to ten seconds to see its cut
// take effect before the quit could end it; the quit hands the cut back itself.
TEST(ChargeEngineQuitTest, ACheckOfTheCutInFlightStopsWaitingOnceTheEndHasBegun) {
    /// Begins the quit at the check's first wait, and lets the check go on only once the
    /// engine's end has begun.
    class QuitAtFirstWait final : public Sleeper {
    public:
        // Both functions are filled in after the engine exists, because the engine needs its
        // sleeper at construction and the functions need the engine.
        std::function<void()> beginQuit;
        std::function<bool()> ending;
        int waits = 0;
        // The requested time is ignored: the length of this wait is set by the quit's progress
        // alone. It runs on the engine's queue, in the middle of the discharge's check.
        void sleep(double) override {
            // Only the first wait begins the quit; the counter goes on, so any further wait would
            // show in the final check.
            if (waits++ == 0) beginQuit();
            // A way out after 30 s of real time, so that an engine that never reports its end
            // fails the test rather than hanging it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!ending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
    };
    ChargePolicy policy;
    policy.upperLimit = 70;
    ChargeEngineHarness h(policy);
    h.hardware->setCutTakesEffect(false);
    auto waits = std::make_shared<QuitAtFirstWait>();
    // The engine under test is built here with its own queue and sleeper, on the harness's
    // hardware and clock.
    const auto queue = ChargeEngine::makeQueue(h.clock);
    auto environment = h.environment();
    environment.queue = queue;
    environment.sleeper = waits;
    ChargeEngine engine(h.hardware, policy, environment);
    // Declared after the engine, so it is destroyed first. A future from std::async waits for its
    // task in the destructor, and that task still uses the engine.
    std::future<bool> quit;
    waits->beginQuit = [&] {
        quit = std::async(std::launch::async, [&engine] { return engine.endSessionForQuit(); });
    };
    waits->ending = [&engine] { return engine.ending(); };

    engine.update(h.snapshot(charging(64)));
    engine.startDischarge(50, false);
    queue->flush();
    // The future becomes valid when the sleeper begins the quit, so an invalid one means that the
    // check never had to wait.
    ASSERT_TRUE(quit.valid()) << "the discharge never checked its cut";
    ASSERT_EQ(quit.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The quit found the discharge running and ended it, limit first; the cut is the caller's.
    EXPECT_TRUE(quit.get());
    // One wait instead of the nineteen of a check that runs its full length: the check gave up as
    // soon as the end had begun.
    EXPECT_EQ(waits->waits, 1);
    // Only the last action is compared. The limit has to be the final write, after whatever the
    // interrupted check did.
    EXPECT_EQ(h.hardware->actions().back(), "applyLimit(70)");
}

/// Starts a full charge at a limit of 70 % whose clearing of the limit the hardware holds,
/// so that the engine's queue is busy with it; false when it never got there.
bool fullChargeHeldAtItsClear(ChargeEngineHarness& h) {
    // The tick has to finish before the hold is set, so that the held call is the one made by the
    // full charge.
    h.tick(charging(64));
    h.takeActions();
    h.hardware->hold(ScriptedHardware::Operation::clearLimit);
    h.engine->startTopUp(60);
    // On true the hold is still in place, and the caller has to let it go before it settles or
    // leaves the test. On false it is released here.
    if (pollUntil(30, [&h] { return h.hardware->holding() > 0; })) return true;
    h.hardware->letGo(ScriptedHardware::Operation::clearLimit);
    return false;
}

// When the operation in flight is the start of a session, the quit cannot return early: the limit
// is about to be cleared and someone has to put it back. It waits for the start to finish and then
// ends the session.
TEST(ChargeEngineQuitTest, ASessionThatTheOperationInFlightBeginsIsWaitedForAndEnded) {
    ChargePolicy policy;
    policy.upperLimit = 70;
    ChargeEngineHarness h(policy);
    ASSERT_TRUE(fullChargeHeldAtItsClear(h)) << "the full charge never cleared the limit";

    auto quit = std::async(std::launch::async, [&h] { return h.engine->endSessionForQuit(); });
    // A timeout is the wanted result here: 200 ms later the quit must still be waiting for the
    // held clear.
    const bool waited = quit.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    h.hardware->letGo(ScriptedHardware::Operation::clearLimit);
    EXPECT_TRUE(waited) << "the quit did not wait for the full charge being begun";
    EXPECT_TRUE(quit.get());
    // The clear of the start is followed by the restored limit, so the session is ended only after
    // it has fully begun.
    EXPECT_EQ(h.takeActions(), (Strings{"clearLimit()", "applyLimit(70)"}));
    h.settle();
    EXPECT_EQ(h.state().mode, EngineMode::normal());
}

// The end waits for the engine by its own clock: work in flight that holds the queue on a wait
// the end cannot cut short (here a hardware call that never returns until the test lets it)
// is not waited for past the end's time, and the session it begins is then left as it is.
TEST(ChargeEngineQuitTest, WithATimeTheQuitWaitsNoLongerForWorkThatHoldsTheQueue) {
    ChargePolicy policy;
    policy.upperLimit = 70;
    ChargeEngineHarness h(policy);
    ASSERT_TRUE(fullChargeHeldAtItsClear(h)) << "the full charge never cleared the limit";

    // The argument is the longest time, in seconds, that the quit may wait for the engine.
    auto quit = std::async(std::launch::async, [&h] { return h.engine->endSessionForQuit(0.1); });
    // The 60 s are only a guard against hanging; the quit should give up after about a tenth of a
    // second.
    const bool returned = quit.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    h.hardware->letGo(ScriptedHardware::Operation::clearLimit);
    ASSERT_TRUE(returned) << "the quit waited for the work that held the queue";
    // False although a session is being begun: the quit gave up before it could end it, so the
    // caller cannot count on the limit being back.
    EXPECT_FALSE(quit.get());
    h.settle();
    // The session was begun and is not ended by the quit that gave up on it.
    EXPECT_EQ(h.takeActions(), Strings{"clearLimit()"});
}

// Before sleep the cut is released in either setting. The policy decides whether the discharge
// ends with it, which also restores the limit, or stays as a session without a cut.
TEST(ChargeEngineSleepTest, SleepEndsADischargeOrKeepsItWithoutItsCut) {
    for (const bool autoStop : {true, false}) {
        ChargePolicy policy;
        policy.autoStopDischargeOnSleep = autoStop;
        ChargeEngineHarness h(policy);
        h.tick(charging(80));
        h.engine->startDischarge(50, false);
        h.tickAfter(tickSeconds, unplugged(79));
        h.takeActions();
        h.takeEvents();
        h.engine->handleWillSleep();
        h.settle();
        EXPECT_FALSE(h.hardware->adapterCut());
        if (autoStop) {
            EXPECT_EQ(h.takeActions(), (Strings{"setAdapterCut(false)", "applyLimit(80)"}));
            EXPECT_EQ(h.takeEvents(), Strings{"dischargeFinished(Stopped before sleep)"});
            EXPECT_EQ(h.state().mode, EngineMode::normal());
            continue;
        }
        // No limit is written, because the discharge goes on and needs it cleared.
        EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(false)"});
        EXPECT_EQ(h.takeEvents(), Strings{});
        EXPECT_EQ(h.state().mode.kind(), EngineMode::Kind::discharging);

        // After wake the charger reads as connected again, and the tick cuts it.
        h.clock->advance(3600);
        // Queued ahead of the wake, so the wake acts on a reading with the charger connected. The
        // hour asleep is well inside the three hours a discharge may last.
        h.engine->update(h.snapshot(Reading{.percentage = 79, .pluggedIn = true}));
        h.engine->handleDidWake();
        h.settle();
        EXPECT_EQ(h.takeActions(), Strings{"setAdapterCut(true)"});
        EXPECT_TRUE(h.hardware->adapterCut());
        EXPECT_EQ(h.takeEvents(), Strings{"info(Woke from sleep, charge policy re-applied)"});
    }
}

// A calibration does not survive sleep: it is ended and the reason follows as an info event. A
// full charge is left alone, and its 30 minutes run out during the 3600 s that pass next.
TEST(ChargeEngineSleepTest, SleepCancelsACalibrationAndKeepsAFullCharge) {
    ChargeEngineHarness h;
    h.tick(charging(100));
    h.engine->startCalibration();
    h.settle();
    h.takeEvents();
    h.engine->handleWillSleep();
    h.settle();
    EXPECT_EQ(h.takeEvents(), (Strings{"calibrationFinished", "info(Calibration stopped before sleep)"}));
    EXPECT_EQ(h.state().mode, EngineMode::normal());

    ChargeEngineHarness t;
    t.tick(charging(60));
    t.engine->startTopUp(30);
    t.engine->handleWillSleep();
    t.settle();
    const auto deadline = t.state().sessionDeadline;
    t.takeEvents();
    t.tickAfter(3600, charging(60));  // the deadline kept counting through sleep
    EXPECT_EQ(t.takeEvents(), Strings{"topUpFinished"});
    ASSERT_TRUE(deadline);
    EXPECT_LT(*deadline, t.clock->now());
}

// A wake refreshes the hardware facts, runs a tick on the last reading and forgets what was
// applied, so the limit is written whether it changed or not.
TEST(ChargeEngineSleepTest, WakeReappliesAtOnceAndReportsAfterTheTicksOwnEvents) {
    ChargeEngineHarness h;
    h.tick(charging(80));
    EXPECT_EQ(h.takeEvents(), Strings{"limitReached(80)"});
    ChargePolicy lower;
    // Lower than the present 80, so the new limit counts as reached as soon as the wake runs a
    // tick, and that event has to precede the wake's own.
    lower.upperLimit = 75;
    h.engine->setPolicy(lower);
    h.settle();
    h.clock->advance(tickSeconds);
    // Both records are emptied here, so the first call and the list of deliveries below belong to
    // the wake.
    h.hardware->clearCalls();
    h.deliveries.clear();
    h.engine->handleDidWake();
    h.settle();
    EXPECT_EQ(h.hardware->calls().front(), "refresh(true)");
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(75)"});
    EXPECT_EQ(h.deliveries, (Strings{"event limitReached(75)", "state Charge limit active",
                                     "event info(Woke from sleep, charge policy re-applied)"}));

    // Re-applied even when the same limit was applied a moment ago.
    h.clock->advance(tickSeconds);
    h.engine->handleDidWake();
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(75)"});
}

// Without a reading the sleep and the wake publish one state each and write nothing, but the wake
// is still reported.
TEST(ChargeEngineSleepTest, WakeBeforeAnySnapshotPublishesAndReportsTheWake) {
    ChargeEngineHarness h;
    h.engine->handleWillSleep();
    h.engine->handleDidWake();
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.deliveries, (Strings{"state Charge limit active", "state Charge limit active",
                                     "event info(Woke from sleep, charge policy re-applied)"}));
}

}  // namespace
}  // namespace halvex
