/*
 * Checks when heat protection pauses charging, at which level it holds the battery, how often it
 * repeats the hold and how it ends. Each reading carries a temperature; the engine either writes a
 * pause with a cap or lets the ordinary limit policy run. The tests compare the exact hardware
 * calls of one tick or a few, so most of them depend on the seconds between ticks as much as on
 * the temperatures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChargeEngineHarness.h"

namespace halvex {
namespace {

using namespace test;

// Other fields keep their defaults, which gives an upper limit of 80 unless a test changes it.
ChargePolicy heatPolicy(bool limitEnabled = true) {
    ChargePolicy policy;
    policy.heatProtectionEnabled = true;
    policy.heatThresholdCelsius = 40.0;
    policy.limitEnabled = limitEnabled;
    return policy;
}

Reading hot(int percentage, double celsius, bool charging = true, bool pluggedIn = true) {
    return Reading{
        .percentage = percentage, .pluggedIn = pluggedIn, .charging = charging, .celsius = celsius};
}

TEST(ChargeEngineHeatTest, PausesAtTheThresholdHoldsAboveTheMarginAndResumesWithTheLimit) {
    ChargeEngineHarness h(heatPolicy());
    h.tick(hot(70, 39.9));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});

    h.tickAfter(tickSeconds, hot(70, 40.0));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(70)"});
    EXPECT_EQ(h.takeEvents(), Strings{"heatPaused(40.0)"});
    EXPECT_EQ(h.state().mode, EngineMode::heatPaused());
    EXPECT_TRUE(h.state().heatPaused);

    // The pause starts at 40.0 but ends only at 38.0, two degrees lower. At 38.5 it stays in
    // force, and this keeps a temperature near the threshold from switching charging on and off.
    h.tickAfter(tickSeconds, hot(70, 38.5));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_TRUE(h.state().heatPaused);

    h.tickAfter(tickSeconds, hot(70, 38.0));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});  // in the same tick
    EXPECT_EQ(h.takeEvents(), Strings{"heatResumed"});
    EXPECT_EQ(h.state().mode, EngineMode::normal());
    EXPECT_FALSE(h.state().heatPaused);
}

TEST(ChargeEngineHeatTest, StartsOnlyWhileTheBatteryTakesCharge) {
    struct Case {
        Reading reading;
        bool pauses;
    };
    const std::vector<Case> cases = {
        {hot(70, 45, true, true), true},
        {hot(70, 45, true, false), true},  // charging counts even when not reported plugged in
        {hot(70, 45, false, true), true},  // plugged in and not full
        {Reading{.percentage = 100, .pluggedIn = true, .fullyCharged = true, .celsius = 45}, false},
        {hot(70, 45, false, false), false},  // on battery
        {Reading{.percentage = 70, .pluggedIn = true, .charging = true, .celsius = std::nullopt}, false},
    };
    // A new harness for each row, since a pause that is already in force follows other rules than
    // one that may start.
    for (const Case& c : cases) {
        ChargeEngineHarness h(heatPolicy());
        h.tick(c.reading);
        EXPECT_EQ(h.state().heatPaused, c.pauses) << c.reading.percentage << " " << c.reading.pluggedIn;
    }
    ChargePolicy off = heatPolicy();
    off.heatProtectionEnabled = false;
    ChargeEngineHarness h(off);
    h.tick(hot(70, 60));
    EXPECT_FALSE(h.state().heatPaused);
}

TEST(ChargeEngineHeatTest, RenewsTheHoldByItsRulesAndTheCapNeverRises) {
    ChargeEngineHarness h(heatPolicy());
    h.tick(hot(70, 41));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(70)"});

    // Still charging at the cap: renewed after 15 s, not before.
    h.tickAfter(14, hot(70, 41));
    EXPECT_EQ(h.takeActions(), Strings{});
    // 14 + 1.5 = 15.5 s since the first hold.
    h.tickAfter(1.5, hot(70, 41));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(70)"});

    // A lower level lowers the cap at once; a higher one never raises it.
    h.tickAfter(tickSeconds, hot(65, 41, false));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(65)"});
    h.tickAfter(tickSeconds, hot(68, 41, false));
    EXPECT_EQ(h.takeActions(), Strings{});

    // Not charging: renewed only after a minute, at the old cap.
    h.tickAfter(58, hot(68, 41, false));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(0.5, hot(68, 41, false));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(65)"});

    // A change of the power state renews at once.
    h.tickAfter(tickSeconds, hot(68, 41, false, false));
    // Only 2 s have passed, so the change to battery power alone causes this renewal. The cap
    // stays at 65 although the level is 68.
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(65)"});
    // Renewals are silent: the whole sequence reports one pause.
    EXPECT_EQ(h.takeEvents(), Strings{"heatPaused(41.0)"});
}

TEST(ChargeEngineHeatTest, CapFollowsTheLimitAndTheNativeFloor) {
    struct Case {
        ChargePolicy policy;
        ChargeBackendKind backend;
        bool helper;
        int percentage;
        std::string action;
    };
    ChargePolicy low = heatPolicy();
    low.upperLimit = 60;
    ChargePolicy tiny = heatPolicy();
    tiny.upperLimit = 10;
    // The cap is the lower of the level and the limit, raised to the backend's floor if it falls
    // below. With a limit of 10 at 70%, the lower value is 10 and the floor of 20 wins. The native
    // backend has a floor of 80 without the helper, so a limit of 60 becomes 80; with the helper
    // it stays 60. With the limit switched off, the level alone counts.
    const std::vector<Case> cases = {
        {heatPolicy(), ChargeBackendKind::firmwareLimit, true, 95, "pauseCharging(80)"},
        {heatPolicy(false), ChargeBackendKind::firmwareLimit, true, 95, "pauseCharging(95)"},
        {low, ChargeBackendKind::bclm, true, 70, "pauseCharging(60)"},
        {tiny, ChargeBackendKind::bclm, true, 70, "pauseCharging(20)"},
        {heatPolicy(), ChargeBackendKind::bclm, true, 12, "pauseCharging(20)"},
        {low, ChargeBackendKind::nativeMCL, false, 70, "pauseCharging(80)"},
        {low, ChargeBackendKind::nativeMCL, true, 70, "pauseCharging(60)"},
    };
    for (const Case& c : cases) {
        ChargeEngineHarness h(c.policy, c.backend);
        // Set before the first tick, because that tick already writes the hold.
        h.hardware->setHelperAvailable(c.helper);
        h.tick(hot(c.percentage, 45));
        EXPECT_EQ(h.takeActions(), Strings{c.action}) << c.action << " at " << c.percentage;
    }
}

TEST(ChargeEngineHeatTest, ResumeAppliesTheLimitInTheSameTickOnEveryBackend) {
    struct Case {
        ChargeBackendKind backend;
        std::string apply;
    };
    const std::vector<Case> cases = {
        {ChargeBackendKind::nativeMCL, "applyLimit(80)"},
        {ChargeBackendKind::firmwareLimit, "applyLimit(80)"},
        {ChargeBackendKind::bclm, "applyLimit(80)"},
        // Between the hysteresis bounds the hold of before the pause is kept, and
        // written again at once.
        {ChargeBackendKind::smcTahoe, "setChargingAllowed(false)"},
        {ChargeBackendKind::smcLegacy, "setChargingAllowed(false)"},
    };
    for (const Case& c : cases) {
        ChargeEngineHarness h(heatPolicy(), c.backend);
        h.tick(hot(80, 30));  // the limit is in force (held, on the inhibit backends)
        h.tickAfter(tickSeconds, hot(79, 30, false));
        h.takeActions();
        // The cap is 79 because the level is below the limit of 80.
        h.tickAfter(tickSeconds, hot(79, 42, false));
        EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(79)"}) << rawValue(c.backend);
        // 37 is under the resume point of 38, so this tick both ends the pause and restores the
        // limit policy.
        h.tickAfter(tickSeconds, hot(79, 37, false));
        EXPECT_EQ(h.takeActions(), Strings{c.apply}) << rawValue(c.backend);
        EXPECT_EQ(h.state().mode, EngineMode::normal());
    }
}

TEST(ChargeEngineHeatTest, MissingTemperatureOrSwitchingProtectionOffEndsThePause) {
    {
        ChargeEngineHarness h(heatPolicy());
        h.tick(hot(70, 45));
        // With no temperature the engine cannot tell that the battery is still hot, and it ends
        // the pause rather than hold it indefinitely.
        h.tickAfter(tickSeconds,
                    Reading{.percentage = 70, .pluggedIn = true, .charging = true, .celsius = std::nullopt});
        EXPECT_EQ(h.takeEvents(), (Strings{"heatPaused(45.0)", "heatResumed"}));
        EXPECT_FALSE(h.state().heatPaused);
    }
    {
        ChargeEngineHarness h(heatPolicy());
        h.tick(hot(70, 45));
        h.takeEvents();
        h.takeActions();
        ChargePolicy off = heatPolicy();
        off.heatProtectionEnabled = false;
        // The policy change ends the pause by itself, with no new reading, but it writes nothing
        // to the hardware.
        h.engine->setPolicy(off);
        h.settle();
        EXPECT_EQ(h.takeEvents(), Strings{"heatResumed"});
        EXPECT_EQ(h.state().mode, EngineMode::normal());
        EXPECT_FALSE(h.state().heatPaused);
        EXPECT_EQ(h.takeActions(), Strings{});  // the limit follows at the next tick
        // A tenth of a second is enough: the limit waits for a reading, not for a time to pass.
        // The battery is still at 45 degrees, but protection is now off.
        h.tickAfter(0.1, hot(70, 45));
        EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    }
}

TEST(ChargeEngineHeatTest, FailedHoldFailsEveryTimeAndIsRetried) {
    ChargeEngineHarness h(heatPolicy());
    // The first two holds fail and the third succeeds, one for each of the next three ticks.
    h.hardware->fail(ScriptedHardware::Operation::pauseCharging, "Helper not running", 2);
    h.tick(hot(70, 45));
    EXPECT_EQ(h.state().mode, EngineMode::failed("Helper not running"));
    EXPECT_EQ(h.states.front().lastError, "Helper not running");  // published by the failure itself
    EXPECT_FALSE(h.state().heatPaused);
    // Without a pause in force the limit policy runs in the same tick.
    EXPECT_EQ(h.takeActions(), (Strings{"pauseCharging(70)", "applyLimit(80)"}));
    h.tickAfter(tickSeconds, hot(70, 45));
    // The second failure is reported again although its text is the same, so a lasting fault shows
    // up at every attempt.
    EXPECT_EQ(h.takeEvents(), (Strings{"error(Helper not running)", "error(Helper not running)"}));
    h.tickAfter(tickSeconds, hot(70, 45));
    EXPECT_EQ(h.takeEvents(), Strings{"heatPaused(45.0)"});
    EXPECT_EQ(h.state().mode, EngineMode::heatPaused());

    // A failed renewal is retried by the same rules, its time having been recorded.
    h.takeActions();
    h.hardware->fail(ScriptedHardware::Operation::pauseCharging, "SMC write failed", 1);
    // 61 s without charging is past the one-minute rule, so a renewal is due and meets the
    // scripted failure. The earlier pause stays in force.
    h.tickAfter(61, hot(70, 45, false));
    EXPECT_EQ(h.state().mode, EngineMode::failed("SMC write failed"));
    EXPECT_TRUE(h.state().heatPaused);
    h.tickAfter(tickSeconds, hot(70, 45, false));
    // This one action is the failed renewal itself. The tick 2 s later adds none, because the
    // failed attempt counts as the latest hold.
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(70)"});
    // 2 + 59.5 = 61.5 s after the failed attempt, so the minute is over and the hold is written
    // again.
    h.tickAfter(59.5, hot(70, 45, false));
    EXPECT_EQ(h.takeActions(), Strings{"pauseCharging(70)"});
}

}  // namespace
}  // namespace halvex
