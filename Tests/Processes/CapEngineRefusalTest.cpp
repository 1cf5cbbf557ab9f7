#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "Halvex/Processes/CapEngine.h"
#include "Platform/ParseNumber.h"
#include "Platform/Process/BackgroundBand.h"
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

/// The nice value of `pid`'s main thread; nothing when it cannot be read.
std::optional<int> niceOf(Pid pid) {
    for (const auto& thread : BackgroundBand().threadPriorities(pid)) {
        if (thread.tid == pid) return thread.nice;
    }
    return std::nullopt;
}

/// An app of this user's (a shell, in a session of its own) whose one child, a
/// busy one, runs as user 65534: another user's process, the app's all the same.
class AppWithForeignChild {
public:
    AppWithForeignChild() : app_(start()) {
        child_ = parseNumber<Pid>(output_.line()).value_or(0);
        handle_ = PidFd::open(child_);
    }
    ~AppWithForeignChild() { handle_.sendSignal(SIGKILL); }
    Pid app() const { return app_.pid(); }
    Pid child() const { return child_; }

private:
    SpawnedProcess start() {
        SpawnedProcess::Options options;
        options.output = output_.writer();
        options.newSession = true;
        SpawnedProcess shell("sh",
                             {"sh", "-c",
                              "setpriv --reuid=65534 --regid=65534 --clear-groups sha256sum /dev/zero "
                              "</dev/null >/dev/null 2>&1 & echo $!; wait"},
                             options);
        output_.closeWriter();
        return shell;
    }

    test::OutputPipe output_;
    SpawnedProcess app_;
    Pid child_ = 0;
    PidFd handle_;
};

// Another user's helper of a limited app is one of its members: its use counts
// towards the group's, but it is never stopped or re-prioritised, whatever
// the limit does to the app itself.
TEST(CapEngineRefusalTest, AnotherUsersChildOfALimitedAppCountsButIsNeverStoppedOrBanded) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to run as root, to start another user's process";
    const AppWithForeignChild app;
    ASSERT_GT(app.child(), 1);
    ASSERT_TRUE(
        eventually([&] { return ProcessTable::system().access(app.child()) == ProcessAccess::foreign; }));
    const auto niceBefore = niceOf(app.child());
    ASSERT_TRUE(niceBefore);

    struct Seen {
        bool member = false;
        double reportedCpu = 0;  // CPU-seconds the reports after the first gave the group
        double firstCpu = -1;    // the child's own CPU time at the first report that had it
        double lastCpu = 0;      // and at the last
    };
    std::mutex mutex;
    Seen seen;
    CapEngine engine;
    engine.onStats = [&](const CapEngine::Report& report) {
        const auto found = report.find("app");
        if (found == report.end()) return;
        const auto& pids = found->second.pids;
        if (std::find(pids.begin(), pids.end(), app.child()) == pids.end()) return;
        const double cpu = test::accountedCpu(app.child());
        std::lock_guard lock(mutex);
        if (seen.member) seen.reportedCpu += found->second.cores;  // one report a second
        if (!seen.member) seen.firstCpu = cpu;
        seen.member = true;
        seen.lastCpu = cpu;
    };

    bool childStopped = false;
    bool childReniced = false;
    bool appStopped = false;
    const auto look = [&] {
        childStopped = childStopped || schedulerState(app.child()) == 'T';
        childReniced = childReniced || niceOf(app.child()).value_or(*niceBefore) != *niceBefore;
        appStopped = appStopped || schedulerState(app.app()) == 'T';
    };
    const auto watch = [&](double seconds) {
        eventually(
            [&] {
                look();
                return false;
            },
            seconds);
    };
    // Held stopped: the app is, its child runs on.
    engine.set({{"app", {app.app()}, {Mode::pause()}}});
    watch(4.5);
    // Moved into the background band: the app may be, its child is not.
    engine.set({{"app", {app.app()}, {Mode::priority()}}});
    watch(1.5);
    // Reported on for as long as the child takes to run a third of a second: a busy
    // machine may leave it less in the seconds above.
    const auto ranEnough = [&] {
        std::lock_guard lock(mutex);
        return seen.member && seen.lastCpu - seen.firstCpu >= 0.3;
    };
    eventually([&] {
        look();
        return ranEnough();
    });
    engine.set({});

    EXPECT_TRUE(appStopped) << "the limit never held the app";
    EXPECT_FALSE(childStopped) << "another user's process was stopped";
    EXPECT_FALSE(childReniced) << "another user's process was re-prioritised";
    std::lock_guard lock(mutex);
    ASSERT_TRUE(seen.member) << "another user's child of the app never counted in its group";
    const double used = seen.lastCpu - seen.firstCpu;
    ASSERT_GE(used, 0.3) << "the child was reported on for only " << used << " s of its CPU";
    // The reports cover the same seconds as the child's own count, give or take a sample.
    EXPECT_GT(seen.reportedCpu, 0.5 * used) << "its " << used << " s of CPU";
    EXPECT_LT(seen.reportedCpu, 1.5 * used + 0.5) << "its " << used << " s of CPU";
}

// The engine's handle on another user's process reads its counters, as an
// ordinary user may, while the system refuses it every signal.
TEST(CapEngineRefusalTest, AHandleOnAnotherUsersProcessReadsItsCounters) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to run as root, to become another user";
    SpawnedProcess busy = test::busyChild();
    ASSERT_TRUE(eventually([&] { return test::accountedCpu(busy.pid()) > 0.02; }));
    const auto started = ProcFsProcessTable::system().startedMicros(busy.pid());
    ASSERT_TRUE(started);

    test::OutputPipe output;
    SpawnedProcess::Options options;
    options.output = output.writer();
    SpawnedProcess reader(
        CAPENGINE_TEST_HELPER,
        {"capengine-test-helper", "read-as-nobody", std::to_string(busy.pid()), std::to_string(*started)},
        options);
    output.closeWriter();
    const std::string line = output.line();
    const auto status = reader.reap();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << line;

    std::istringstream words(line);
    std::string counters, probe;
    unsigned long long nanos = 0;
    int error = 0;
    words >> counters >> nanos >> probe >> error;
    ASSERT_EQ(counters, "counters") << line;
    EXPECT_GT(nanos, 20'000'000ULL) << line;
    EXPECT_EQ(error, EPERM) << line;
    EXPECT_NE(schedulerState(busy.pid()), 'T');
}

}  // namespace
}  // namespace halvex
