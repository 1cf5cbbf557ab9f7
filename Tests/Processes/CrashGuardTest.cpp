#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Processes/CrashGuard.h"
#include "Halvex/Processes/CrashGuardian.h"
#include "Platform/ParseNumber.h"
#include "Platform/Process/BackgroundBand.h"
#include "Platform/Process/PidFd.h"
#include "Platform/Process/ServiceManager.h"
#include "Platform/Process/SignalSafeProcess.h"
#include "Platform/Subprocess.h"
#include "RealProcesses.h"
#include "Support/RecordingServiceManager.h"

namespace halvex {
namespace {

using test::eventually;
using test::schedulerState;
using test::SpawnedProcess;

/// The limiter's own child, held by a descriptor so that the test can end it
/// without ever reaching a later process with its pid.
class LimitedChild {
public:
    explicit LimitedChild(Pid pid) : pid_(pid), handle_(PidFd::open(pid)) {}
    LimitedChild(LimitedChild&&) = default;
    ~LimitedChild() {
        handle_.sendSignal(SIGCONT);
        handle_.sendSignal(SIGKILL);
    }
    Pid pid() const { return pid_; }
    int nice() const {
        const auto threads = BackgroundBand().threadPriorities(pid_);
        return threads.empty() ? -100 : threads.front().nice;
    }

private:
    Pid pid_;
    PidFd handle_;
};

/// A limiter in a process of its own that holds a child of its own under a
/// limit of `kind`; returns once it does.
struct Limiter {
    SpawnedProcess process;
    LimitedChild child;
};

Limiter startLimiter(const std::string& kind, const std::string& how, bool newSession = false) {
    test::OutputPipe output;
    SpawnedProcess::Options options;
    options.output = output.writer();
    options.newSession = newSession;
    // Under the address sanitizer the fatal signal would end in its report instead.
    options.environment = {"ASAN_OPTIONS=handle_segv=0"};
    SpawnedProcess limiter(CAPENGINE_TEST_HELPER, {"capengine-test-helper", "limit", kind, how}, options);
    output.closeWriter();
    const std::string line = output.line();
    const auto pid = line.starts_with("ready ") ? parseNumber<Pid>(line.substr(6)) : std::nullopt;
    if (!pid || *pid <= 1) throw std::runtime_error("the limiter did not hold its child: " + line);
    return Limiter{std::move(limiter), LimitedChild(*pid)};
}

TEST(CrashGuardTest, SignalsInTheirOrderWithoutTerm) {
    const std::array<int, 9> expected = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT,
                                         SIGFPE,  SIGINT, SIGHUP, SIGQUIT};
    EXPECT_EQ(CrashGuard::signals(), expected);
}

TEST(CrashGuardTest, TheGuardianComesBackWhenKilledAndHoldsNothingOfTheApplication) {
    CrashGuardSlots& slots = CrashGuard::install();
    const Pid first = CrashGuard::guardianPid();
    ASSERT_GT(first, 0);
    test::OutputPipe pipe;  // open in this process when the next guardian is forked
    ::kill(first, SIGKILL);
    ASSERT_TRUE(eventually([&] {
        slots.clear();  // every membership pass looks after the guardian
        return CrashGuard::guardianPid() != first;
    }));
    EXPECT_GT(CrashGuard::guardianPid(), 0);
    EXPECT_NE(schedulerState(CrashGuard::guardianPid()), '?');
    pipe.closeWriter();
    EXPECT_TRUE(pipe.endsWithin(5.0));  // the guardian closed its copy
}

TEST(CrashGuardTest, ALimiterDyingBySegvContinuesWhatItStopped) {
    // Its guardian is gone first, so that only the signal handler can do it.
    Limiter limiter = startLimiter("pause", "segv");
    const auto status = limiter.process.reap();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGSEGV);  // it still dies as it would have
    EXPECT_TRUE(eventually([&] { return schedulerState(limiter.child.pid()) != 'T'; }));
}

// The slots trail membership by up to a pass: by the crash, a slotted pid may belong
// to a newcomer, perhaps one its user stopped. The handler checks each start too.
TEST(CrashGuardTest, ACrashContinuesOnlyTheProcessWithTheSlottedStart) {
    const auto clock = SignalSafeProcess::systemStartClock();
    SpawnedProcess ours = SpawnedProcess::idle();
    SpawnedProcess newcomer = SpawnedProcess::idle();
    const struct {
        const SpawnedProcess* process;
        std::int64_t slotShift;  ///< the slotted start against the process's own
        char stateAfter;
    } cases[] = {{&ours, 0, 'S'}, {&newcomer, -1'000'000, 'T'}, {&newcomer, +1'000'000, 'T'}};
    for (const auto& c : cases) {
        ::kill(c.process->pid(), SIGSTOP);
        ASSERT_TRUE(eventually([&] { return schedulerState(c.process->pid()) == 'T'; }));
        const std::uint64_t slotted = SignalSafeProcess::startedMicros(c.process->pid(), clock) + c.slotShift;
        SpawnedProcess::Options options;
        options.environment = {"ASAN_OPTIONS=handle_segv=0"};
        SpawnedProcess crashing(
            CAPENGINE_TEST_HELPER,
            {"capengine-test-helper", "crash", std::to_string(c.process->pid()), std::to_string(slotted)},
            options);
        const auto status = crashing.reap();
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << "status " << *status;
        if (c.stateAfter == 'T') {
            EXPECT_EQ(schedulerState(c.process->pid()), 'T') << "a newcomer was continued";
        } else {
            EXPECT_TRUE(eventually([&] { return schedulerState(c.process->pid()) != 'T'; }));
        }
    }
}

TEST(CrashGuardTest, ALimiterKilledOutrightIsCoveredByItsGuardian) {
    Limiter limiter = startLimiter("pause", "wait");
    ASSERT_EQ(schedulerState(limiter.child.pid()), 'T');
    ::kill(limiter.process.pid(), SIGKILL);
    ASSERT_TRUE(limiter.process.reap());
    EXPECT_TRUE(eventually([&] { return schedulerState(limiter.child.pid()) != 'T'; }));
}

// A shell's `kill -9 %job` or a supervisor ends the application's whole
// process group at once: the guardian, in a group of its own, outlives it.
TEST(CrashGuardTest, KillingTheLimitersWholeGroupLeavesNothingStoppedOrBanded) {
    Limiter paused = startLimiter("pause", "wait", true);
    ASSERT_EQ(schedulerState(paused.child.pid()), 'T');
    const bool bandAvailable = BackgroundBand().available();
    std::optional<Limiter> banded;
    if (bandAvailable) {
        banded.emplace(startLimiter("band", "wait", true));
        ASSERT_EQ(banded->child.nice(), BackgroundBand::bandNice);
    }
    for (Limiter* limiter : {&paused, banded ? &*banded : nullptr}) {
        if (limiter == nullptr) continue;
        ASSERT_EQ(::getpgid(limiter->process.pid()), limiter->process.pid());
        ASSERT_EQ(::kill(-limiter->process.pid(), SIGKILL), 0);
        ASSERT_TRUE(limiter->process.reap());
    }
    EXPECT_TRUE(eventually([&] { return schedulerState(paused.child.pid()) != 'T'; }));
    if (!bandAvailable) GTEST_SKIP() << "no background band that can be left here";
    EXPECT_TRUE(eventually([&] { return banded->child.nice() == 0; }));
}

TEST(CrashGuardTest, TheGuardianAsksTheServiceManagerForAScopeOfItsOwn) {
    auto* block = static_cast<CrashGuardBlock*>(
        ::mmap(nullptr, sizeof(CrashGuardBlock), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    std::memset(static_cast<void*>(block), 0, sizeof(CrashGuardBlock));
    const auto clock = SignalSafeProcess::systemStartClock();
    for (const int answer : {0, ECONNREFUSED}) {
        test::RecordingServiceManager manager;
        manager.result = answer;
        const CrashGuardian guardian = CrashGuardian::start(block, clock, &manager);
        ASSERT_GT(guardian.pid(), 0);
        const std::vector<test::RecordingServiceManager::Scope> expected = {
            {"halvex-guard-" + std::to_string(guardian.pid()) + ".scope", guardian.pid(),
             "Halvex crash guardian"}};
        EXPECT_EQ(manager.scopes(), expected);
        EXPECT_EQ(guardian.ownScope(), answer == 0);
        EXPECT_TRUE(guardian.alive()) << "without a manager it runs all the same";
    }
    ::munmap(block, sizeof(CrashGuardBlock));
}

// A desktop session stops an application by killing its whole control group: the
// guardian, in a scope of its own, continues what the application had stopped.
TEST(CrashGuardTest, KillingTheApplicationsControlGroupLeavesNothingStopped) {
    SpawnedProcess probe = SpawnedProcess::idle();
    const std::string probeScope = "halvex-test-probe-" + std::to_string(probe.pid()) + ".scope";
    if (const int error = ServiceManager::user().startTransientScope(probeScope, probe.pid(), "Halvex test");
        error != 0) {
        GTEST_SKIP() << "no user service manager reachable over the session bus here ("
                     << std::strerror(error) << "): the next start's recovery is the only fallback";
    }
    SpawnedProcess victim = SpawnedProcess::idle();
    test::OutputPipe output;
    SpawnedProcess::Options options;
    options.output = output.writer();
    SpawnedProcess limiter(CAPENGINE_TEST_HELPER,
                           {"capengine-test-helper", "hold", std::to_string(victim.pid())}, options);
    output.closeWriter();
    ASSERT_EQ(output.line(), "ready");
    ASSERT_EQ(schedulerState(victim.pid()), 'T');
    // The limiter stands for the application: in a scope of its own, which is then killed whole.
    const std::string appScope = "halvex-test-app-" + std::to_string(limiter.pid()) + ".scope";
    ASSERT_EQ(ServiceManager::user().startTransientScope(appScope, limiter.pid(), "Halvex test application"),
              0);
    Subprocess::Options capture;
    capture.captureOutput = true;
    capture.captured = Subprocess::Options::Streams::outputAndError;
    const auto killed = Subprocess::run(SpawnedProcess::findProgram("systemctl"),
                                        {"--user", "kill", "--signal=SIGKILL", appScope}, capture);
    ASSERT_TRUE(killed.succeeded()) << killed.output;
    ASSERT_TRUE(limiter.reap());
    EXPECT_TRUE(eventually([&] { return schedulerState(victim.pid()) != 'T'; }));
}

TEST(CrashGuardTest, TermIsNotTheHandlersToTake) {
    Limiter limiter = startLimiter("pause", "term");
    ::kill(limiter.process.pid(), SIGTERM);
    const auto status = limiter.process.reap();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    // The application ends on SIGTERM in order, lifting its limits itself; this
    // helper does not, and without its guardian nothing else does.
    EXPECT_EQ(schedulerState(limiter.child.pid()), 'T');
}

// The slots trail membership by up to a pass: a slotted pid may by now belong
// to a later process that its owner stopped. The guardian checks each start.
TEST(CrashGuardTest, TheGuardianActsOnlyOnProcessesWithTheSlottedStart) {
    auto* block = static_cast<CrashGuardBlock*>(
        ::mmap(nullptr, sizeof(CrashGuardBlock), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    const auto clock = SignalSafeProcess::systemStartClock();
    const auto started = [&](const SpawnedProcess& child) {
        return SignalSafeProcess::startedMicros(child.pid(), clock);
    };
    SpawnedProcess ours = SpawnedProcess::idle();
    SpawnedProcess newcomer = SpawnedProcess::idle();  // stands for a later process on a slotted pid
    for (const SpawnedProcess* child : {&ours, &newcomer}) ::kill(child->pid(), SIGSTOP);
    ASSERT_TRUE(eventually([&] { return schedulerState(newcomer.pid()) == 'T'; }));
    block->stopped[0] = ours.pid();
    block->stoppedStarted[0] = started(ours);
    block->stopped[1] = newcomer.pid();
    block->stoppedStarted[1] = started(newcomer) - 1'000'000;

    const BackgroundBand band;
    SpawnedProcess bandedOurs = SpawnedProcess::idle();
    SpawnedProcess bandedNewcomer = SpawnedProcess::idle();
    if (band.available()) {
        for (const SpawnedProcess* child : {&bandedOurs, &bandedNewcomer}) {
            BackgroundBand::Record record;
            ASSERT_EQ(band.enter(child->pid(), record), 0);
        }
        block->banded[0] = bandedOurs.pid();
        block->bandedStarted[0] = started(bandedOurs);
        block->banded[1] = bandedNewcomer.pid();
        block->bandedStarted[1] = started(bandedNewcomer) + 1'000'000;
    }
    {
        const CrashGuardian guardian = CrashGuardian::start(block, clock);
        ASSERT_GT(guardian.pid(), 0);
    }  // the application is gone
    EXPECT_TRUE(eventually([&] { return schedulerState(ours.pid()) != 'T'; }));
    EXPECT_EQ(schedulerState(newcomer.pid()), 'T');
    if (band.available()) {
        const auto niceOf = [&](const SpawnedProcess& child) {
            return band.threadPriorities(child.pid()).at(0).nice;
        };
        EXPECT_TRUE(eventually([&] { return niceOf(bandedOurs) == 0; }));
        EXPECT_EQ(niceOf(bandedNewcomer), BackgroundBand::bandNice);
    }
    ::munmap(block, sizeof(CrashGuardBlock));
}

}  // namespace
}  // namespace halvex
