#pragma once

// What the tests of screens over a real busy child on the simulated laptop share.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "EventLoopWait.h"
#include "Halvex/Processes/CapLimitEngine.h"
#include "Halvex/Processes/ProcessThrottler.h"
#include "Platform/BootSession.h"
#include "Platform/Process/ProcessTable.h"
#include "Processes/RealProcesses.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/ScriptedWorkspace.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// The machine's process table with only some processes listed: the laptop this
/// stands for runs nothing else, while the machine the test runs on is shared.
class OnlyProcesses final : public ProcessTable {
public:
    OnlyProcesses(const ProcessTable& table, std::vector<Pid> pids) : table_(table), pids_(std::move(pids)) {}

    std::vector<Pid> allPids() const override { return pids_; }
    ProcessAccess access(Pid pid) const override { return table_.access(pid); }
    std::optional<ProcessBasics> basics(Pid pid) const override { return table_.basics(pid); }
    std::optional<ProcessBasics> basicsOfAnyUser(Pid pid) const override {
        return table_.basicsOfAnyUser(pid);
    }
    std::optional<ProcessCounters> counters(Pid pid) const override { return table_.counters(pid); }
    std::optional<int> threadCount(Pid pid) const override { return table_.threadCount(pid); }
    std::optional<std::string> executablePath(Pid pid) const override { return table_.executablePath(pid); }
    std::string shortName(Pid pid) const override { return table_.shortName(pid); }
    std::optional<std::string> argumentRecord(Pid pid) const override { return table_.argumentRecord(pid); }
    Pid responsibleFor(Pid pid) const override { return table_.responsibleFor(pid); }
    std::vector<Pid> sessionCriticalPids() const override { return table_.sessionCriticalPids(); }
    std::optional<std::uint64_t> swapUsedBytes() const override { return table_.swapUsedBytes(); }
    std::optional<std::string> userName(std::uint32_t uid) const override { return table_.userName(uid); }
    int coreCount() const override { return table_.coreCount(); }
    TimeBase timeBase() const override { return table_.timeBase(); }
    Pid selfPid() const override { return table_.selfPid(); }
    std::uint32_t selfUid() const override { return table_.selfUid(); }

private:
    const ProcessTable& table_;
    std::vector<Pid> pids_;
};

/// Runs the model's main queue and the screen's updates for `seconds` of real time.
inline void pump(AppModelOnLaptop& rig, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        rig.mainQueue->drain();
        processPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
}

/// Runs the screen until `throttler` has held a process, for `seconds` at most: a busy child
/// under a cap is held once it has spent its first bucket of credit, which takes longer where
/// a busy machine gives it less of a core.
inline void pumpUntilHeld(AppModelOnLaptop& rig, const ProcessThrottler& throttler, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        pump(rig, 0.1);
        for (const ActiveLimit& limit : throttler.limits())
            if (limit.heldPercent > 0) return;
    } while (std::chrono::steady_clock::now() < end);
}

/// A child's share of one core over a window, and that of an unlimited busy child over
/// the same window: what a shared machine left a busy process while the first was measured.
struct ShareBeside {
    double share;
    double room;

    /// Whether the machine left a busy process room for a cap of `cap` and the limiter room
    /// to hold it there.
    bool roomFor(double cap) const { return room >= cap * 1.6; }
};

/// A busy child under a cap of `cap` of a core, judged by what the machine left it: held to
/// the cap within `tolerance` where there was room for it; where there was less, no more than
/// the cap.
inline void expectHeldToCap(const ShareBeside& capped, double cap, double tolerance) {
    if (capped.roomFor(cap)) {
        EXPECT_NEAR(capped.share, cap, tolerance) << "with " << capped.room << " of a core free";
    } else {
        EXPECT_LT(capped.share, cap + tolerance) << "with " << capped.room << " of a core free";
    }
}

/// A busy child released from a cap of `cap`: well above it, or as any busy process runs where
/// the machine leaves less. (Not as fast as the unlimited child: either may share its core
/// with more of the machine's other work than the other.)
inline void expectReleasedFromCap(const ShareBeside& released, double cap) {
    EXPECT_GT(released.share, std::min(cap * 1.5, released.room * 0.5 - 0.03))
        << "with " << released.room << " of a core free";
}

/// The share of one core `pid` gets over `seconds` while the screen runs, from its CPU time
/// in /proc, beside an unlimited busy child started for the window. That one runs in this
/// process's session, so it gets what the scheduler leaves the limiter's own thread too.
inline ShareBeside shareBesideUnlimited(AppModelOnLaptop& rig, Pid pid, double seconds) {
    const SpawnedProcess unlimited = busyChild();
    const double before = accountedCpu(pid);
    const double unlimitedBefore = accountedCpu(unlimited.pid());
    const auto start = std::chrono::steady_clock::now();
    pump(rig, seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {(accountedCpu(pid) - before) / wall, (accountedCpu(unlimited.pid()) - unlimitedBefore) / wall};
}

/// A busy child under a name of its own (`prefix` and this process's id), outside any
/// terminal (a terminal's process is only banded), with what a real throttler over it
/// reads. It must outlive the rig, whose model owns the throttler.
struct BusyChild {
    explicit BusyChild(const std::string& prefix)
        : name(prefix + std::to_string(::getpid())),
          child(spawn(folder, name)),
          table(ProcessTable::system(), {child.pid()}),
          limitDefaults(folder.file("limits")) {}

    /// The real throttler with its duty-cycle engine over `processes`, on the rig's main queue.
    std::shared_ptr<ProcessThrottler> throttler(AppModelOnLaptop& rig, const ProcessTable& processes) {
        return std::make_shared<ProcessThrottler>(ProcessThrottler::Environment{
            processes, ProcessSignals::system(), ProcessControl::system(), workspace, limitDefaults,
            *rig.mainQueue, std::make_unique<CapLimitEngine>(), BootSession::identifier()});
    }

    TempDirectory folder;
    std::string name;
    SpawnedProcess child;
    OnlyProcesses table;
    ScriptedWorkspace workspace;
    UserDefaults limitDefaults;

private:
    static SpawnedProcess spawn(const TempDirectory& folder, const std::string& name) {
        const std::string program = folder.file(name);
        std::filesystem::copy_file(SpawnedProcess::findProgram("sha256sum"), program);
        SpawnedProcess::Options options;
        options.newSession = true;
        return SpawnedProcess(program, {name, "/dev/zero"}, options);
    }
};

}  // namespace halvex::test
