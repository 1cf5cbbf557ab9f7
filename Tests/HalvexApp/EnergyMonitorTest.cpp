/*
 * Follows CPU, energy and memory counters from a scripted process table to the figures the monitor
 * publishes. Rates are differences between two reads, so the first read is a baseline; a later one
 * can yield a sample, which is posted to the main queue, smoothed for display and recorded
 * unsmoothed in the histories. The fixture's burn() raises a process's counters, and advance()
 * moves the manual clock, lets the sampling run and returns how many posts were delivered. Timing
 * rules and pid reuse are checked on an EnergySampler alone, and the walk to a process's root on a
 * tree filled in by hand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Halvex/Energy/EnergySampler.h"
#include "Support/App/EnergyFixture.h"

namespace halvex::test {
namespace {

using EnergyMonitorTest = EnergyFixture;

TEST_F(EnergyMonitorTest, FirstTimedSampleAfterStartAlreadyHasRatesThenSmoothsEveryTwoSeconds) {
    addProcess(100);
    burn(100, 3, 3, 64);  // counters before the start carry no meaning
    startMonitor();

    burn(100, 0.25, 0.5);
    EXPECT_EQ(advance(0.25), 0u) << "the first sample comes 0.5 s after start";
    EXPECT_EQ(advance(0.25), 1u);
    auto first = latest(100);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->cpu, 50.0, 1e-9);  // 0.25 s of CPU over 0.5 s
    EXPECT_NEAR(first->watts, 1.0, 1e-9);
    EXPECT_NEAR(first->memoryMB, 64.0, 1e-9);
    EXPECT_EQ(monitor().lastUpdate().get(), clock->now());
    ASSERT_EQ(monitor().processes().get().size(), 1u);

    // 2 s of CPU and 8 J over 2 s are 100 % and 4 W. Display weighs the new rate 0.6 and the old
    // figure 0.4: 80 % and 2.8 W.
    burn(100, 2, 8, 32);
    EXPECT_EQ(advance(1.75), 0u);
    EXPECT_EQ(advance(0.25), 1u);
    const auto smoothed = latest(100);
    ASSERT_TRUE(smoothed);
    EXPECT_NEAR(smoothed->cpu, 0.6 * 100 + 0.4 * 50, 1e-9);
    EXPECT_NEAR(smoothed->watts, 0.6 * 4 + 0.4 * 1, 1e-9);
    EXPECT_NEAR(smoothed->memoryMB, 32.0, 1e-9) << "memory is never smoothed";
    const auto& history = monitor().history().processes().at(100);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1], (ProcessUsage::Sample{100, 4, 32})) << "history keeps the unsmoothed rates";
}

TEST_F(EnergyMonitorTest, ReadRightAfterPrimeSkipsTheCycleAndKeepsWhatIsOnShow) {
    addProcess(100);
    startMonitor();
    burn(100, 0.25);
    advance(0.5);
    const auto rows = monitor().processes().get();
    const auto stamp = monitor().lastUpdate().get();
    ASSERT_EQ(rows.size(), 1u);

    // The timer is due 2 s after the first sample. Priming after 1.9375 s leaves 0.0625 s, below
    // the sampler's 0.1 s minimum; both steps are exact in binary, so they add up to 2.
    clock->advance(1.9375);
    monitor().prime();
    monitor().queue().flush();  // a new baseline, 62.5 ms before the timer
    burn(100, 1);
    EXPECT_EQ(advance(0.0625), 0u) << "the timed read right after the prime posts nothing";
    EXPECT_EQ(monitor().processes().get(), rows);
    EXPECT_EQ(monitor().lastUpdate().get(), stamp);
    EXPECT_EQ(monitor().history().processes().at(100).size(), 1u);
    EXPECT_TRUE(latest(100));

    // That read became the baseline of the next one, 2 s later.
    burn(100, 2);
    // The last 2 s of CPU count, over 2 s: 100 %. Measured from the prime it would be 3 s over
    // 2.0625 s, about 145 %.
    EXPECT_EQ(advance(2.0), 1u);
    EXPECT_NEAR(latest(100)->cpu, 0.6 * 100 + 0.4 * 50, 1e-9);
    EXPECT_EQ(monitor().history().processes().at(100).size(), 2u);
}

TEST_F(EnergyMonitorTest, HundredMillisecondsOrLessOnlyReplacesTheBaseline) {
    struct Case {
        double interval;
        bool yieldsRates;
    };
    // The limit itself is too short: 0.1 s gives no rates, 0.101 s does.
    for (const Case c : {Case{0.05, false}, Case{0.1, false}, Case{0.101, true}, Case{2.0, true}}) {
        SCOPED_TRACE(c.interval);
        ScriptedProcessTable scripted;
        scripted.add({.pid = 100, .started = 1});
        EnergySampler sampler(scripted, clock);
        EXPECT_FALSE(sampler.collect()) << "the first read is a baseline";
        clock->advance(c.interval);
        EXPECT_EQ(sampler.collect().has_value(), c.yieldsRates);
        // At 0.1 s this read comes 0.2 s after the first one. It still gives nothing, because the
        // short read in between moved the baseline.
        clock->advance(c.interval);
        EXPECT_EQ(sampler.collect().has_value(), c.yieldsRates) << "a baseline read counts as the last read";
    }
}

TEST_F(EnergyMonitorTest, NewProcessesReusedPidsAndBackwardCountersStartAFreshBaseline) {
    struct Case {
        const char* what;
        std::uint64_t started;  // of the process found under pid 100 at the second read
        double cpuSeconds;      // its CPU time then (it was 5 s)
        double joules;          // its energy then (it was 5 J)
        bool inSecondSample;
    };
    // The start time identifies the process, not the counters alone: in the third case 9 s against
    // 5 s over 2 s would pass for 200 %.
    const Case cases[] = {
        {"same process", 1000, 6, 6, true},
        {"pid reused by a process with less CPU time", 2000, 1, 1, false},
        {"pid reused by a process with more CPU time", 2000, 9, 9, false},
        {"CPU time went back", 1000, 4, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedProcessTable scripted;
        ScriptedProcess process{.pid = 100, .started = 1000};
        // The CPU and energy counters share one scale, so `second` converts joules as well.
        process.counters = {std::uint64_t(5 * second), std::uint64_t(5 * second), 0};
        scripted.add(process);
        EnergySampler sampler(scripted, clock);
        sampler.collect();
        clock->advance(2);
        // An idle process still yields a row, which shows pid 100 has a baseline before it
        // changes.
        ASSERT_EQ(sampler.collect()->size(), 1u);

        process.started = c.started;
        process.counters = {std::uint64_t(c.cpuSeconds * second), std::uint64_t(c.joules * second), 0};
        scripted.add(process);
        scripted.add({.pid = 101, .started = 1});  // seen for the first time
        clock->advance(2);
        const auto afterReuse = sampler.collect();
        ASSERT_TRUE(afterReuse);
        // Pid 101 has no earlier read, so pid 100 alone decides the size.
        ASSERT_EQ(afterReuse->size(), c.inSecondSample ? 1u : 0u);
        for (const auto& raw : *afterReuse) {
            EXPECT_GE(raw.cpu, 0);
            EXPECT_GE(raw.watts, 0);
        }

        // From the next read on, whatever runs under each pid has rates.
        process.counters.cpuTime += std::uint64_t(1 * second);
        scripted.add(process);
        clock->advance(2);
        const auto third = sampler.collect();
        ASSERT_TRUE(third);
        ASSERT_EQ(third->size(), 2u);
        EXPECT_NEAR(third->at(0).cpu, 50, 1e-9);
    }
}

TEST_F(EnergyMonitorTest, FallingEnergyCounterGivesZeroWatts) {
    ScriptedProcessTable scripted;
    ScriptedProcess process{.pid = 100, .started = 1};
    process.counters = {0, std::uint64_t(9 * second), 0};
    scripted.add(process);
    EnergySampler sampler(scripted, clock);
    sampler.collect();
    // Energy falls from 9 J to 1 J while CPU rises by 1 s. A CPU counter that goes back drops the
    // process from the sample; an energy counter that goes back costs it just the watts.
    process.counters = {std::uint64_t(1 * second), std::uint64_t(1 * second), 0};
    scripted.add(process);
    clock->advance(2);
    const auto rates = sampler.collect();
    ASSERT_TRUE(rates);
    ASSERT_EQ(rates->size(), 1u);
    EXPECT_EQ(rates->at(0).watts, 0.0);
    EXPECT_NEAR(rates->at(0).cpu, 50, 1e-9);
}

TEST_F(EnergyMonitorTest, UnreadableProcessesAreLeftOut) {
    ScriptedProcessTable scripted;
    scripted.add({.pid = 100, .started = 1});
    scripted.add({.pid = 101, .uid = 0, .started = 1});  // another user's
    // Its pid is listed but nothing can be read for it, as when a process exits during the read.
    scripted.listVanished(102);
    EnergySampler sampler(scripted, clock);
    sampler.collect();
    clock->advance(2);
    const auto rates = sampler.collect();
    ASSERT_TRUE(rates);
    ASSERT_EQ(rates->size(), 1u);
    EXPECT_EQ(rates->at(0).pid, 100);
}

TEST_F(EnergyMonitorTest, RootWalkFollowsResponsibleProcessesThenParents) {
    struct Node {
        Pid pid;
        Pid ppid;
        Pid responsible;
    };
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        Pid pid;
        Pid root;
    };
    // Pids 100 to 139, each after the first the child of the one before it, with 100 under
    // launchd. From 139, 32 moves end at 107.
    std::vector<Node> longChain;
    for (Pid pid = 100; pid < 140; ++pid) longChain.push_back({pid, pid == 100 ? 1 : pid - 1, 0});
    // A responsible process is preferred to the parent, but must have a node; pid 1 ends the walk
    // one step earlier, so 32 goes to 31, then 30. In the loop of 80 and 81, 32 moves are an even
    // number and end back at 80.
    const Case cases[] = {
        {"helper of an app responsible for itself", {{10, 1, 10}, {11, 10, 10}, {12, 11, 10}}, 12, 10},
        {"app responsible for itself", {{10, 1, 10}}, 10, 10},
        {"child of launchd without responsible process", {{1, 0, 0}, {20, 1, 0}}, 20, 20},
        {"parent chain up to launchd", {{1, 0, 0}, {30, 1, 0}, {31, 30, 0}, {32, 31, 0}}, 32, 30},
        {"parent chain up to a missing parent", {{41, 40, 0}, {42, 41, 0}}, 42, 41},
        {"responsible process not in the tree: the parent instead", {{50, 1, 0}, {51, 50, 99}}, 51, 50},
        {"responsible launchd is never climbed to", {{1, 0, 0}, {60, 1, 1}}, 60, 60},
        {"process without a node", {{70, 1, 0}}, 71, 71},
        {"chain longer than 32 stops at the 32nd ancestor", longChain, 139, 139 - 32},
        {"responsible loop ends after 32 moves", {{80, 1, 81}, {81, 1, 80}}, 80, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedProcessTable none;
        // The tree gets an empty table, so its nodes are the ones written below.
        ProcessTree tree(none);
        for (const Node& node : c.nodes) tree.nodes[node.pid] = {node.ppid, node.responsible, false, true, 1};
        EXPECT_EQ(EnergySampler::root(c.pid, tree), c.root);
    }
}

TEST_F(EnergyMonitorTest, VanishedProcessesLeaveHistoryAndSample) {
    addProcess(10);
    addProcess(11, 10, 10);
    addProcess(20);
    monitor().start();
    for (int i = 0; i < 2; ++i) {
        burn(11, 0.5);
        advance(i == 0 ? 0.5 : 2.0);
    }
    // Pid 11 names 10 as its responsible process, so three processes make two apps.
    EXPECT_EQ(monitor().history().processes().size(), 3u);
    ASSERT_EQ(monitor().history().apps().size(), 2u);

    removeProcess(11);
    removeProcess(20);
    advance(2.0);
    EXPECT_FALSE(latest(11));
    EXPECT_FALSE(latest(20));
    EXPECT_FALSE(monitor().history().processes().contains(11));
    EXPECT_FALSE(monitor().history().apps().contains(20));
    ASSERT_TRUE(monitor().history().apps().contains(10));
    // Pid 10 lives on, so its app gains a third sample while the entry for 11 is dropped. The CPU
    // was burned by 11 alone, which leaves 0 here.
    EXPECT_EQ(monitor().history().apps().at(10).size(), 3u);
    EXPECT_EQ(monitor().history().apps().at(10).back().cpuPercent, 0.0) << "the app is now its idle self";
}

TEST_F(EnergyMonitorTest, HistoryKeepsTheLast45SamplesAndSumsPerRoot) {
    EnergyHistory history;
    for (int i = 1; i <= 46; ++i) {
        history.record({{.pid = 11, .root = 10, .cpu = double(i), .watts = 1, .memoryMB = 2},
                        {.pid = 12, .root = 10, .cpu = 1, .watts = 0.5, .memoryMB = 3}});
    }
    const auto& process = history.processes().at(11);
    ASSERT_EQ(process.size(), EnergyHistory::capacity);
    EXPECT_EQ(process.front().cpuPercent, 2.0) << "the 46th sample drops the oldest";
    EXPECT_EQ(process.back().cpuPercent, 46.0);
    const auto& app = history.apps().at(10);
    ASSERT_EQ(app.size(), EnergyHistory::capacity);
    // The last record sums both members of root 10: 46 + 1 CPU, 1 + 0.5 W and 2 + 3 MB.
    EXPECT_EQ(app.back(), (ProcessUsage::Sample{47, 1.5, 5}));
}

TEST_F(EnergyMonitorTest, RestartBeginsNewHistoriesButKeepsRowsAndSmoothing) {
    addProcess(100);
    startMonitor();
    burn(100, 0.5);
    advance(0.5);
    burn(100, 2);
    advance(2.0);
    ASSERT_EQ(monitor().history().processes().at(100).size(), 2u);
    const auto rows = monitor().processes().get();
    const double watts = monitor().totalWatts().get();
    const double cpu = latest(100)->cpu;

    monitor().stop();
    EXPECT_FALSE(monitor().isRunning());
    EXPECT_TRUE(monitor().history().processes().empty());
    EXPECT_TRUE(monitor().history().apps().empty());
    EXPECT_EQ(advance(10), 0u) << "no sampling while stopped";

    startMonitor();
    EXPECT_EQ(monitor().processes().get(), rows) << "the old rows stay until the first new sample";
    EXPECT_EQ(monitor().totalWatts().get(), watts);
    // With nothing burned the new rate is 0, so 0.6 of it adds nothing and 0.4 of the old figure
    // remains.
    burn(100, 0);
    EXPECT_EQ(advance(0.5), 1u);
    EXPECT_EQ(monitor().history().processes().at(100).size(), 1u);
    EXPECT_NEAR(latest(100)->cpu, 0.4 * cpu, 1e-9) << "smoothed against the figures from before the stop";
}

TEST_F(EnergyMonitorTest, StartWhileRunningChangesNothing) {
    addProcess(100);
    monitor().start();
    monitor().start();
    EXPECT_EQ(advance(0.5), 1u);
    EXPECT_EQ(advance(2.0), 1u) << "one timer, one sample per period";
}

TEST_F(EnergyMonitorTest, SwapFollowsTheLastSuccessfulQuery) {
    addProcess(100);
    table.setSwapUsedBytes(std::nullopt);
    monitor().start();
    advance(0.5);
    EXPECT_EQ(monitor().swapMB().get(), 0.0) << "0 until a query succeeds";
    // 536,870,912 bytes over 1024 squared is 512, so a MB here is 1024 squared bytes.
    table.setSwapUsedBytes(512 * 1024 * 1024);
    advance(2.0);
    EXPECT_EQ(monitor().swapMB().get(), 512.0);
    table.setSwapUsedBytes(std::nullopt);
    advance(2.0);
    EXPECT_EQ(monitor().swapMB().get(), 512.0) << "a failed query keeps the value";
}

TEST_F(EnergyMonitorTest, GroupingStartsFromTheStoredText) {
    struct Case {
        const char* what;
        std::function<void(UserDefaults&)> store;
        ProcessGrouping grouping;
    };
    // The exact text "processes" selects processes; other case or another type falls back to apps.
    const Case cases[] = {
        {"nothing stored", [](UserDefaults&) {}, ProcessGrouping::apps},
        {"processes", [](UserDefaults& d) { d.setString(EnergyMonitor::groupingKey, "processes"); },
         ProcessGrouping::processes},
        {"apps", [](UserDefaults& d) { d.setString(EnergyMonitor::groupingKey, "apps"); },
         ProcessGrouping::apps},
        {"other case", [](UserDefaults& d) { d.setString(EnergyMonitor::groupingKey, "Processes"); },
         ProcessGrouping::apps},
        {"not a text", [](UserDefaults& d) { d.setInteger(EnergyMonitor::groupingKey, 1); },
         ProcessGrouping::apps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        UserDefaults stored(dir.path());
        c.store(stored);
        // The text is stored before the monitor exists, as on a fresh launch.
        EnergyMonitor fresh(table, applications, stored, clock, main);
        EXPECT_EQ(fresh.grouping().get(), c.grouping);
        EXPECT_EQ(fresh.sort().get(), ProcessSort::energy);
    }
}

TEST_F(EnergyMonitorTest, SampleArrivingAfterTheMonitorIsGoneIsDropped) {
    addProcess(100);
    startMonitor();
    // Moving the clock and flushing the queue by hand leaves the post waiting; advance() would
    // deliver it too.
    clock->advance(0.5);
    monitor().queue().flush();
    ASSERT_EQ(main->pendingCount(), 1u);
    destroyMonitor();
    // The post still runs, with the monitor already destroyed, so it must not touch it.
    EXPECT_EQ(main->drain(), 1u);
}

}  // namespace
}  // namespace halvex::test
