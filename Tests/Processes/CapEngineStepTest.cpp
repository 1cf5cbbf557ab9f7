/*
 * Drives the capping engine one pass at a time on a simulated clock, so that credit, pauses,
 * signals and reports can be checked against exact figures. A test puts processes into the
 * scripted table, hands the engine its groups, calls `begin`, then either runs single passes or
 * lets `simulate` burn CPU according to `demand`. Results are read back from the group's state,
 * the recorded signals, the band, the slots and the collected reports. The first tests check the
 * conversion of limits and the window statistics alone, and the last one runs a fresh engine per
 * case to see when time counts as held.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "CapEngineFixture.h"

namespace halvex {
namespace {

using test::CapEngineFixture;
using test::group;
using Mode = LimitConfig::Mode;

// Engine times are in nanoseconds, so 250 * millis is a quarter of a second.
constexpr std::uint64_t millis = 1'000'000;

TEST(LimitConfigTest, BucketsAndBudgets) {
    struct Case {
        LimitConfig config;
        double budget;
        double bucket;
    };
    const Case cases[] = {
        {{Mode::cpu(0.05)}, 0.05, 0.3},
        {{Mode::cpu(1.0)}, 1.0, 1.0},
        {{Mode::cpu(4.0)}, 4.0, 2.0},
        {{Mode::power(0.05)}, 0.05, 1.0},
        {{Mode::power(10.0)}, 10.0, 6.0},
        {{Mode::priority()}, 0, 0},
        {{Mode::pause()}, 0, 0},
        {{Mode::cpu(0)}, LimitConfig::minimumCores, 0.3},
        {{Mode::cpu(std::nan(""))}, 0.05, 0.3},
        {{Mode::power(0.01)}, LimitConfig::minimumWatts, 1.0},
        {{Mode::power(-3)}, 0.05, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.config.budget(), c.budget) << c.config.mode.budget;
        EXPECT_DOUBLE_EQ(c.config.bucketSize(), c.bucket) << c.config.mode.budget;
    }
}

// Caps are percentages of one core and power is in milliwatts, so 150 becomes 1.5 cores and 1500
// becomes 1.5 W. A cap of 3 would be 0.03 cores and is raised to 0.05. A pause is lifted in front
// even if its spec says false.
TEST(LimitConfigTest, FromLimits) {
    struct Case {
        ThrottleSpec spec;
        LimitConfig config;
    };
    const Case cases[] = {
        {{ThrottleKind::cap, 3}, {Mode::cpu(0.05)}},
        {{ThrottleKind::cap, 5000}, {Mode::cpu(8.0)}},  // on 8 cores
        {{ThrottleKind::cap, 150, 1000, true}, {Mode::cpu(1.5), true}},
        {{ThrottleKind::power, 50, 10}, {Mode::power(0.05)}},
        {{ThrottleKind::power, 50, 1500}, {Mode::power(1.5)}},
        {{ThrottleKind::efficiency, 50, 1000, true}, {Mode::priority(), true}},
        {{ThrottleKind::pause, 50, 1000, false}, {Mode::pause(), true}},
    };
    // 800 percent is the ceiling for caps: 5000 would be 50 cores and comes out as 8.
    for (const Case& c : cases) EXPECT_EQ(LimitConfig::forSpec(c.spec, 800), c.config) << c.spec.title();
}

// The window holds 1.5 of held time, which must be reported as 1.0. Taking the statistics also
// empties the window, otherwise the next report would count the same time and CPU again.
TEST(CapEngineStateTest, HeldShareNeverAboveOne) {
    CapEngineState state({Mode::cpu(1.0)}, 0, 1.0);
    state.windowHeld = 1.5;
    state.windowCPU = 0.5;
    const CapEngineStats stats = state.takeStats(1.0);
    EXPECT_DOUBLE_EQ(stats.held, 1.0);
    EXPECT_DOUBLE_EQ(stats.cores, 0.5);
    EXPECT_EQ(state.windowHeld, 0);
    EXPECT_EQ(state.windowCPU, 0);
}

class CapEngineStepTest : public CapEngineFixture {
protected:
    // Only the first pid is named as the group's root. The others become its children, so they are
    // in the group only if the engine finds them through their parent: with {100, 101}, 100 has
    // parent 1 and 101 has parent 100.
    void start(LimitConfig config, std::vector<Pid> members = {100}) {
        for (const Pid pid : members) put({.pid = pid, .ppid = pid == members.front() ? 1 : members.front()});
        core.set({group("g", {members.front()}, config)});
        core.begin();
    }
    // Both times are unsigned, so this holds only while the step still lies ahead. A group that is
    // due at once has `due` 0, and the difference would wrap.
    std::uint64_t dueIn() { return state("g").due - now(); }
};

// A full bucket of 1.0 minus 10 CPU seconds would leave a debt of about 9, which at one core would
// stop the group for 9 seconds. The first overrun is therefore cut to 0.03 of debt, and the one
// right after the pause to 0.25.
TEST_F(CapEngineStepTest, OverrunDebtIsForgivenBeyond30msOfBudgetThenBeyond250ms) {
    start({Mode::cpu(1.0)});
    core.pass();
    EXPECT_DOUBLE_EQ(state("g").credit, 1.0);
    EXPECT_EQ(dueIn(), 250 * millis);  // no demand yet

    advance(0.25);
    // 10 CPU seconds within 0.25 s is a demand of 40 cores, the figure behind the 1/40 in the
    // expected pause: 32 ms * (1 - 1/40) = 31.2 ms, slightly longer than the 30 ms that pay back
    // the debt.
    burn(100, 10.0);
    core.pass();
    EXPECT_NEAR(state("g").credit, -0.03, 1e-9);
    EXPECT_TRUE(state("g").hot);
    EXPECT_TRUE(state("g").stopped);
    EXPECT_EQ(signalsTo(100), (std::vector<int>{SIGSTOP}));
    // The pause pays the debt back, but lasts at least the demand's share of 32 ms.
    EXPECT_NEAR(double(dueIn()), (1.0 - 1.0 / 40.0) * 32e6, 1000);

    advanceTo(state("g").due);
    core.pass();
    EXPECT_FALSE(state("g").stopped);
    EXPECT_EQ(signalsTo(100), (std::vector<int>{SIGSTOP, SIGCONT}));
    // The 31.2 ms pause leaves about 1.2 ms of credit, which 40 cores would use up in a fraction
    // of a millisecond, so the lower bound decides.
    EXPECT_EQ(dueIn(), 2 * millis);  // the shortest run slice

    advance(0.002);
    burn(100, 10.0);
    core.pass();
    EXPECT_NEAR(state("g").credit, -0.25, 1e-9);
    // Now the debt decides: 0.25 CPU seconds at a budget of one core take 250 ms to pay back, far
    // more than the 32 ms rule asks for.
    EXPECT_NEAR(double(dueIn()), 250e6, 1000);
}

// With a demand of 4 cores and a budget of 1, the group has to rest for 3/4 of 32 ms, that is 24
// ms. Longer pauses would hold the budget too, so the shortest one must also stay within 25 ms.
TEST_F(CapEngineStepTest, GreedyGroupRestsAtLeastItsDemandShareOf32ms) {
    start({Mode::cpu(1.0)});
    demand[100] = 4.0;
    // Lets the initial bucket run out, so that the measured five seconds show the steady rhythm.
    simulate(2.0);
    std::vector<std::uint64_t> pauses;
    const std::uint64_t begin = now();
    const std::uint64_t burnedBefore = table.counters(100)->cpuTime;
    while (now() < begin + 5'000 * millis) {
        const bool wasStopped = state("g").stopped;
        // Read before the pass, because `passAndWait` moves the clock on. Only the change from
        // running to stopped is counted, so a pause that spans several passes is recorded once.
        const std::uint64_t at = now();
        passAndWait();
        if (!wasStopped && state("g").stopped) pauses.push_back(state("g").due - at);
    }
    ASSERT_FALSE(pauses.empty());
    for (const std::uint64_t pause : pauses) EXPECT_GE(pause, 24 * millis - 1000);
    EXPECT_LE(*std::min_element(pauses.begin(), pauses.end()), 25 * millis);
    const double burned = double(table.counters(100)->cpuTime - burnedBefore) / 1e9;
    EXPECT_NEAR(burned / 5.0, 1.0, 0.02);
}

// Each case gets a pid of its own and replaces `demand`, so no CPU time or credit from the
// previous case enters the measurement.
TEST_F(CapEngineStepTest, HoldsEachBudgetOnAGreedyProcess) {
    struct Case {
        LimitConfig config;
        double share;  // of one core
    };
    const Case cases[] = {
        {{Mode::cpu(0.10)}, 0.10},
        {{Mode::cpu(0.25)}, 0.25},
        {{Mode::cpu(0.50)}, 0.50},
        {{Mode::power(1.0)}, 1.0 / wattsPerCore},
    };
    Pid pid = 100;
    for (const Case& c : cases) {
        ++pid;
        put({.pid = pid});
        demand = {{pid, 1.0}};
        core.set({group("g", {pid}, c.config)});
        core.begin();
        simulate(2.0);  // the full bucket is spent first
        const std::uint64_t before = table.counters(pid)->cpuTime;
        simulate(10.0);
        // Nanoseconds of CPU over 10 s of clock time: 2.5e9 / 1e10 gives the 0.25 of the second
        // case.
        const double share = double(table.counters(pid)->cpuTime - before) / 1e10;
        EXPECT_NEAR(share, c.share, 0.005) << c.config.mode.budget;
    }
}

// The cadence depends on how near the group is to its budget: half of it used means a step every
// 100 ms, a tenth every 250 ms. Groups with nothing to meter, including a capped one that is
// lifted in front, are stepped every 500 ms.
TEST_F(CapEngineStepTest, StepsAsOftenAsItsStateNeeds) {
    struct Case {
        LimitConfig config;
        double demand;
        std::uint64_t cadence;
    };
    const Case cases[] = {
        {{Mode::cpu(1.0)}, 0.1, 250 * millis},  // far below budget
        {{Mode::cpu(1.0)}, 0.5, 100 * millis},  // below budget but busy
        {{Mode::priority()}, 1.0, 500 * millis},     {{Mode::pause()}, 1.0, 500 * millis},
        {{Mode::cpu(0.1), true}, 1.0, 500 * millis},  // lifted in front
    };
    Pid pid = 100;
    for (const Case& c : cases) {
        ++pid;
        put({.pid = pid});
        demand = {{pid, c.demand}};
        // Every case's process is in front, but only the configuration with the flag set reacts to
        // it.
        core.setFrontmost(pid);
        core.set({group("g", {pid}, c.config)});
        core.begin();
        simulate(2.0);
        passAndWait();
        // `lastTime` moves when the group is measured, so the difference between two values is the
        // cadence even if other passes run in between.
        const std::uint64_t previous = state("g").lastTime;
        ASSERT_TRUE(passUntil([&] { return state("g").lastTime != previous; }, 10))
            << "the group was not measured again within 10 s";
        EXPECT_EQ(state("g").lastTime - previous, c.cadence) << c.config.mode.budget << " " << c.demand;
    }
}

// The interval is read from `nextRefresh`: once it changes, the old value is the refresh that was
// just served and the new one is the refresh after it.
TEST_F(CapEngineStepTest, MembershipEveryTwoSecondsOrEverySecondWhileHotAndReportsEverySecond) {
    start({Mode::cpu(1.0)});
    demand[100] = 0.1;
    simulate(0.1);
    std::uint64_t refresh = core.nextRefresh();
    ASSERT_TRUE(passUntil([&] { return core.nextRefresh() != refresh; }, 10))
        << "no membership pass within 10 s";
    EXPECT_EQ(core.nextRefresh() - refresh, 2'000 * millis);

    demand[100] = 2.0;
    // Two cores against a budget of one drain the bucket of 1.0 in about a second, so after three
    // seconds the group is surely hot.
    simulate(3.0);
    ASSERT_TRUE(state("g").hot);
    refresh = core.nextRefresh();
    ASSERT_TRUE(passUntil([&] { return core.nextRefresh() != refresh; }, 10))
        << "no membership pass within 10 s while hot";
    EXPECT_EQ(core.nextRefresh() - refresh, 1'000 * millis);

    const std::size_t before = reports.size();
    simulate(5.0);
    ASSERT_EQ(reports.size() - before, 5u);
    for (std::size_t i = before; i < reports.size(); ++i) {
        const CapEngineStats& stats = reports[i].at("g");
        EXPECT_NEAR(stats.cores, 1.0, 0.1);
        EXPECT_NEAR(stats.watts, stats.cores * wattsPerCore, 1e-6);
        // Using one core out of a wanted two means being stopped about half of the time; 0.3
        // leaves room for uneven windows.
        EXPECT_GT(stats.held, 0.3);
        EXPECT_LE(stats.held, 1.0);
        EXPECT_EQ(stats.pids, (std::vector<Pid>{100}));
    }
}

// The order goes level by level and by pid within a level. 13 is added before 11 and still comes
// after it, and the grandchild 12 comes last. Continuing uses the exact reverse, and `set` does it
// itself, without another pass.
TEST_F(CapEngineStepTest, StopsParentsFirstAndContinuesChildrenFirst) {
    put({.pid = 10});
    put({.pid = 13, .ppid = 10});
    put({.pid = 11, .ppid = 10});
    put({.pid = 12, .ppid = 11});
    core.set({group("g", {10}, {Mode::pause()})});
    core.begin();
    core.pass();
    EXPECT_EQ(state("g").order, (std::vector<Pid>{10, 11, 13, 12}));
    EXPECT_EQ(receivers(SIGSTOP), (std::vector<Pid>{10, 11, 13, 12}));
    core.set({});
    EXPECT_EQ(receivers(SIGCONT), (std::vector<Pid>{12, 13, 11, 10}));
    EXPECT_TRUE(core.idle());
    EXPECT_TRUE(slots.used().empty());
}

// Setting an equal list must not refill the bucket, or repeated calls would let a group run past
// its budget.
TEST_F(CapEngineStepTest, SameGroupsKeepTheirBucketAndOnlyRefreshMembership) {
    start({Mode::cpu(1.0)});
    demand[100] = 2.0;
    simulate(2.0);
    const CapEngineState* before = core.state("g");
    const double credit = before->credit;
    const double wanted = before->demand;
    put({.pid = 101, .ppid = 100});
    core.set({group("g", {100}, {Mode::cpu(1.0)})});
    // Compares addresses: the state object itself survives, so the pointer taken earlier stays
    // usable below.
    EXPECT_EQ(core.state("g"), before);
    EXPECT_EQ(before->credit, credit);
    EXPECT_EQ(before->demand, wanted);
    EXPECT_EQ(before->due, 0u);
    core.pass();
    EXPECT_TRUE(before->members.contains(101));  // without waiting for the next membership pass
}

TEST_F(CapEngineStepTest, ANewConfigurationContinuesStoppedProcessesFirst) {
    start({Mode::cpu(0.1)}, {100, 101});
    demand = {{100, 1.0}, {101, 1.0}};
    ASSERT_TRUE(passUntil([&] { return state("g").stopped; }, 10)) << "the group was never stopped";
    // Marks the end of the signals sent so far, so that only those caused by `set` are compared.
    const std::size_t sent = signals.sent().size();
    core.set({group("g", {100}, {Mode::priority()})});
    EXPECT_EQ(receivers(SIGCONT, sent), (std::vector<Pid>{101, 100}));
    EXPECT_FALSE(state("g").stopped);
    // A mode without a budget has a bucket of 0, and what was measured under the old cap is
    // dropped with it.
    EXPECT_EQ(state("g").credit, 0);
    EXPECT_EQ(state("g").demand, 0);
    core.pass();
    EXPECT_EQ(control.banded(), (std::set<Pid>{100, 101}));
    EXPECT_TRUE(slots.used().empty());  // never stopped, so never slotted
}

// Only the stopped process takes a slot; the banded one is tracked by the control alone.
TEST_F(CapEngineStepTest, AnEmptyListContinuesAndUnbandsEverything) {
    put({.pid = 100});
    put({.pid = 200});
    core.set({group("slow", {100}, {Mode::priority()}), group("frozen", {200}, {Mode::pause()})});
    core.begin();
    core.pass();
    EXPECT_EQ(control.banded(), (std::set<Pid>{100}));
    EXPECT_TRUE(isStopped(200));
    EXPECT_EQ(slots.used(), (std::vector<Pid>{200}));
    core.set({});
    EXPECT_TRUE(control.banded().empty());
    EXPECT_FALSE(isStopped(200));
    EXPECT_TRUE(slots.used().empty());
    EXPECT_TRUE(core.idle());
}

TEST_F(CapEngineStepTest, APausedAppInFrontRunsAtTheNextPass) {
    start({Mode::pause(), true}, {100, 101});
    core.pass();
    EXPECT_TRUE(isStopped(100) && isStopped(101));
    // 10 ms is far less than the 500 ms step of a paused group, so the next pass acts on it only
    // because the change of front process made it due at once.
    advance(0.01);
    core.setFrontmost(101);  // a helper in front lifts the whole app
    EXPECT_EQ(state("g").due, 0u);
    core.pass();
    EXPECT_TRUE(state("g").lifted);
    EXPECT_FALSE(isStopped(100) || isStopped(101));
    advance(0.01);
    core.setFrontmost(999);
    core.pass();
    EXPECT_FALSE(state("g").lifted);
    EXPECT_TRUE(isStopped(100) && isStopped(101));
}

// The steps are 500 ms apart, so the report after the second one covers one second: 5 CPU seconds
// from the first step and nothing from the second, where the counter fell from 5 s to 1 s.
TEST_F(CapEngineStepTest, CountersThatGoBackCountAsNoUse) {
    start({Mode::priority()});
    core.pass();
    setCounters(100, 5'000'000'000);
    advanceTo(state("g").due);
    core.pass();
    EXPECT_NEAR(state("g").windowCPU, 5.0, 1e-9);
    setCounters(100, 1'000'000'000);
    advanceTo(state("g").due);
    const auto pass = core.pass();  // the step, then the report of the first second
    ASSERT_TRUE(pass.report);
    EXPECT_NEAR(pass.report->at("g").cores, 5.0, 1e-6);
    // The lower value becomes the new baseline. Otherwise the 0.05 s burned next would still lie
    // below the old one and go unnoticed.
    EXPECT_EQ(state("g").members.at(100).lastCPU, 1'000'000'000u);
    burn(100, 0.05);
    advanceTo(state("g").due);
    core.pass();
    EXPECT_NEAR(state("g").windowCPU, 0.05, 1e-9);
}

// A group outlives its last process: it stays in the reports with no pids, and no slot may keep
// the pid of a process that has exited.
TEST_F(CapEngineStepTest, MembersThatExitAreDroppedAndAnEmptyGroupStillReports) {
    start({Mode::cpu(0.5)}, {100, 101});
    demand = {{100, 1.0}, {101, 1.0}};
    simulate(1.5);
    remove(101);
    simulate(0.5);
    EXPECT_EQ(state("g").order, (std::vector<Pid>{100}));
    remove(100);
    simulate(3.0);
    EXPECT_TRUE(state("g").members.empty());
    EXPECT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().at("g").pids.empty());
    EXPECT_TRUE(slots.used().empty());
}

// One refused SIGSTOP is enough: after three more seconds the record still shows a single attempt.
// The refused member must not keep a slot either, since it was never stopped.
TEST_F(CapEngineStepTest, ARefusedStopDeniesTheMemberForGood) {
    start({Mode::pause()}, {100, 101});
    signals.failWith(101, EPERM);
    core.pass();
    EXPECT_TRUE(state("g").members.at(101).denied);
    simulate(3.0);  // steps and a membership pass
    EXPECT_EQ(signalsTo(101), (std::vector<int>{SIGSTOP}));
    EXPECT_EQ(slots.used(), (std::vector<Pid>{100}));
}

// The error decides: EPERM is taken as final, EBUSY as passing.
TEST_F(CapEngineStepTest, BandRefusals) {
    start({Mode::priority()}, {100, 101, 102});
    control.failBackground(101, EPERM);
    control.failBackground(102, EBUSY);
    core.pass();
    EXPECT_EQ(control.banded(), (std::set<Pid>{100}));
    EXPECT_TRUE(state("g").members.at(101).denied);   // never tried again
    EXPECT_FALSE(state("g").members.at(102).denied);  // tried again at the next pass
}

// A missing band is no refusal by the process, so the member must not be marked as denied, and
// entering is not even attempted.
TEST_F(CapEngineStepTest, WithoutABandThatCanBeLeftNothingIsBandedOrDenied) {
    control.setBackgroundAvailable(false);
    start({Mode::priority()}, {100});
    simulate(3.0);
    EXPECT_TRUE(control.bandChanges().empty());
    EXPECT_FALSE(state("g").members.at(100).denied);
    EXPECT_FALSE(state("g").members.at(100).background);
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

/// One engine over two greedy processes, run for a few seconds, for the held share it reports.
class HeldShareRig final : public test::CapEngineFixture {
public:
    struct Case {
        const char* name;
        LimitConfig config;
        bool inTerminal;   // both run in a terminal: soft, never stopped
        bool refuseStops;  // every stop is refused: denied
        bool band;         // the background band can be entered (and left)
        // True expects a held share above one half, false one of exactly zero.
        bool held;
    };

    // The rig is created by hand, not by the test runner, and needs a body only because `TestBody`
    // is pure virtual in the base class.
    void TestBody() override {}

    /// The largest held share of the reports after the first.
    double heldShare(const Case& c) {
        put({.pid = 100, .hasTerminal = c.inTerminal});
        put({.pid = 101, .ppid = 100, .hasTerminal = c.inTerminal});
        demand = {{100, 1.0}, {101, 1.0}};
        control.setBackgroundAvailable(c.band);
        if (c.refuseStops) {
            signals.failWith(100, EPERM);
            signals.failWith(101, EPERM);
        }
        core.set({test::group("g", {100}, c.config)});
        core.begin();
        simulate(4.0);
        double held = 0;
        for (std::size_t i = 1; i < reports.size(); ++i) held = std::max(held, reports[i].at("g").held);
        return held;
    }
    /// The processes in the background band now.
    std::set<Pid> banded() const { return control.banded(); }
};

// Wanting to stop a group is not enough to count as held: where stops are refused or replaced by
// the band, the share has to stay at zero. Each case builds its own rig, so no signals or reports
// carry over.
TEST(CapEngineHeldShareTest, HeldOnlyWhileAMemberIsReallyStopped) {
    using Mode = LimitConfig::Mode;
    const HeldShareRig::Case cases[] = {
        {"cap", {Mode::cpu(0.1)}, false, false, false, true},
        {"cap, in a terminal", {Mode::cpu(0.1)}, true, false, true, false},
        {"cap, in a terminal without a band", {Mode::cpu(0.1)}, true, false, false, false},
        {"cap, stops refused", {Mode::cpu(0.1)}, false, true, false, false},
        {"power, stops refused", {Mode::power(0.5)}, false, true, true, false},
        {"pause", {Mode::pause()}, false, false, false, true},
        {"pause, in a terminal", {Mode::pause()}, true, false, false, false},
        {"pause, stops refused", {Mode::pause()}, false, true, false, false},
        // The band slows a process without stopping it: nothing is held, so an
        // efficiency limit is never counted as being slowed.
        {"efficiency", {Mode::priority()}, false, false, true, false},
        {"efficiency without a band", {Mode::priority()}, false, false, false, false},
        {"efficiency, in a terminal without a band", {Mode::priority()}, true, false, false, false},
    };
    for (const auto& c : cases) {
        HeldShareRig rig;
        const double held = rig.heldShare(c);
        // Makes sure the band was really entered; without this, a share of zero could also mean
        // that the limit did nothing.
        if (c.config.mode.kind == LimitConfig::Mode::Kind::priority && c.band) {
            EXPECT_EQ(rig.banded(), (std::set<Pid>{100, 101})) << c.name;
        }
        if (c.held) {
            // Two processes want 2 cores and may use 0.1, so the cap holds them for about 95
            // percent of the time.
            EXPECT_GT(held, 0.5) << c.name;
        } else {
            EXPECT_EQ(held, 0.0) << c.name;
        }
    }
}

}  // namespace
}  // namespace halvex
