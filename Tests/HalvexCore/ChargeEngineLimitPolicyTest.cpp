/*
 * Feeds battery readings to the charge engine on a clock the tests move by hand, then compares the
 * hardware calls, events and published state that come out. The subject is the limit policy: when
 * a limit is written, repeated, throttled or forgotten, and how backends differ in what they are
 * told. Taking actions or events also empties the record, so a take whose result is dropped sets
 * the baseline for the next check. Work runs on the engine's queue, so a test that calls the
 * engine directly has to settle before it reads the outcome. One full charge is started as well,
 * to show what the end of a session resets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChargeEngineHarness.h"

namespace halvex {
namespace {

using namespace test;
using ::testing::Each;
using ::testing::Eq;

// The third argument goes to sailingEnabled, which the tests call drift. With it off the lower
// limit decides nothing in the inhibit test: at 80/70 charging comes back at 78, not at 70.
ChargePolicy policyWith(int upper, int lower = 75, bool drift = false) {
    ChargePolicy policy;
    policy.upperLimit = upper;
    policy.lowerLimit = lower;
    policy.sailingEnabled = drift;
    return policy;
}

// The event is armed while the charge is below the limit, fires at 80 and then stays quiet until
// the charge has dropped by two points. The gap keeps a battery that flickers between 79 and 80
// from raising it again and again.
TEST(ChargeEngineLimitPolicyTest, LimitReachedFiresOnceAndReArmsTwoBelow) {
    ChargeEngineHarness h;
    h.tick(charging(75));
    EXPECT_EQ(h.takeEvents(), Strings{});
    // 80 fires, 81 is still the same arrival, 79 is only one below and does not re-arm, 78 re-arms
    // without a sound, and so the second 80 fires again.
    const std::vector<std::pair<int, Strings>> steps = {
        {80, {"limitReached(80)"}}, {81, {}}, {79, {}}, {78, {}}, {80, {"limitReached(80)"}},
    };
    for (const auto& [percentage, events] : steps) {
        h.tickAfter(tickSeconds, onAdapter(percentage));
        EXPECT_EQ(h.takeEvents(), events) << "at " << percentage;
    }
}

// Without a limit the threshold becomes 100, and the reading must also be on power. The two silent
// readings break one condition each: 100 on battery, then 99 on the adapter.
TEST(ChargeEngineLimitPolicyTest, WithTheLimitOffOnlyAFullBatteryOnPowerCounts) {
    ChargePolicy policy;
    policy.limitEnabled = false;
    ChargeEngineHarness h(policy);
    h.tick(Reading{.percentage = 100, .pluggedIn = false});
    h.tickAfter(tickSeconds, onAdapter(99));
    EXPECT_EQ(h.takeEvents(), Strings{});
    h.tickAfter(tickSeconds, onAdapter(100));
    EXPECT_EQ(h.takeEvents(), Strings{"limitReached(100)"});
    // The limit off never touches the hardware it did not limit.
    EXPECT_EQ(h.takeActions(), Strings{});
}

// The repeat is due strictly more than 60 s after the last write. 29 ticks of 2 s make 58 s and
// one more makes exactly 60 s, both silent; the write comes at 60.5 s.
TEST(ChargeEngineLimitPolicyTest, AppliesOnceThenReassertsEverySixtySeconds) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.state().lastError, std::nullopt);
    for (int i = 0; i < 29; ++i) h.tickAfter(tickSeconds, charging(70));  // 58 s
    h.tickAfter(tickSeconds, charging(70));                               // exactly 60 s
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(0.5, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
}

// Ticks keep a minimum gap between write attempts, which lies above 1.0 s and at most at 1.6 s
// here. An explicit reassert ignores the gap.
TEST(ChargeEngineLimitPolicyTest, ThrottlesAttemptsButReassertBypassesIt) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});

    // Unplugging forgets the applied limit, but one second is too soon to act.
    h.tickAfter(1.0, Reading{.percentage = 70, .pluggedIn = false});
    EXPECT_EQ(h.takeActions(), Strings{});
    // 1.6 s after the first write. The reading equals the one before it, so this write comes from
    // the need left over by the unplugging, not from a new change.
    h.tickAfter(0.6, Reading{.percentage = 70, .pluggedIn = false});
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});

    // Far inside the gap that held back the tick at 1.0 s, so a write now can only come from the
    // bypass.
    h.clock->advance(0.2);
    h.engine->reassert();
    h.settle();
    // calls() also lists refreshes and read-backs, which takeActions leaves out. The refresh has
    // to come first so that the limit is decided on fresh facts about the hardware.
    EXPECT_EQ(h.hardware->calls().front(), "refresh(true)");
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
}

// Ten policies and ten reasserts wait together, yet a single write of 79 follows. Without this
// merging a dragged slider would send ten writes to the hardware one after another.
TEST(ChargeEngineLimitPolicyTest, OfManyReassertsWaitingOnlyTheLastRunsWithTheLastPolicy) {
    ChargeEngineHarness h;
    h.tick(charging(60));
    h.takeActions();
    // The block occupies the engine's queue, so nothing posted inside it can start before it
    // returns. That makes the pile-up certain instead of a matter of thread timing.
    h.queue->sync([&h] {
        // Queued behind this: a burst of limit changes, each followed by a reassert.
        for (int limit = 70; limit <= 79; ++limit) {
            ChargePolicy policy;
            policy.upperLimit = limit;
            h.engine->setPolicy(policy);
            h.engine->reassert();
        }
    });
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(79)"});
    EXPECT_EQ(h.state().policy.upperLimit, 79);
}

// With no battery reading there is nothing to decide a limit from, so the reassert refreshes,
// reads the limit back and publishes one state. The full call list is compared to show that no
// write slips in.
TEST(ChargeEngineLimitPolicyTest, ReassertBeforeAnySnapshotOnlyPublishes) {
    ChargeEngineHarness h;
    h.engine->reassert();
    h.settle();
    EXPECT_EQ(h.hardware->calls(), (Strings{"refresh(true)", "currentAppliedLimit()"}));
    EXPECT_EQ(h.states.size(), 1u);
    EXPECT_EQ(h.takeEvents(), Strings{});
}

// A change of the plug makes the engine forget what it applied, in both directions. The same
// action is therefore written again after unplugging and after plugging back in, while an
// unchanged reading in between writes nothing.
TEST(ChargeEngineLimitPolicyTest, PlugChangesReapplyOnEveryBackendGroup) {
    for (const auto backend : {ChargeBackendKind::bclm, ChargeBackendKind::smcTahoe}) {
        ChargeEngineHarness h(ChargePolicy::defaultPolicy(), backend);
        // One backend is given a percentage, the other only whether charging is allowed; 70 is
        // below the limit of 80, so the answer is true.
        const std::string action =
            backend == ChargeBackendKind::bclm ? "applyLimit(80)" : "setChargingAllowed(true)";
        h.tick(charging(70));
        EXPECT_EQ(h.takeActions(), Strings{action});
        h.tickAfter(tickSeconds, charging(70));
        EXPECT_EQ(h.takeActions(), Strings{});
        h.tickAfter(tickSeconds, Reading{.percentage = 70, .pluggedIn = false});
        EXPECT_EQ(h.takeActions(), Strings{action});
        h.tickAfter(tickSeconds, charging(70));
        EXPECT_EQ(h.takeActions(), Strings{action});
    }
}

// setPolicy stores and publishes the new limit but writes nothing itself; the write is left to the
// next tick. That tick comes 0.5 s later, inside the gap between attempts, and still writes
// because the limit changed.
TEST(ChargeEngineLimitPolicyTest, PolicyChangeAppliesAtTheNextTickWithoutWaitingForTheThrottle) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    h.takeActions();
    h.engine->setPolicy(policyWith(85));
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.state().policy.upperLimit, 85);
    h.tickAfter(0.5, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(85)"});

    // A change of anything but the limit keeps what is applied.
    h.engine->setPolicy(policyWith(85, 60, true));
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{});
}

// The value written stays within 20 to 100, whatever the policy holds. The last case is the
// smallest int, spelled as a subtraction because its positive counterpart does not fit an int
// literal.
TEST(ChargeEngineLimitPolicyTest, LimitIsClampedBeforeItIsApplied) {
    for (const auto& [upper, applied] : std::vector<std::pair<int, std::string>>{
             {10, "applyLimit(20)"}, {150, "applyLimit(100)"}, {-2147483647 - 1, "applyLimit(20)"}}) {
        // Both ends get the same extreme value, so clamping has to cope with a policy whose lower
        // limit is out of range too.
        ChargeEngineHarness h(policyWith(upper, upper));
        h.tick(charging(50));
        EXPECT_EQ(h.takeActions(), Strings{applied}) << upper;
    }
}

// Without the helper the requested 70 is raised to 80 and the note explains the difference. Once
// the helper is there, a reassert is enough to write the real 70 and drop the note; no new reading
// is needed.
TEST(ChargeEngineLimitPolicyTest, NativeBackendWithoutTheDaemonStartsAt80) {
    ChargeEngineHarness h(policyWith(70), ChargeBackendKind::nativeMCL);
    h.hardware->setHelperAvailable(false);
    h.tick(charging(60));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.state().note,
              "This Mac's native charge limit starts at 80%. Install the helper to go lower.");

    h.hardware->setHelperAvailable(true);
    h.engine->reassert();
    h.settle();
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(70)"});
    EXPECT_EQ(h.state().note, std::nullopt);
    EXPECT_TRUE(h.state().helperAvailable);
}

// Drift on this backend works by moving the written limit: the upper end until the battery reaches
// it, then the lower end until the battery has come down to it. sailingHolding is true during the
// way down.
TEST(ChargeEngineLimitPolicyTest, NativeDriftWithTheDaemonAlternatesBetweenBothEnds) {
    ChargeEngineHarness h(policyWith(80, 60, true), ChargeBackendKind::nativeMCL);
    h.tick(charging(75));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_FALSE(h.state().sailingHolding);

    // The reading has reached 80, so the limit in force becomes the lower end, 60.
    h.tickAfter(tickSeconds, charging(80));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(60)"});
    EXPECT_TRUE(h.state().sailingHolding);

    h.tickAfter(tickSeconds, onAdapter(70));
    EXPECT_EQ(h.takeActions(), Strings{});
    // 61 s without a write passes the 60 s bound. The repeat must use the end in force; writing 80
    // here would break off the way down at 65.
    h.tickAfter(61, onAdapter(65));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(60)"});  // re-asserted, still holding
    EXPECT_TRUE(h.state().sailingHolding);

    // Reaching the lower end exactly is enough to turn round.
    h.tickAfter(tickSeconds, onAdapter(60));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_FALSE(h.state().sailingHolding);
    EXPECT_EQ(h.state().note, std::nullopt);
}

// The lower end of 60 is out of reach without the helper, so 80 takes its place: 84 writes 85, 85
// writes 80, 82 lies between and writes nothing, 80 writes 85 again. The note is published
// throughout, not only at the turns.
TEST(ChargeEngineLimitPolicyTest, NativeDriftWithoutTheDaemonStopsAt80) {
    ChargeEngineHarness h(policyWith(85, 60, true), ChargeBackendKind::nativeMCL);
    h.hardware->setHelperAvailable(false);
    const std::vector<std::pair<int, Strings>> steps = {
        {84, {"applyLimit(85)"}},
        {85, {"applyLimit(80)"}},
        {82, {}},
        {80, {"applyLimit(85)"}},
    };
    for (const auto& [percentage, actions] : steps) {
        h.tickAfter(tickSeconds, charging(percentage));
        EXPECT_EQ(h.takeActions(), actions) << "at " << percentage;
        EXPECT_EQ(h.state().note, "Drift stops at 80% without the helper.");
    }
}

// With an upper limit of 80 and no helper, both ends of the native drift would be 80, so the plain
// limit is applied and a note says why. The two other backends ignore the drift setting without a
// note.
TEST(ChargeEngineLimitPolicyTest, DriftIsImpossibleOrIgnoredWhereItCannotWork) {
    {
        ChargeEngineHarness h(policyWith(80, 60, true), ChargeBackendKind::nativeMCL);
        h.hardware->setHelperAvailable(false);
        h.tick(charging(80));
        EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
        EXPECT_FALSE(h.state().sailingHolding);
        EXPECT_EQ(h.state().note, "Drift needs a limit above 80%, or the helper for lower values.");
    }
    for (const auto backend : {ChargeBackendKind::firmwareLimit, ChargeBackendKind::bclm}) {
        ChargeEngineHarness h(policyWith(80, 60, true), backend);
        h.tick(charging(80));
        h.tickAfter(tickSeconds, onAdapter(70));
        // One write covers both ticks: falling from 80 to 70 neither changes the limit nor starts
        // a hold.
        EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
        EXPECT_FALSE(h.state().sailingHolding);
        EXPECT_EQ(h.state().note, std::nullopt);
    }
}

// These backends are told to allow or stop charging, and the engine supplies the hysteresis.
// Charging stops at the upper limit and returns two points below it, or at the lower limit when
// drift is on.
TEST(ChargeEngineLimitPolicyTest, InhibitBackendsHoldWithHysteresis) {
    struct Step {
        int percentage;
        Strings actions;
    };
    // 79 allows and 80 stops. The second 79 is inside the two-point gap and changes nothing, 78
    // allows again, and the last 79 is now on the way up, so nothing is written.
    const std::vector<Step> withoutDrift = {
        {79, {"setChargingAllowed(true)"}},
        {80, {"setChargingAllowed(false)"}},
        {79, {}},
        {78, {"setChargingAllowed(true)"}},
        {79, {}},
    };
    // The same reading means different things by direction: 75 and 71 keep charging stopped on the
    // way down, whereas 79 keeps it allowed on the way up after the turn at 70.
    const std::vector<Step> withDrift = {
        {80, {"setChargingAllowed(false)"}}, {75, {}}, {71, {}},
        {70, {"setChargingAllowed(true)"}},  {79, {}}, {80, {"setChargingAllowed(false)"}},
    };
    for (const bool drift : {false, true}) {
        ChargeEngineHarness h(policyWith(80, 70, drift), ChargeBackendKind::smcLegacy);
        for (const Step& step : drift ? withDrift : withoutDrift) {
            h.tickAfter(tickSeconds, onAdapter(step.percentage));
            EXPECT_EQ(h.takeActions(), step.actions) << "drift " << drift << " at " << step.percentage;
            // The flag stays false even while charging is stopped; in these tests it is raised
            // only by the native backend's drift.
            EXPECT_FALSE(h.state().sailingHolding);
        }
        // The decision in force is re-asserted after a minute.
        h.tickAfter(61, onAdapter(80));
        // With drift the last step was already 80, so this is a pure repeat. Without drift the
        // last step was 79 with charging allowed, so 80 also turns the decision.
        EXPECT_EQ(h.takeActions(), Strings{"setChargingAllowed(false)"});
    }
}

// Whether charging is stopped is kept apart from what was last written. Each act makes the engine
// write again, but at 75, between 70 and the upper limit, the stop must survive; deciding afresh
// there would allow charging and cut the drift short.
TEST(ChargeEngineLimitPolicyTest, TheInhibitDecisionOutlivesWhatMakesTheLimitApplyAgain) {
    struct Case {
        std::string what;
        std::function<void(ChargeEngineHarness&)> act;
    };
    const std::vector<Case> cases = {
        {"unplugging", [](ChargeEngineHarness& h) { h.tickAfter(tickSeconds, unplugged(75)); }},
        {"reassert", [](ChargeEngineHarness& h) { h.engine->reassert(); }},
        {"wake", [](ChargeEngineHarness& h) { h.engine->handleDidWake(); }},
        {"limit change", [](ChargeEngineHarness& h) { h.engine->setPolicy(policyWith(85, 70, true)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargeEngineHarness h(policyWith(80, 70, true), ChargeBackendKind::smcLegacy);
        h.tickAfter(tickSeconds, onAdapter(80));
        h.tickAfter(tickSeconds, onAdapter(75));
        EXPECT_EQ(h.takeActions(), Strings{"setChargingAllowed(false)"});
        h.clock->advance(tickSeconds);
        c.act(h);
        h.tickAfter(tickSeconds, onAdapter(75));
        // Still drifting down: the same decision is written again at once.
        const Strings actions = h.takeActions();
        // Each passes on an empty list, so emptiness is ruled out first. The count is left open
        // because the acts differ: unplugging and plugging back are two changes, a new limit is
        // one.
        EXPECT_FALSE(actions.empty());
        EXPECT_THAT(actions, Each(Eq("setChargingAllowed(false)")));
    }

    // The end of a session starts the drift afresh from the reading.
    ChargeEngineHarness h(policyWith(80, 70, true), ChargeBackendKind::smcLegacy);
    h.tickAfter(tickSeconds, onAdapter(80));
    // Starting and at once stopping a full charge drops the stop decided at 80. At 75 a surviving
    // stop would answer false; the fresh decision allows charging.
    h.engine->startTopUp(5);
    h.engine->stopTopUp();
    h.settle();
    h.takeActions();
    h.tickAfter(tickSeconds, onAdapter(75));
    EXPECT_EQ(h.takeActions(), Strings{"setChargingAllowed(true)"});
}

// The limit is exceeded at 90, but with no mechanism to write to the engine just publishes the
// reason as a note.
TEST(ChargeEngineLimitPolicyTest, NoBackendAppliesNothingAndSaysSo) {
    ChargeEngineHarness h(ChargePolicy::defaultPolicy(), ChargeBackendKind::none);
    h.tick(charging(90));
    EXPECT_EQ(h.takeActions(), Strings{});
    EXPECT_EQ(h.state().note, "No supported charge-control mechanism was found on this Mac.");
    EXPECT_EQ(h.state().backend, ChargeBackendKind::none);
}

// An error event goes out when its text differs from the last reported one, or when a success came
// in between. lastError, by contrast, stays in the published state at each failing tick.
TEST(ChargeEngineLimitPolicyTest, RepeatedErrorTextIsReportedOnceUntilASuccess) {
    ChargeEngineHarness h;
    // Without a count the operation goes on failing; the later calls with a count of 1 fail once
    // and then succeed.
    h.hardware->fail(ScriptedHardware::Operation::applyLimit, "Helper request timed out");
    for (int i = 0; i < 5; ++i) {
        h.tickAfter(tickSeconds, charging(70));
        EXPECT_EQ(h.state().lastError, "Helper request timed out");
        EXPECT_EQ(h.state().mode, EngineMode::normal());
    }
    EXPECT_EQ(h.takeActions().size(), 5u);  // never applied, so every evaluation tries again
    EXPECT_EQ(h.takeEvents(), Strings{"error(Helper request timed out)"});

    // A new text is reported at once, though no success separates it from the old one.
    h.hardware->fail(ScriptedHardware::Operation::applyLimit, "Another failure", 1);
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeEvents(), Strings{"error(Another failure)"});

    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.state().lastError, std::nullopt);

    // The same text as two writes ago is news again, because the success just before it cleared
    // the memory.
    h.hardware->fail(ScriptedHardware::Operation::applyLimit, "Another failure", 1);
    h.engine->reassert();
    h.settle();
    EXPECT_EQ(h.takeEvents(), Strings{"error(Another failure)"});
}

// Here the limit was applied before, so a failed repeat is not tried at each tick but 30 s after
// the attempt, counted inclusively: silent at 29.9 s, written at 30 s. After a success the longer
// interval holds again, so the last tick, 30 s on, writes nothing.
TEST(ChargeEngineLimitPolicyTest, FailedReassertionIsRetriedAfterThirtySeconds) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    h.hardware->fail(ScriptedHardware::Operation::applyLimit, "SMC write failed");
    h.tickAfter(61, charging(70));
    // The first entry is the write at the start, the second the repeat that failed at 61 s.
    EXPECT_EQ(h.takeActions(), (Strings{"applyLimit(80)", "applyLimit(80)"}));
    for (int i = 0; i < 14; ++i) h.tickAfter(tickSeconds, charging(70));  // 28 s after the attempt
    h.tickAfter(1.9, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.tickAfter(0.1, charging(70));  // 30 s
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    h.hardware->succeed(ScriptedHardware::Operation::applyLimit);
    h.tickAfter(30, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
    EXPECT_EQ(h.state().lastError, std::nullopt);
    h.tickAfter(30, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{});
}

// Switching off leaves a clear pending that ticks repeat until it works. Three failures and one
// success make four calls over five ticks, and the repeated error text is reported once.
TEST(ChargeEngineLimitPolicyTest, SwitchingTheLimitOffRetriesTheClearUntilItSucceeds) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    h.takeActions();
    ChargePolicy off;
    off.limitEnabled = false;
    h.hardware->fail(ScriptedHardware::Operation::clearLimit, "Helper not running", 3);
    h.engine->setPolicy(off);
    for (int i = 0; i < 5; ++i) h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings(4, "clearLimit()"));
    EXPECT_EQ(h.takeEvents(), Strings{"error(Helper not running)"});
    EXPECT_EQ(h.state().lastError, std::nullopt);
    EXPECT_EQ(h.state().note, std::nullopt);

    // A change that keeps the limit off does not clear again; switching it on applies.
    ChargePolicy stillOff = off;
    stillOff.upperLimit = 90;
    h.engine->setPolicy(stillOff);
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{});
    h.engine->setPolicy(policyWith(90));
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(90)"});
}

// The policies only take effect at a tick, so the off state in between is never written to the
// hardware. It still makes the engine forget the applied limit, hence the fresh write of an
// unchanged 80.
TEST(ChargeEngineLimitPolicyTest, SwitchingTheLimitOffAndOnBeforeATickClearsNothing) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    h.takeActions();
    ChargePolicy off;
    off.limitEnabled = false;
    h.engine->setPolicy(off);
    h.engine->setPolicy(ChargePolicy::defaultPolicy());
    h.tickAfter(tickSeconds, charging(70));
    EXPECT_EQ(h.takeActions(), Strings{"applyLimit(80)"});
}

// The limit is read back from the hardware strictly more than 3 s after the last time; in between
// the state carries the old value. The hardware already says -1 at 1.5 s and at 3 s, but 80 is
// published until 3.5 s.
TEST(ChargeEngineLimitPolicyTest, PublishesControllerFactsAndReadsTheLimitBackEveryThreeSeconds) {
    ChargeEngineHarness h;
    const HelperStatus status("1.3.8", 42, false, false, false, std::nullopt, "smc", Date{5.0});
    h.hardware->setHelperStatus(status);
    h.hardware->setAppliedLimit(80);
    // Counts the read-backs since the last call. It clears the record as it goes, so each count
    // stands for one stretch of time.
    const auto readBacks = [&] {
        int count = 0;
        for (const auto& call : h.hardware->calls()) count += call == "currentAppliedLimit()";
        h.hardware->clearCalls();
        return count;
    };
    h.tick(charging(70));
    EXPECT_EQ(readBacks(), 1);
    EXPECT_EQ(h.state().appliedLimit, 80);
    EXPECT_EQ(h.state().helperStatus, status);
    EXPECT_EQ(h.state().backend, ChargeBackendKind::firmwareLimit);

    h.hardware->setAppliedLimit(-1);
    h.tickAfter(1.5, charging(70));
    h.tickAfter(1.5, charging(70));  // exactly 3 s
    EXPECT_EQ(readBacks(), 0);
    EXPECT_EQ(h.state().appliedLimit, 80);
    h.tickAfter(0.5, charging(70));
    EXPECT_EQ(readBacks(), 1);
    EXPECT_EQ(h.state().appliedLimit, -1);
    EXPECT_EQ(h.states.size(), 4u);  // published at every tick, changed or not
}

TEST(ChargeEngineLimitPolicyTest, CurrentStateAnswersOnTheEngineQueue) {
    ChargeEngineHarness h;
    h.tick(charging(70));
    bool onQueue = false;
    std::optional<int> upper;
    // The callback writes to locals by reference, so it has to run, through settle, before they
    // are read or go out of scope.
    h.engine->currentState([&](const EngineState& state) {
        onQueue = h.queue->isCurrent();
        upper = state.policy.upperLimit;
    });
    h.settle();
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(upper, 80);
}

// Within a tick the events come before the state that results from them. The first line is the
// opening tick at 79; 80 % at 41 degrees gives two events and the paused state; 30 degrees gives
// the resume and the normal state.
TEST(ChargeEngineLimitPolicyTest, CallbacksSeeStatesAndEventsInTheOrderProduced) {
    ChargePolicy policy;
    policy.heatProtectionEnabled = true;
    ChargeEngineHarness h(policy);
    h.tick(charging(79));
    h.engine->update(
        h.snapshot(Reading{.percentage = 80, .pluggedIn = true, .charging = true, .celsius = 41}));
    h.clock->advance(tickSeconds);
    h.engine->update(h.snapshot(Reading{.percentage = 80, .pluggedIn = true, .celsius = 30}));
    // Finishes the engine's work without running the main queue, so the two updates have produced
    // their results but not delivered them.
    h.queue->flush();
    EXPECT_EQ(h.deliveries.size(), 1u);  // nothing reaches the callbacks before the main queue runs
    h.mainQueue->drain();
    EXPECT_EQ(h.deliveries, (Strings{
                                "state Charge limit active",
                                "event heatPaused(41.0)",
                                "event limitReached(80)",
                                "state Paused for temperature",
                                "event heatResumed",
                                "state Charge limit active",
                            }));
}

TEST(ChargeEngineLimitPolicyTest, WorkPostedBeforeTheEngineGoesStillDelivers) {
    // On the heap like this the engine can be destroyed ahead of the main queue, which then still
    // has to deliver the state the last update produced.
    auto h = std::make_unique<ChargeEngineHarness>();
    h->engine->update(h->snapshot(charging(70)));
    h->engine.reset();  // waits for the tick; its state is still on the main queue
    EXPECT_EQ(h->mainQueue->drain(), 1u);
    EXPECT_EQ(h->states.size(), 1u);
}

}  // namespace
}  // namespace halvex
