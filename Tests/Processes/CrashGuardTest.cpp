#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "Halvex/Processes/CrashGuard.h"
#include "RealProcesses.h"

namespace halvex {
namespace {

using test::eventually;
using test::schedulerState;
using test::SpawnedProcess;

/// A limiter in a process of its own that holds `target` stopped; returns once it does.
SpawnedProcess startLimiter(Pid target, const std::string& how, test::OutputPipe& output) {
    SpawnedProcess::Options options;
    options.output = output.writer();
    // Under the address sanitizer the fatal signal would end in its report instead.
    options.environment = {"ASAN_OPTIONS=handle_segv=0"};
    SpawnedProcess limiter(CAPENGINE_TEST_HELPER,
                           {"capengine-test-helper", "limit", std::to_string(target), how}, options);
    output.closeWriter();
    if (output.line() != "ready") throw std::runtime_error("the limiter did not stop its target");
    return limiter;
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
        slots.fill({});  // every membership pass looks after the guardian
        return CrashGuard::guardianPid() != first;
    }));
    EXPECT_GT(CrashGuard::guardianPid(), 0);
    EXPECT_NE(schedulerState(CrashGuard::guardianPid()), '?');
    pipe.closeWriter();
    EXPECT_TRUE(pipe.endsWithin(5.0));  // the guardian closed its copy
}

TEST(CrashGuardTest, ALimiterDyingBySegvContinuesWhatItStopped) {
    SpawnedProcess target = SpawnedProcess::idle();
    test::OutputPipe output;
    // Its guardian is gone first, so that only the signal handler can do it.
    SpawnedProcess limiter = startLimiter(target.pid(), "segv", output);
    const auto status = limiter.reap();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGSEGV);  // it still dies as it would have
    EXPECT_TRUE(eventually([&] { return schedulerState(target.pid()) != 'T'; }));
}

TEST(CrashGuardTest, ALimiterKilledOutrightIsCoveredByItsGuardian) {
    SpawnedProcess target = SpawnedProcess::idle();
    test::OutputPipe output;
    SpawnedProcess limiter = startLimiter(target.pid(), "wait", output);
    ASSERT_EQ(schedulerState(target.pid()), 'T');
    ::kill(limiter.pid(), SIGKILL);
    ASSERT_TRUE(limiter.reap());
    EXPECT_TRUE(eventually([&] { return schedulerState(target.pid()) != 'T'; }));
}

TEST(CrashGuardTest, TermIsNotTheHandlersToTake) {
    SpawnedProcess target = SpawnedProcess::idle();
    test::OutputPipe output;
    SpawnedProcess limiter = startLimiter(target.pid(), "term", output);
    ::kill(limiter.pid(), SIGTERM);
    const auto status = limiter.reap();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    // The application ends on SIGTERM in order, lifting its limits itself; this
    // helper does not, and without its guardian nothing else does.
    EXPECT_EQ(schedulerState(target.pid()), 'T');
    ::kill(target.pid(), SIGCONT);
}

}  // namespace
}  // namespace halvex
