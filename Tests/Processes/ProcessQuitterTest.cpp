#include <gtest/gtest.h>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "Halvex/Processes/ProcessQuitter.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/ScriptedProcessTable.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::RecordingProcessSignals;
using test::ScriptedProcessTable;
using test::SpawnedProcess;
using Sent = std::vector<std::pair<Pid, int>>;

constexpr Pid self = 500;

/// Applications by pid; quitting one is recorded and may make it exit.
class FakeApplications final : public RunningApplications {
public:
    std::set<Pid> applications;
    std::vector<std::pair<Pid, bool>> quits;  // pid and whether forced
    std::function<void(Pid)> onQuit;

    bool isApplication(Pid pid) const override { return applications.contains(pid); }
    void terminate(Pid pid) override { quit(pid, false); }
    void forceTerminate(Pid pid) override { quit(pid, true); }

private:
    void quit(Pid pid, bool force) {
        quits.emplace_back(pid, force);
        if (onQuit) onQuit(pid);
    }
};

/// A sleeper that only counts, and lets a test act at a given moment.
class ScriptedSleeper final : public Sleeper {
public:
    std::function<void(double)> onSlept;  // gets the total slept so far
    void sleep(double seconds) override {
        total_ += seconds;
        if (onSlept) onSlept(total_);
    }
    double total() const { return total_; }

private:
    double total_ = 0;
};

class ProcessQuitterTest : public ::testing::Test {
protected:
    ProcessQuitterTest() {
        table.add({.pid = 42, .path = "/usr/bin/worker"});
        table.add({.pid = 43, .ppid = 42});
        table.add({.pid = 44, .ppid = 42});
        table.add({.pid = self, .path = "/opt/halvex/Halvex"});
        table.add({.pid = 700, .uid = 65534});                           // another user's
        table.add({.pid = 800, .path = "/usr/bin/gnome-shell"});         // protected by name
        table.add({.pid = 900, .path = "/usr/libexec/session-leader"});  // protected by pid
        table.setSessionCritical({900});
    }

    std::optional<std::string> quit(Pid pid, const std::vector<Pid>& members, bool force = false) {
        return quitter.quit(pid, "Worker", members, force);
    }

    ScriptedProcessTable table{self, 501};
    RecordingProcessSignals signals{table};
    FakeApplications applications;
    std::shared_ptr<ScriptedSleeper> sleeper = std::make_shared<ScriptedSleeper>();
    ProcessQuitter quitter{table, signals, applications, sleeper};
};

const std::string othersRefusal = "Worker belongs to another user or to macOS, so Halvex can't stop it.";

TEST_F(ProcessQuitterTest, NeverSignalsLowOwnForeignOrProtectedPids) {
    for (const bool force : {false, true}) {
        for (const Pid target : {Pid(0), Pid(1), Pid(-1), self, Pid(700), Pid(800), Pid(900)}) {
            EXPECT_EQ(quit(target, {target, 42, 43}, force), othersRefusal) << target;
        }
    }
    EXPECT_TRUE(signals.sent().empty());
    EXPECT_TRUE(applications.quits.empty());

    EXPECT_EQ(quit(42, {0, 1, -1, self, 700, 800, 900, 42, 43, 43}), std::nullopt);
    EXPECT_EQ(signals.sent(), (Sent{{42, SIGTERM}, {43, SIGTERM}, {43, SIGTERM}}));
}

TEST_F(ProcessQuitterTest, PlainProcesses) {
    EXPECT_EQ(quit(42, {42, 43, 44}, true), std::nullopt);
    EXPECT_EQ(signals.sent(), (Sent{{42, SIGKILL}, {43, SIGKILL}, {44, SIGKILL}}));

    // Already gone: its members still go.
    table.remove(42);
    EXPECT_EQ(quit(42, {42, 43, 44}), std::nullopt);
    EXPECT_EQ(signals.receivers(SIGTERM), (std::vector<Pid>{43, 44}));

    // Any other failure is reported and spares the members.
    table.add({.pid = 42});
    signals.failWith(42, EINVAL);
    EXPECT_EQ(quit(42, {42, 43}), "Could not stop Worker: Invalid argument");
    EXPECT_EQ(signals.receivers(SIGTERM), (std::vector<Pid>{43, 44, 42}));
    EXPECT_EQ(sleeper->total(), 0);
}

TEST_F(ProcessQuitterTest, ForceQuitOfAnApplicationKillsItsHelpersAtOnce) {
    applications.applications = {42};
    EXPECT_EQ(quit(42, {42, 43, 44}, true), std::nullopt);
    EXPECT_EQ(applications.quits, (std::vector<std::pair<Pid, bool>>{{42, true}}));
    EXPECT_EQ(signals.sent(), (Sent{{43, SIGKILL}, {44, SIGKILL}}));
    quitter.waitForSweeps();
    EXPECT_EQ(sleeper->total(), 0);
}

TEST_F(ProcessQuitterTest, QuitOfAnApplicationEndsItsHelpersOnceItHasGone) {
    applications.applications = {42};
    sleeper->onSlept = [this](double total) {
        if (total == 3.0) table.markExited(42);  // exits before the second probe
    };
    EXPECT_EQ(quit(42, {42, 43, 44}), std::nullopt);
    quitter.waitForSweeps();
    EXPECT_EQ(applications.quits, (std::vector<std::pair<Pid, bool>>{{42, false}}));
    EXPECT_EQ(signals.sent(), (Sent{{42, 0}, {43, SIGTERM}, {44, SIGTERM}}));
    EXPECT_EQ(sleeper->total(), 3.0);
}

TEST_F(ProcessQuitterTest, AnApplicationThatStaysKeepsItsHelpers) {
    applications.applications = {42};
    EXPECT_EQ(quit(42, {42, 43}), std::nullopt);
    quitter.waitForSweeps();
    EXPECT_EQ(signals.sent(), (Sent{{42, 0}, {42, 0}, {42, 0}, {42, 0}, {42, 0}}));
    EXPECT_EQ(sleeper->total(), 7.5);

    // Without helpers there is nothing to sweep.
    EXPECT_EQ(quit(42, {42}), std::nullopt);
    quitter.waitForSweeps();
    EXPECT_EQ(sleeper->total(), 7.5);
}

// A row's pid may be seconds old at the click: when it has passed to a later process
// meanwhile, the process that was sampled is gone and nothing else is signalled.
TEST_F(ProcessQuitterTest, APidReusedSinceTheSampleIsLeftAlone) {
    table.add({.pid = 42, .started = 1'000, .path = "/usr/bin/worker"});
    table.add({.pid = 43, .ppid = 42, .started = 1'100});
    table.add({.pid = 44, .ppid = 42, .started = 1'200});
    const std::vector<ProcessQuitter::Pinned> members{{42, 1'000}, {43, 1'100}, {44, 1'200}};
    table.add({.pid = 42, .started = 5'000, .path = "/usr/bin/other"});
    table.add({.pid = 43, .started = 5'100});
    for (const bool app : {false, true}) {
        for (const bool force : {false, true}) {
            applications.applications = app ? std::set<Pid>{42} : std::set<Pid>{};
            EXPECT_EQ(quitter.quit({42, 1'000}, "Worker", members, force), std::nullopt);
        }
    }
    quitter.waitForSweeps();
    EXPECT_TRUE(applications.quits.empty());
    // Only the member still sampled as it is now got anything.
    for (const auto& [pid, signal] : signals.sent()) EXPECT_EQ(pid, 44) << signal;

    // Unknown start times (0) stand for whatever process has the pid.
    EXPECT_EQ(quitter.pinned(42, 0), (ProcessQuitter::Pinned{42, 5'000}));
    EXPECT_EQ(quitter.pinned(42, 1'000), (ProcessQuitter::Pinned{42, 1'000}));
}

TEST(ProcessQuitterRealTest, QuitsASpawnedChildAndItsHelpers) {
    for (const bool force : {false, true}) {
        SpawnedProcess main = SpawnedProcess::idle();
        SpawnedProcess helper = SpawnedProcess::idle();
        SpawnedProcess other = SpawnedProcess::idle();
        FakeApplications applications;
        ProcessQuitter quitter(ProcessTable::system(), ProcessSignals::system(), applications,
                               std::make_shared<ManualSleeper>(std::make_shared<ManualClock>()));
        EXPECT_EQ(quitter.quit(main.pid(), "sleep", {main.pid(), helper.pid(), other.pid()}, force),
                  std::nullopt);
        for (SpawnedProcess* child : {&main, &helper, &other}) {
            const auto status = child->reap();
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(WTERMSIG(*status), force ? SIGKILL : SIGTERM);
        }
    }
}

TEST(ProcessQuitterRealTest, HelpersOfASpawnedApplicationFollowIt) {
    SpawnedProcess app = SpawnedProcess::idle();
    SpawnedProcess helper = SpawnedProcess::idle();
    FakeApplications applications;
    applications.applications = {app.pid()};
    applications.onQuit = [](Pid pid) { ProcessSignals::system().send(pid, SIGTERM); };
    // Each wait lasts until the application has really exited.
    class UntilExited final : public Sleeper {
    public:
        explicit UntilExited(const SpawnedProcess& app) : app_(app) {}
        void sleep(double) override { app_.waitUntilExited(); }

    private:
        const SpawnedProcess& app_;
    };
    ProcessQuitter quitter(ProcessTable::system(), ProcessSignals::system(), applications,
                           std::make_shared<UntilExited>(app));
    EXPECT_EQ(quitter.quit(app.pid(), "app", {app.pid(), helper.pid()}, false), std::nullopt);
    quitter.waitForSweeps();
    const auto status = helper.reap();
    ASSERT_TRUE(status);
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

/// A child created on a pid of the test's choosing (which needs the right to
/// administer the pid namespace); it sleeps until it is killed and reaped here.
class ChildOnPid {
public:
    /// Nothing when the system does not allow it, or the pid is taken.
    static std::optional<ChildOnPid> create(Pid pid) {
        pid_t wanted[1] = {pid};
        clone_args args{};
        args.exit_signal = SIGCHLD;
        args.set_tid = reinterpret_cast<std::uint64_t>(wanted);
        args.set_tid_size = 1;
        const long child = ::syscall(SYS_clone3, &args, sizeof args);
        if (child == 0) {
            for (;;) ::pause();
        }
        if (child < 0) return std::nullopt;
        return ChildOnPid(Pid(child));
    }
    ChildOnPid(ChildOnPid&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}
    ~ChildOnPid() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Pid pid() const { return pid_; }
    /// Whether it still runs, unsignalled.
    bool running() const {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

private:
    explicit ChildOnPid(Pid pid) : pid_(pid) {}
    Pid pid_ = 0;
};

// The sweep runs seconds after the quit; by then a helper may have exited and
// an unrelated process may hold its pid. Only the processes named at the quit
// are signalled.
TEST(ProcessQuitterRealTest, AHelperPidTakenByAnotherProcessBeforeTheSweepIsLeftAlone) {
    SpawnedProcess app = SpawnedProcess::idle();
    SpawnedProcess leaving = SpawnedProcess::idle();
    SpawnedProcess staying = SpawnedProcess::idle();
    const Pid reused = leaving.pid();
    FakeApplications applications;
    applications.applications = {app.pid()};
    // Start times count in clock ticks: let the newcomer start in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::optional<ChildOnPid> newcomer;
    class BeforeTheFirstProbe final : public Sleeper {
    public:
        explicit BeforeTheFirstProbe(std::function<void()> act) : act_(std::move(act)) {}
        void sleep(double) override {
            if (act_) std::exchange(act_, nullptr)();
        }

    private:
        std::function<void()> act_;
    };
    auto sleeper = std::make_shared<BeforeTheFirstProbe>([&] {
        ::kill(app.pid(), SIGKILL);
        app.reap();
        ::kill(leaving.pid(), SIGKILL);
        leaving.reap();
        if (auto child = ChildOnPid::create(reused)) newcomer.emplace(std::move(*child));
    });
    ProcessQuitter quitter(ProcessTable::system(), ProcessSignals::system(), applications, sleeper);
    EXPECT_EQ(quitter.quit(app.pid(), "app", {app.pid(), leaving.pid(), staying.pid()}, false), std::nullopt);
    quitter.waitForSweeps();
    if (!newcomer) GTEST_SKIP() << "a process cannot be created on a chosen pid here";
    ASSERT_EQ(newcomer->pid(), reused);

    const auto status = staying.reap();  // the sweep did run
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_TRUE(newcomer->running());
}

TEST(ProcessQuitterRealTest, AnotherUsersProcessIsNeverSignalled) {
    SpawnedProcess foreign = SpawnedProcess::idleAsNobody();
    SpawnedProcess mine = SpawnedProcess::idle();
    RecordingProcessSignals recording(ProcessTable::system());
    FakeApplications applications;
    auto clock = std::make_shared<ManualClock>();
    ProcessQuitter quitter(ProcessTable::system(), recording, applications,
                           std::make_shared<ManualSleeper>(clock));

    EXPECT_EQ(quitter.quit(foreign.pid(), "sleep", {foreign.pid(), mine.pid()}, true),
              "sleep belongs to another user or to macOS, so Halvex can't stop it.");
    EXPECT_EQ(quitter.quit(mine.pid(), "sleep", {mine.pid(), foreign.pid(), ::getpid(), 1, 0}, true),
              std::nullopt);
    EXPECT_EQ(recording.sent(), (Sent{{mine.pid(), SIGKILL}}));

    // Through the real delivery too, the other user's process survives.
    ProcessQuitter real(ProcessTable::system(), ProcessSignals::system(), applications,
                        std::make_shared<ManualSleeper>(clock));
    EXPECT_EQ(real.quit(foreign.pid(), "sleep", {}, true),
              "sleep belongs to another user or to macOS, so Halvex can't stop it.");
    EXPECT_EQ(ProcessSignals::system().send(foreign.pid(), 0), EPERM);
    EXPECT_EQ(::kill(foreign.pid(), 0), 0);
    // The delivery itself never takes the group or broadcast forms of kill().
    EXPECT_EQ(ProcessSignals::system().send(0, 0), ESRCH);
    EXPECT_EQ(ProcessSignals::system().send(-1, 0), ESRCH);
}

TEST(ProcessQuitterRealTest, APidReusedBetweenTheSampleAndTheClickQuitsNothing) {
    FakeApplications applications;
    ProcessQuitter quitter(ProcessTable::system(), ProcessSignals::system(), applications,
                           std::make_shared<ManualSleeper>(std::make_shared<ManualClock>()));
    SpawnedProcess sampled = SpawnedProcess::idle();
    const Pid pid = sampled.pid();
    const auto basics = ProcessTable::system().basics(pid);
    ASSERT_TRUE(basics);
    const ProcessQuitter::Pinned row{pid, basics->startedMicros};
    // Start times count in clock ticks: let the newcomer start in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
    sampled.reap();
    auto newcomer = ChildOnPid::create(pid);
    if (!newcomer) GTEST_SKIP() << "a process cannot be created on a chosen pid here";
    ASSERT_EQ(newcomer->pid(), pid);

    for (const bool force : {false, true}) {
        EXPECT_EQ(quitter.quit(row, "sleep", {row}, force), std::nullopt);
    }
    EXPECT_TRUE(newcomer->running());
}

}  // namespace
}  // namespace halvex
