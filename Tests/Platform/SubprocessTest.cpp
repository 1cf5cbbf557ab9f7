#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/Subprocess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

const std::string shell = "/bin/sh";

SubprocessResult runShell(const std::string& script, bool capture = true) {
    Subprocess::Options options;
    options.captureOutput = capture;
    return Subprocess::run(shell, {"-c", script}, options);
}

TEST(SubprocessTest, PassesTheArgumentVectorAsItIsWithoutAShell) {
    Subprocess::Options options;
    options.captureOutput = true;
    const auto result = Subprocess::run("/bin/echo", {"two words", "$HOME", "; false", "*"}, options);
    EXPECT_TRUE(result.launched);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "two words $HOME ; false *\n");
    EXPECT_FALSE(result.outputTruncated);
}

TEST(SubprocessTest, ReportsTheExitStatusOrTheSignal) {
    const auto exited = runShell("echo partial; exit 3");
    EXPECT_TRUE(exited.launched);
    EXPECT_FALSE(exited.succeeded());
    EXPECT_FALSE(exited.terminatedBySignal);
    EXPECT_EQ(exited.exitStatus, 3);
    EXPECT_EQ(exited.output, "partial\n");

    const auto killed = runShell("kill -TERM $$");
    EXPECT_TRUE(killed.terminatedBySignal);
    EXPECT_EQ(killed.exitStatus, SIGTERM);
}

TEST(SubprocessTest, AProgramThatCannotStartIsNotAnExitStatus) {
    const auto missing = Subprocess::run("/nonexistent/program", {"-g"});
    EXPECT_FALSE(missing.launched);
    EXPECT_EQ(missing.launchError, ENOENT);
    EXPECT_EQ(missing.launchErrorText, "could not launch /nonexistent/program: No such file or directory");
    EXPECT_FALSE(missing.succeeded());

    const auto relative = Subprocess::run("bin/sh", {});
    EXPECT_FALSE(relative.launched);
    EXPECT_EQ(relative.launchError, EINVAL);

    const auto directory = Subprocess::run("/tmp", {});  // a directory
    EXPECT_FALSE(directory.launched);
    EXPECT_EQ(directory.launchError, EACCES);
}

TEST(SubprocessTest, StandardErrorAndUncapturedOutputGoNowhereAndInputIsEmpty) {
    EXPECT_EQ(runShell("echo out; echo err >&2").output, "out\n");
    const auto uncaptured = runShell("echo out", false);
    EXPECT_TRUE(uncaptured.succeeded());
    EXPECT_EQ(uncaptured.output, "");
    // Reading standard input ends at once instead of waiting for a terminal.
    EXPECT_EQ(runShell("cat; echo done").output, "done\n");
}

TEST(SubprocessTest, TheProgramStartsWithCleanSignalsAndNoInheritedDescriptors) {
    // Blocked in the caller, as a daemon blocks the signals it reads from a descriptor.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    const auto killed = runShell("kill -TERM $$; echo survived");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_TRUE(killed.terminatedBySignal);
    EXPECT_EQ(killed.output, "");

    const int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(inheritable, 3);
    const auto probe = runShell("test -e /proc/$$/fd/" + std::to_string(inheritable) + " && echo open");
    ::close(inheritable);
    EXPECT_EQ(probe.output, "");
}

TEST(SubprocessTest, TheProgramSeesTheSameRootPrefix) {
    test::TempRoot root;  // set for this process only, not in its environment
    Subprocess::Options options;
    options.captureOutput = true;
    EXPECT_EQ(Subprocess::run("/bin/sh", {"-c", "echo \"$HALVEX_ROOT\""}, options).output,
              root.path() + "\n");
}

TEST(SubprocessTest, OutputPastTheLimitIsDrainedAndDropped) {
    Subprocess::Options options;
    options.captureOutput = true;
    options.outputLimit = 10;
    const auto result = Subprocess::run("/usr/bin/head", {"-c", "1000000", "/dev/zero"}, options);
    EXPECT_TRUE(result.succeeded());  // it never blocked on a full pipe
    EXPECT_EQ(result.output, std::string(10, '\0'));
    EXPECT_TRUE(result.outputTruncated);
}

}  // namespace
}  // namespace halvex
