/*
 * Drives the model's automatic behaviour (low battery warning, Low Power Mode, sleep, assertions,
 * process rules, quitting) against scripted hardware and a clock the tests move by hand. A test
 * typically changes settings, publishes a reading or a daemon status, runs a tick or calls one
 * evaluation directly, then reads what the fakes recorded. Switches are recorded as text such as
 * "sleep(true)", in the order they were requested, so comparing the list checks both order and
 * repetition. What the model remembers between ticks decides whether it acts, so the order of the
 * steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Support/App/AppModelFixture.h"
#include "Support/PollUntil.h"

namespace halvex::test {
namespace {

using Automations = AppModelFixture;

TEST_F(Automations, LowBatteryWarningFiresOncePerDischargeInsideItsBand) {
    model().start();
    // The count is a running total, so a step that adds nothing repeats the number before it.
    struct Step {
        int percentage;
        bool pluggedIn;
        std::size_t notificationsAfter;
    };
    // Level 15: at or below it warns once; re-armed above 18 or by plugging in.
    const std::vector<Step> steps = {{16, false, 0}, {15, false, 1}, {14, false, 1}, {13, false, 1},
                                     {18, false, 1}, {15, false, 1}, {19, false, 1}, {15, false, 2},
                                     {10, true, 2},  {12, false, 3}};
    // The two returns to 15 show the band: after 18 the warning stays spent and the total remains
    // 1, after 19 it is armed again and the total becomes 2. The plugged-in step at 10 warns of
    // nothing but re-arms, so 12 on battery gives the third.
    for (const auto& step : steps) {
        publishReading(reading(step.percentage, step.pluggedIn));
        model().evaluateLowBatteryAlert();
        EXPECT_EQ(notificationCenter->delivered().size(), step.notificationsAfter) << step.percentage;
    }
    EXPECT_EQ(notificationCenter->delivered()[0].title, "Battery low");
    // The body carries the percentage of the reading that fired the warning, here the second step.
    EXPECT_EQ(notificationCenter->delivered()[0].body, "The battery is at 15%. Connect the charger soon.");
}

TEST_F(Automations, NoWarningBeforeTheFirstReadingOrWhenSwitchedOff) {
    // Called before any reading is published: the missing reading must not pass for an empty
    // battery, nor use up the warning.
    model().evaluateLowBatteryAlert();
    EXPECT_FALSE(model().lowBatteryAlerted());
    changeSettings([](AppSettings& s) { s.notificationsEnabled = false; });
    model().start();
    publishReading(reading(5, false));
    model().evaluateLowBatteryAlert();
    EXPECT_TRUE(model().lowBatteryAlerted());  // recorded as fired, not shown
    EXPECT_TRUE(notificationCenter->delivered().empty());
}

TEST_F(Automations, LowPowerModeOnBatterySwitchesOnAndBackOffOnlyWhenTheAppDidIt) {
    // With onBattery the charge level plays no part: 70% is enough to switch once the charger is
    // gone.
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::onBattery; });
    model().start();
    tickOnce();  // learns that the daemon answers
    publishReading(reading(70, false));
    tickOnce();
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"lowPower(true)"});
    EXPECT_TRUE(model().lowPowerAppliedByApp());
    // Two ticks 2 s apart never both send.
    auto on = reading(70, true);
    // Readings are built by hand and do not follow the switch, so the mode just turned on has to
    // be entered here.
    on.lowPowerMode = true;
    publishReading(on);
    advance(2.0);
    EXPECT_EQ(hardware->switches().size(), 1u);
    // Now 32 s after the first switch, the pause between attempts is over and the mode is switched
    // back. The ownership flag falls with it, so a later use of the mode by the user is not taken
    // for the application's own.
    advance(30.0);
    EXPECT_EQ(hardware->switches(), (std::vector<std::string>{"lowPower(true)", "lowPower(false)"}));
    EXPECT_FALSE(model().lowPowerAppliedByApp());
}

// The mode is on, but lowPower(true) was never sent by the application, so there is nothing of its
// own to undo. The 40 s exceed the 32 s after which the previous test sees its switch back, so a
// delayed one would show here.
TEST_F(Automations, LowPowerModeTheUserTurnedOnIsLeftAloneOnTheAdapter) {
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::onBattery; });
    model().start();
    tickOnce();
    auto on = reading(70, true);
    on.lowPowerMode = true;
    publishReading(on);
    advance(40.0);
    EXPECT_TRUE(hardware->switches().empty());
}

TEST_F(Automations, BelowThresholdSwitchesOnAtTheLevelAndNeverOffOnBattery) {
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::belowThreshold; });
    model().start();
    tickOnce();
    // One point above the level: 31 leaves the mode alone, 30 switches it on. settle() precedes
    // each check so that work queued by the evaluation is finished before the list is read.
    publishReading(reading(31, false));
    model().evaluateLowPowerAutomation();
    settle();
    EXPECT_TRUE(hardware->switches().empty());
    publishReading(reading(30, false));
    model().evaluateLowPowerAutomation();
    settle();
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"lowPower(true)"});
    auto higher = reading(40, false);
    higher.lowPowerMode = true;
    publishReading(higher);
    // Moves past the pause between attempts, so the missing switch at 40% comes from the rule
    // itself: on battery a recovered level does not turn the mode off.
    clock->advance(60);
    model().evaluateLowPowerAutomation();
    settle();
    EXPECT_EQ(hardware->switches().size(), 1u);
}

TEST_F(Automations, NothingIsSwitchedBeforeTheFirstReading) {
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::onBattery; });
    model().start();
    tickOnce();
    tickOnce();
    EXPECT_TRUE(hardware->switches().empty());
    // No attempt may be recorded either, or the pause that follows an attempt would hold up the
    // first switch once a reading arrives.
    EXPECT_EQ(model().lastLowPowerAttempt(), Date::distantPast());
}

TEST_F(Automations, TheAutomationWaitsForTheDaemonAndFailsSilently) {
    changeSettings([](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::onBattery; });
    // Without the daemon the model does not even try. The attempt time stays in the distant past,
    // so the first tick that finds the daemon can switch without waiting.
    hardware->engineSide.setHelperAvailable(false);
    model().start();
    publishReading(reading(70, false));
    tickOnce();
    EXPECT_TRUE(hardware->switches().empty());
    EXPECT_EQ(model().lastLowPowerAttempt(), Date::distantPast());

    hardware->engineSide.setHelperAvailable(true);
    hardware->failSwitches("refused");
    tickOnce();
    // The fake records a switch even when it fails it, so this counts attempts and not successes.
    EXPECT_EQ(hardware->switches().size(), 1u);
    EXPECT_FALSE(model().lowPowerAppliedByApp());
    EXPECT_FALSE(model().errorMessage.get().has_value());
    // A failed attempt is stamped like a successful one, so a daemon that refuses is not asked
    // again on every tick. The user did not request the switch, hence no error message.
    EXPECT_EQ(model().lastLowPowerAttempt(), clock->now());
}

// Unlike the automation, a switch the user asks for reports its failure, with the reason after a
// fixed opening.
TEST_F(Automations, TheManualSwitchReportsFailuresAndHandsTheStateToTheUser) {
    model().start();
    settle();
    hardware->failSwitches("refused");
    model().setLowPowerMode(true);
    settle();
    EXPECT_EQ(model().errorMessage.get(),
              std::optional<std::string>("Could not change Low Power Mode: refused"));

    // Clears the scripted failure, so that the next message can only come from the absent helper.
    hardware->failSwitches(std::nullopt);
    hardware->engineSide.setHelperAvailable(false);
    model().setLowPowerMode(true);
    settle();
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>("Could not change Low Power Mode: " +
                                                                     std::string(AppModel::needsHelperText)));

    hardware->engineSide.setHelperAvailable(true);
    const auto ticks = model().ticks();
    model().setLowPowerMode(false);
    settle();
    // A successful manual switch runs one extra tick, without waiting for the timer. It leaves the
    // attempt time untouched, since that belongs to the automation.
    EXPECT_EQ(model().ticks(), ticks + 1);
    EXPECT_EQ(model().lastLowPowerAttempt(), Date::distantPast());
}

TEST_F(Automations, AssertionsFollowTheSettingsAndCharging) {
    changeSettings([](AppSettings& s) {
        s.preventSleepWhileCharging = true;
        s.keepDisplayAwake = true;
    });
    model().start();
    publishReading(reading(50, true, true));
    model().updateAssertions();
    EXPECT_TRUE(assertions->preventSleep);
    EXPECT_EQ(assertions->preventSleepReason, "Halvex: keeping the Mac awake while charging");
    EXPECT_TRUE(assertions->displayAwake);
    EXPECT_EQ(assertions->displayAwakeReason, "Halvex: display awake");
    // Still plugged in, but no longer charging: that alone must release the sleep assertion, while
    // the setting stays on.
    publishReading(reading(50, true, false));
    model().updateAssertions();
    EXPECT_FALSE(assertions->preventSleep);
    changeSettings([](AppSettings& s) { s.keepDisplayAwake = false; });
    model().updateAssertions();
    EXPECT_FALSE(assertions->displayAwake);
    // With the display assertion off, the reason falls back to the bare name.
    EXPECT_EQ(assertions->displayAwakeReason, "Halvex");
}

TEST_F(Automations, SleepIsDisabledOnceTheDaemonAnswersAndRestoredWhenSwitchedOff) {
    hardware->engineSide.setHelperAvailable(false);
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    // The setting is on but cannot be carried out yet. That is no error: the model keeps it
    // pending and says nothing.
    tickOnce();
    EXPECT_TRUE(hardware->switches().empty());
    EXPECT_FALSE(model().errorMessage.get().has_value());

    hardware->engineSide.setHelperAvailable(true);
    tickOnce();  // learns the daemon answers, then switches
    // A further tick must not send the switch again, so the list still holds one entry.
    tickOnce();
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"sleep(true)"});
    EXPECT_TRUE(model().sleepSettingApplied());

    changeSettings([](AppSettings& s) { s.disableSleepCompletely = false; });
    tickOnce();
    EXPECT_EQ(hardware->switches(), (std::vector<std::string>{"sleep(true)", "sleep(false)"}));
    EXPECT_FALSE(model().sleepSettingApplied());
}

TEST_F(Automations, AFailedSleepSwitchShowsItsTextAndIsRetried) {
    hardware->failSwitches("The helper timed out.");
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    // The failure text is shown as it came, without the opening that the manual Low Power Mode
    // switch puts before it.
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>("The helper timed out."));
    // The setting does not count as applied after a failure, which is what makes the next tick try
    // again.
    EXPECT_FALSE(model().sleepSettingApplied());
    hardware->failSwitches(std::nullopt);
    tickOnce();
    EXPECT_TRUE(model().sleepSettingApplied());
}

TEST_F(Automations, RestoringSleepWithoutTheDaemonAsksForTheHelper) {
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    tickOnce();
    ASSERT_TRUE(model().sleepSettingApplied());
    hardware->engineSide.setHelperAvailable(false);
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = false; });
    model().updateAssertions();
    settle();
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>(AppModel::needsHelperText));
    // Sleep is still off on the laptop, so the flag must stay true. Clearing it would make the
    // model forget that it still has to restore sleep.
    EXPECT_TRUE(model().sleepSettingApplied());
}

/// The daemon's status: whether it holds sleep off, and when it started.
HelperStatus daemonHolding(bool sleepOff, double startedAt) {
    // Only the two parameters differ between statuses, so the same start time means the same
    // daemon and another start time means a restarted one.
    return HelperStatus("2.0", 10, false, sleepOff, false, std::nullopt, "smc", Date{startedAt}, std::nullopt,
                        2);
}

TEST_F(Automations, SleepLetGoByTheDaemonIsSwitchedOffAgainOncePerChange) {
    hardware->engineSide.setHelperStatus(daemonHolding(true, 100));
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    tickOnce();
    ASSERT_EQ(hardware->switches(), std::vector<std::string>{"sleep(true)"});

    struct Step {
        std::string what;
        HelperStatus status;
        std::size_t switchesAfter;
    };
    // Each change from held to let go is followed by one switch, whatever follows.
    const std::vector<Step> steps = {
        {"still held", daemonHolding(true, 100), 1},
        {"its watchdog re-enabled sleep", daemonHolding(false, 100), 2},
        {"still let go: no second try", daemonHolding(false, 100), 2},
        {"held again", daemonHolding(true, 100), 2},
        {"let go again", daemonHolding(false, 100), 3},
        {"a restarted daemon", daemonHolding(false, 200), 4},
    };
    // Two ticks for each step: the first may react to the status, and the second shows that an
    // unchanged status brings no further switch. The last step keeps sleep let go but moves the
    // start from 100 to 200, which counts as a new change and raises the total from 3 to 4.
    for (const auto& step : steps) {
        hardware->engineSide.setHelperStatus(step.status);
        tickOnce();
        tickOnce();
        EXPECT_EQ(hardware->switches().size(), step.switchesAfter) << step.what;
    }
    EXPECT_EQ(hardware->switches().back(), "sleep(true)");
    EXPECT_FALSE(model().errorMessage.get().has_value());
}

TEST_F(Automations, AFailedReapplyIsTriedAgainOnlyWhenTheSettingChangesOrTheDaemonRestarts) {
    hardware->engineSide.setHelperStatus(daemonHolding(true, 100));
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    tickOnce();
    ASSERT_TRUE(model().sleepSettingApplied());

    hardware->failSwitches("The helper timed out.");
    hardware->engineSide.setHelperStatus(daemonHolding(false, 100));
    tickOnce();
    // The second entry is the failed attempt to take sleep back. It uses up the one try for this
    // change.
    ASSERT_EQ(hardware->switches().size(), 2u);
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>("The helper timed out."));
    // Dismissed, and not shown again by the ticks that follow.
    model().errorMessage.set(std::nullopt);
    for (int i = 0; i < 5; ++i) tickOnce();
    EXPECT_EQ(hardware->switches().size(), 2u);
    EXPECT_FALSE(model().errorMessage.get().has_value());

    // Switched off and on again: tried at once, and it works.
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = false; });
    // Sleep had already been let go, so switching the setting off sends nothing. Only switching it
    // on again adds an entry, taking the total from 2 to 3.
    tickOnce();
    hardware->failSwitches(std::nullopt);
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    EXPECT_EQ(hardware->switches().size(), 3u);
    EXPECT_TRUE(model().sleepSettingApplied());

    // Let go and failed again; then another daemon runs: one more try.
    hardware->engineSide.setHelperStatus(daemonHolding(true, 100));
    // This tick lets the model see sleep held again. Without it the next status would be no change
    // from held to let go, and no try would follow.
    tickOnce();
    hardware->failSwitches("The helper timed out.");
    hardware->engineSide.setHelperStatus(daemonHolding(false, 100));
    for (int i = 0; i < 3; ++i) tickOnce();
    EXPECT_EQ(hardware->switches().size(), 4u);
    hardware->engineSide.setHelperStatus(daemonHolding(false, 200));
    for (int i = 0; i < 3; ++i) tickOnce();
    EXPECT_EQ(hardware->switches().size(), 5u);
}

TEST_F(Automations, AHungSleepSwitchDoesNotBlockTheMainThreadOrRepeat) {
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    hardware->refreshGate.close();
    model().updateAssertions();  // returns at once; the switch waits on the work queue
    model().updateAssertions();
    // Drained while the gate is still closed: if the main thread waited for the hardware, the test
    // would never get as far as opening it.
    mainQueue->drain();
    hardware->refreshGate.open();
    settle();
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{"sleep(true)"});
}

TEST_F(Automations, RulesAreOnlyEnforcedWhenThereIsSomethingToApplyOrRemove) {
    model().enforceProcessRules();
    EXPECT_TRUE(throttler->enforced.empty());
    ActiveLimit fromRule;
    // No rule is configured, but a limit that came from one is still in force. Enforcement has to
    // run so that it can be removed.
    fromRule.fromRule = true;
    throttler->current = {fromRule};
    publishReading(reading(50, false));
    model().enforceProcessRules();
    ASSERT_EQ(throttler->enforced.size(), 1u);
    EXPECT_TRUE(throttler->enforced[0].onBattery);
}

TEST_F(Automations, ShutdownReleasesEverythingInOrder) {
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    model().start();
    tickOnce();
    tickOnce();
    ASSERT_TRUE(model().sleepSettingApplied());
    // A cut in force, as a session or another program leaves it; and a daemon the probes
    // have given up on, which still gets the hand-back to carry out once it answers.
    hardware->engineSide.setAdapterCut(true);
    hardware->engineSide.setHelperAvailable(false);
    model().shutdown();
    EXPECT_FALSE(model().isRunning());
    // The wait for the daemon's replies is bounded, so a silent daemon cannot hold the quit open
    // for good.
    EXPECT_EQ(hardware->finishedWithin(), AppModel::quitReplyWait);
    EXPECT_EQ(history->saves, 1);
    ASSERT_EQ(throttler->committed.size(), 1u);
    EXPECT_TRUE(throttler->committed[0].empty());
    EXPECT_EQ(assertions->releases, 1);
    EXPECT_EQ(hardware->engineSide.actions().back(), "setAdapterCut(false)");
    EXPECT_EQ(hardware->switches().back(), "sleep(false)");
    // No timer runs any more.
    const auto ticks = model().ticks();
    // Long enough for two ticks at 2 s apart, had the timer survived.
    advance(4.0);
    EXPECT_EQ(model().ticks(), ticks);
}

// A daemon that does not answer held the quit for the probe in flight and for the release of
// a cut never made (a write's time-out each). With nothing held, the quit asks the daemon for
// nothing, and the probe in flight ends at once.
TEST_F(Automations, ShutdownWithNothingHeldAsksTheDaemonNothingAndEndsTheProbeInFlight) {
    model().start();
    settle();
    // Drops what starting up recorded, so that the lists checked at the end hold only what the
    // quit asked for.
    hardware->engineSide.clearCalls();
    hardware->refreshGate.close();
    model().tick();
    if (!pollUntil(30, [this] { return hardware->refreshGate.waiting() > 0; })) {
        // Opened before failing, so that the work held at the gate can finish while the fixture is
        // torn down.
        hardware->refreshGate.open();
        FAIL() << "the tick's probe never reached the daemon";
    }
    // Runs on its own thread so that a quit that hangs fails the test after 30 s. The gate must be
    // opened before the assertion below, because the future's destructor waits for the thread.
    auto quit = std::async(std::launch::async, [this] { model().shutdown(); });
    const bool returned = quit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    hardware->refreshGate.open();
    ASSERT_TRUE(returned) << "the quit waited for the probe in flight";
    quit.get();
    EXPECT_TRUE(hardware->interrupted());
    settle();
    EXPECT_EQ(hardware->engineSide.actions(), std::vector<std::string>{});
    EXPECT_EQ(hardware->switches(), std::vector<std::string>{});
}

TEST_F(Automations, ShutdownRestoresSleepThatASwitchStillQueuedDisabled) {
    hardware->engineSide.setHelperAvailable(false);
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    hardware->engineSide.setHelperAvailable(true);
    // Set directly, because a tick would send the switch itself and leave none queued for the quit
    // to meet.
    model().helperAvailable.set(true);
    // The switch waits for a daemon that does not answer until the end stops the wait.
    hardware->refreshGate.close();
    model().updateAssertions();
    // The gate is never opened here, so the shutdown itself has to end the wait. The queued
    // sleep(true) still goes out, and sleep(false) must come after it or the laptop would be left
    // unable to sleep.
    model().shutdown();
    EXPECT_EQ(hardware->switches(), (std::vector<std::string>{"sleep(true)", "sleep(false)"}));
}

/// A quit whose hand-back fails: what the application holds, how the daemon fails it, and
/// the lines the log holds about it afterwards.
struct FailedHandBack {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    std::string name;
    /// A full charge, which cuts nothing, instead of a cut in force.
    bool fullCharge;
    // Used for both the release of the cut and the sleep switch.
    HelperError failure;
    std::vector<std::string> logged;
};

class QuitLog : public AppModelFixture, public ::testing::WithParamInterface<FailedHandBack> {};

// Each failed step is logged once, by the model, and says what is true: with no daemon
// running, nothing releases the cut or restores sleep until one starts again; a cut that was
// not on was not left on.
TEST_P(QuitLog, AFailedHandBackIsLoggedOnceWithWhatTheLaptopIsLeftWith) {
    const FailedHandBack& c = GetParam();
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    model().start();
    publishReading(reading(60, true, true));
    tickOnce();
    tickOnce();
    ASSERT_TRUE(model().sleepSettingApplied());
    if (c.fullCharge) {
        // Puts the engine into a full charge. The second reading and the tick let it take up the
        // mode, which the assertion confirms before the quit relies on it.
        model().engine().startTopUp(60);
        publishReading(reading(60, true, true));
        tickOnce();
        ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::topUp);
    } else {
        hardware->engineSide.setAdapterCut(true);
    }
    // Failures are scripted only now, since the ticks above need a working daemon to apply the
    // sleep setting.
    hardware->engineSide.failWith(ScriptedHardware::Operation::setAdapterCut,
                                  std::make_exception_ptr(c.failure));
    hardware->failSwitches(c.failure);
    model().shutdown();
    // Holds for the full charge too: the release is tried there as well, and only its failure goes
    // unlogged.
    EXPECT_EQ(hardware->engineSide.actions().back(), "setAdapterCut(false)") << "the release was tried";
    std::vector<std::string> logged;
    for (const std::string& line : systemLog)
        if (line.starts_with("At the end")) logged.push_back(line);
    EXPECT_EQ(logged, c.logged);
}

// The delays in the texts depend on the failure. A daemon that is not running counts from its next
// start, while one that merely does not answer counts from the last request: about 90 s for the
// cut and 300 s for sleep.
INSTANTIATE_TEST_SUITE_P(
    Failures, QuitLog,
    ::testing::Values(
        FailedHandBack{"NoDaemonRuns",
                       false,
                       HelperError::notRunning(),
                       {"At the end, the adapter cut could not be released (Helper is installed but not "
                        "running): charging stays cut until the daemon starts again and clears it",
                        "At the end, sleep could not be turned back on (Helper is installed but not "
                        "running): it stays off until the daemon restores it, about 300 s after it "
                        "starts again"}},
        FailedHandBack{"TheDaemonDoesNotAnswer",
                       false,
                       HelperError::timeout(),
                       {"At the end, the adapter cut could not be released (Helper did not respond in time): "
                        "charging stays cut until the daemon releases it, about 90 s after the last request",
                        "At the end, sleep could not be turned back on (Helper did not respond in time): it "
                        "stays off until the daemon restores it, about 300 s after the last request"}},
        FailedHandBack{"AFullChargeCutNothing",
                       true,
                       HelperError::notInstalled(),
                       {"At the end, sleep could not be turned back on (Helper is not installed): it stays "
                        "off until the daemon restores it, about 300 s after it starts again"}}),
    [](const ::testing::TestParamInfo<FailedHandBack>& info) { return info.param.name; });

}  // namespace
}  // namespace halvex::test
