#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "Halvex/Processes/CapEngine.h"
#include "Platform/Process/BackgroundBand.h"
#include "RealProcesses.h"

namespace halvex {
namespace {

using test::accountedCpu;
using test::eventually;
using test::schedulerState;
using test::SpawnedProcess;
using Mode = LimitConfig::Mode;

// Real processes on a shared machine: the bands below catch an engine that
// does not hold a cap (or holds it shut), not one that is a few points off;
// the benchmark measures the accuracy. An unlimited child beside them shows
// how much of a core the machine leaves a busy process at all.
TEST(CapEngineProcessTest, HoldsBusyProcessesToTheirCaps) {
    const double caps[] = {0.10, 0.25, 0.50};
    SpawnedProcess unlimited = test::busyChild();
    std::vector<SpawnedProcess> children;
    std::vector<CapEngine::Group> groups;
    for (const double cap : caps) {
        children.push_back(test::busyChild());
        groups.push_back({std::to_string(int(cap * 100)), {children.back().pid()}, {Mode::cpu(cap)}});
    }
    // Each starts with a full bucket of credit; once it has been held, the
    // bucket is spent. One that never gets more than its cap is never held.
    std::mutex mutex;
    std::set<std::string> held;
    CapEngine engine;
    engine.onStats = [&](const CapEngine::Report& report) {
        std::lock_guard lock(mutex);
        for (const auto& [id, stats] : report) {
            if (stats.held > 0) held.insert(id);
        }
    };
    std::vector<double> usedAtSet;
    for (const auto& child : children) usedAtSet.push_back(accountedCpu(child.pid()));
    const auto set = std::chrono::steady_clock::now();
    engine.set(groups);
    const auto wasHeld = [&](std::size_t i) {
        std::lock_guard lock(mutex);
        return held.contains(groups[i].id);
    };
    eventually([&] { return wasHeld(0) && wasHeld(1) && wasHeld(2); }, 10);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - set).count();
    // What each child ran while the caps were waited for: on a loaded machine a child can
    // get less than its cap, and then it has nothing to be held for.
    std::vector<double> usedWhileWaiting;
    for (std::size_t i = 0; i < children.size(); ++i)
        usedWhileWaiting.push_back(accountedCpu(children[i].pid()) - usedAtSet[i]);

    // The unlimited child is measured last, over the same window as the capped ones.
    std::vector<Pid> measured;
    for (const auto& child : children) measured.push_back(child.pid());
    measured.push_back(unlimited.pid());
    std::vector<double> shares = test::sharesOver(measured, 1.5);
    const double room = shares.back();
    shares.pop_back();

    engine.set({});
    for (const auto& child : children) {
        EXPECT_TRUE(eventually([&] { return schedulerState(child.pid()) != 'T'; })) << child.pid();
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A child that ran past its cap and its bucket of credit must have been held; one the
        // machine left no room for says nothing about the engine.
        if (test::ranPastItsCap(usedWhileWaiting[i], caps[i], waited)) {
            EXPECT_TRUE(wasHeld(i)) << caps[i] << " was never held, though it ran " << usedWhileWaiting[i]
                                    << " core-seconds in " << waited << " s";
        }
        // Once its credit is spent, a child runs no further past its cap than the bands allow;
        // a busy machine only leaves it less.
        if (wasHeld(i)) {
            EXPECT_LT(shares[i], caps[i] * 1.5 + 0.05) << caps[i] << " with " << room << " of a core free";
        }
        // Nor is it held shut, where the machine leaves room for the engine to let it run on time.
        if (wasHeld(i) && room >= caps[i] * 1.5) {
            EXPECT_GT(shares[i], caps[i] * 0.5) << caps[i] << " with " << room << " of a core free";
        }
    }
}

TEST(CapEngineProcessTest, PausesAnAppUntilItComesToTheFront) {
    SpawnedProcess child = SpawnedProcess::idle();
    CapEngine engine;
    engine.set({{"pause", {child.pid()}, {Mode::pause(), true}}});
    ASSERT_TRUE(eventually([&] { return schedulerState(child.pid()) == 'T'; }));
    engine.setFrontmost(child.pid());
    ASSERT_TRUE(eventually([&] { return schedulerState(child.pid()) != 'T'; }));
    engine.setFrontmost(std::nullopt);
    ASSERT_TRUE(eventually([&] { return schedulerState(child.pid()) == 'T'; }));
    engine.set({});
    EXPECT_TRUE(eventually([&] { return schedulerState(child.pid()) != 'T'; }));
}

TEST(CapEngineProcessTest, TheBandLowersEveryThreadAndLeavingRestoresWhatEachHad) {
    BackgroundBand band;
    ASSERT_TRUE(band.available());
    // Started at niceness 5: leaving must give back 5, not 0.
    SpawnedProcess child("nice", {"nice", "-n", "5", CAPENGINE_TEST_HELPER, "threads", "4"});
    ASSERT_TRUE(eventually([&] { return band.threads(child.pid()).size() == 4; }));
    const auto before = band.threadPriorities(child.pid());
    for (const auto& thread : before) ASSERT_EQ(thread.nice, 5);

    CapEngine engine;
    engine.set({{"slow", {child.pid()}, {Mode::priority()}}});
    ASSERT_TRUE(eventually([&] {
        const auto now = band.threadPriorities(child.pid());
        return now.size() == 4 && std::all_of(now.begin(), now.end(), [](const auto& thread) {
                   return thread.nice == BackgroundBand::bandNice &&
                          thread.ioPriority == BackgroundBand::idleIoPriority();
               });
    }));
    engine.set({});
    EXPECT_EQ(band.threadPriorities(child.pid()), before);
}

TEST(BackgroundBandTest, LeavingNeedsANicenessCeilingOf20OrTheRightToLowerIt) {
    struct Case {
        std::uint64_t niceLimit;
        bool capSysNice;
        bool available;
    };
    const Case cases[] = {{0, false, false}, {19, false, false}, {20, false, true},
                          {40, false, true}, {0, true, true},    {19, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundBand::mayReturnToZero(c.niceLimit, c.capSysNice), c.available)
            << c.niceLimit << " " << c.capSysNice;
    }
}

TEST(BackgroundBandTest, AnUnprivilegedProcessWithoutCeilingFindsTheBandUnavailable) {
    struct Case {
        std::vector<std::string> capabilities;
        std::string answer;
    };
    const Case cases[] = {
        {{}, "unavailable"},
        {{"--inh-caps=+sys_nice", "--ambient-caps=+sys_nice"}, "available"},
    };
    for (const Case& c : cases) {
        // A niceness ceiling of 0, whatever the machine's default.
        std::vector<std::string> arguments = {"prlimit",       "--nice=0:0",    "setpriv",
                                              "--reuid=65534", "--regid=65534", "--clear-groups"};
        arguments.insert(arguments.end(), c.capabilities.begin(), c.capabilities.end());
        arguments.insert(arguments.end(), {CAPENGINE_TEST_HELPER, "band-available"});
        test::OutputPipe output;
        SpawnedProcess::Options options;
        options.output = output.writer();
        SpawnedProcess child(arguments.front(), arguments, options);
        output.closeWriter();
        EXPECT_EQ(output.line(), c.answer) << c.capabilities.size();
    }
}

}  // namespace
}  // namespace halvex
