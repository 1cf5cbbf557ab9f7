#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "Halvex/Processes/CapLimitEngine.h"
#include "Halvex/Processes/ProcessThrottler.h"
#include "Platform/BootSession.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Process/BackgroundBand.h"
#include "RealProcesses.h"
#include "Support/ScriptedWorkspace.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using test::accountedCpu;
using test::eventually;
using test::schedulerState;
using test::SpawnedProcess;

// A rule is matched by executable name, so the busy child runs a copy of the
// hashing program under a name no other process on a shared machine has.
TEST(ProcessThrottlerProcessTest, ARuleHoldsABusyChildNearItsCapUntilTheLimitsAreDropped) {
    test::TempDirectory folder;
    const std::string name = "hx-busy-" + std::to_string(::getpid());
    const std::string program = folder.file(name);
    std::filesystem::copy_file(SpawnedProcess::findProgram("sha256sum"), program);
    SpawnedProcess::Options options;
    options.newSession = true;  // no controlling terminal: a terminal process would only be banded
    SpawnedProcess child(program, {name, "/dev/zero"}, options);

    test::ScriptedWorkspace workspace;
    UserDefaults defaults(folder.file("defaults"));
    DrainedMainQueue main;
    ProcessThrottler throttler(ProcessThrottler::Environment{
        ProcessTable::system(), ProcessSignals::system(), ProcessControl::system(), workspace, defaults, main,
        std::make_unique<CapLimitEngine>(), BootSession::identifier()});

    // An unlimited busy child beside it, measured over the same windows, shows how much of
    // a core the machine leaves a busy process meanwhile.
    SpawnedProcess unlimited = test::busyChild();
    ProcessRule rule;
    rule.name = name;
    rule.spec.kind = ThrottleKind::cap;
    rule.spec.cap = 25;
    const double childAtEnforce = accountedCpu(child.pid());
    const auto enforced = std::chrono::steady_clock::now();
    throttler.enforce({rule}, false);
    ASSERT_EQ(throttler.limits().size(), 1u);
    EXPECT_EQ(throttler.limits()[0].roots, std::vector<Pid>{child.pid()});
    const auto recorded = defaults.jsonValue(ThrottleRecovery::pidsKey);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, nlohmann::json::array({child.pid()}));

    // Once its first bucket of credit is spent, the child is held.
    const bool held = eventually(
        [&] {
            main.drain();
            return !throttler.limits().empty() && throttler.limits()[0].heldPercent > 0;
        },
        10.0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - enforced).count();
    const double usedWhileWaiting = accountedCpu(child.pid()) - childAtEnforce;
    const std::vector<double> shares =
        held ? test::sharesOver({child.pid(), unlimited.pid()}, 2.0) : std::vector<double>{0.0, 0.0};
    const double share = shares[0];
    const double room = shares[1];

    // A child that ran past its cap and its bucket of credit must have been held; one that a
    // busy machine left no more than its cap had nothing to be held for.
    if (test::ranPastItsCap(usedWhileWaiting, 0.25, waited)) {
        EXPECT_TRUE(held) << "the child was never held, though it ran " << usedWhileWaiting
                          << " core-seconds in " << waited << " s";
    }
    // Generous bands for a loaded machine: well below a full core, and, where the machine
    // leaves room for the limiter to let it run on time, not held shut.
    if (held) {
        EXPECT_LT(share, 0.25 * 1.6 + 0.05) << "with " << room << " of a core free";
        if (room >= 0.5) {
            EXPECT_GT(share, 0.25 * 0.4) << "with " << room << " of a core free";
        }
    }

    throttler.commit({});
    EXPECT_TRUE(throttler.limits().empty());
    EXPECT_TRUE(eventually([&] { return schedulerState(child.pid()) != 'T'; }));
    const double resumedFrom = accountedCpu(child.pid());
    EXPECT_TRUE(eventually([&] { return accountedCpu(child.pid()) > resumedFrom + 0.2; }, 10.0))
        << "the child does not run again";
    for (const auto& thread : BackgroundBand().threadPriorities(child.pid())) {
        EXPECT_EQ(thread.nice, 0) << thread.tid;
    }
    EXPECT_FALSE(defaults.contains(ThrottleRecovery::pidsKey));
    EXPECT_FALSE(defaults.contains(ThrottleRecovery::identityKey));
}

}  // namespace
}  // namespace halvex
