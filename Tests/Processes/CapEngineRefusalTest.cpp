#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <optional>

#include "Halvex/Processes/CapEngine.h"
#include "Platform/ParseNumber.h"
#include "Platform/Process/PidFd.h"
#include "RealProcesses.h"
#include "Support/PseudoTerminal.h"

namespace halvex {
namespace {

using test::eventually;
using test::schedulerState;
using test::SpawnedProcess;
using Mode = LimitConfig::Mode;

/// A process this test started but that no longer descends from it: its
/// parent shell has exited, and it was handed to the system. Ended through a
/// descriptor when the test is done.
class Orphan {
public:
    Orphan() {
        test::OutputPipe output;
        SpawnedProcess::Options options;
        options.output = output.writer();
        SpawnedProcess shell("sh", {"sh", "-c", "sleep 600 </dev/null >/dev/null 2>&1 & echo $!"}, options);
        output.closeWriter();
        pid_ = parseNumber<Pid>(output.line()).value_or(0);
        handle_ = PidFd::open(pid_);
        shell.reap();
    }
    ~Orphan() { handle_.sendSignal(SIGKILL); }
    Pid pid() const { return pid_; }

private:
    Pid pid_ = 0;
    PidFd handle_;
};

/// Pauses `pid` for a little over two seconds and returns the largest held
/// share reported, after checking that the process was never stopped.
double heldWhilePausing(Pid pid) {
    std::mutex mutex;
    double held = 0;
    int reports = 0;
    CapEngine engine;
    engine.onStats = [&](const CapEngine::Report& report) {
        std::lock_guard lock(mutex);
        if (const auto found = report.find("pause"); found != report.end()) {
            held = std::max(held, found->second.held);
            ++reports;
        }
    };
    engine.set({{"pause", {pid}, {Mode::pause()}}});
    bool stopped = false;
    eventually(
        [&] {
            stopped = stopped || schedulerState(pid) == 'T';
            std::lock_guard lock(mutex);
            return reports >= 2;
        },
        10.0);
    engine.set({});
    EXPECT_FALSE(stopped) << pid;
    return held;
}

// A limit that can stop nobody holds nobody: the energy screen must not show
// the processes as held while they run as they like.
TEST(CapEngineRefusalTest, ALimitThatStopsNobodyReportsNothingHeld) {
    test::PseudoTerminal terminal;
    // Runs in a terminal of its own: only ever banded, never stopped.
    SpawnedProcess interactive =
        SpawnedProcess::idle({.newSession = true, .terminal = terminal.deviceName()});
    EXPECT_EQ(heldWhilePausing(interactive.pid()), 0.0);
}

// Run as root, every process is readable and signallable, but a root process
// that the application did not start belongs to the system.
TEST(CapEngineRefusalTest, RunAsRootTheSystemsProcessesAreNeverStopped) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to run as root";
    const Orphan orphan;
    ASSERT_GT(orphan.pid(), 1);
    ASSERT_TRUE(eventually([&] { return schedulerState(orphan.pid()) == 'S'; }));
    EXPECT_EQ(heldWhilePausing(orphan.pid()), 0.0);

    // What it started itself is its own to stop.
    SpawnedProcess child = SpawnedProcess::idle();
    CapEngine engine;
    engine.set({{"pause", {child.pid()}, {Mode::pause()}}});
    EXPECT_TRUE(eventually([&] { return schedulerState(child.pid()) == 'T'; }));
    engine.set({});
    EXPECT_TRUE(eventually([&] { return schedulerState(child.pid()) != 'T'; }));
}

}  // namespace
}  // namespace halvex
