#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Platform/RunningPrograms.h"
#include "Platform/Subprocess.h"
#include "Support/ScopedEnvironment.h"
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

/// The number in the file at `path`, once the file holds a whole line; 0 if it never does.
pid_t pidWrittenTo(const std::string& path) {
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream file(path);
        std::string line;
        if (std::getline(file, line) && file.good()) return static_cast<pid_t>(std::stol(line));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

/// Whether `pid` is gone, or a zombie left for someone else to reap, within a few seconds.
bool endsSoon(pid_t pid) {
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const auto state = line.rfind(')');
        if (state != std::string::npos && line.substr(state + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SubprocessTest, AProgramPastItsTimeIsKilledWithWhatItStarted) {
    test::TempDirectory folder;
    const std::string started = folder.file("started");
    struct Case {
        const char* name;
        std::string script;
        bool capture;
        bool timedOut;
    };
    const Case cases[] = {
        // Waits for ever, as on a FIFO nobody writes to.
        {"waiting itself", "sleep 100 & echo $! > " + started + "; wait", false, true},
        // Ends at once, but what it started holds the output open.
        {"leaving a writer behind", "sleep 100 & echo $! > " + started + "; echo early", true, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(started);
        Subprocess::Options options;
        options.captureOutput = c.capture;
        options.timeLimit = 0.5;
        const auto begun = std::chrono::steady_clock::now();
        const auto result = Subprocess::run(shell, {"-c", c.script}, options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        EXPECT_TRUE(result.launched) << c.name;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.name;
        EXPECT_EQ(result.terminatedBySignal, c.timedOut) << c.name;
        EXPECT_EQ(result.exitStatus, c.timedOut ? SIGKILL : 0) << c.name;
        EXPECT_EQ(result.output, c.capture ? "early\n" : "") << c.name;
        EXPECT_GE(seconds, 0.5) << c.name;
        EXPECT_LT(seconds, 30.0) << c.name;
        const pid_t left = pidWrittenTo(started);
        ASSERT_NE(left, 0) << c.name;
        EXPECT_TRUE(endsSoon(left)) << c.name << ": what the program started outlived its time";
    }
}

TEST(SubprocessTest, ProgramsStillRunningAreKilledWhenThisProcessEnds) {
    test::TempDirectory folder;
    const std::string started = folder.file("started");
    // What the exit handler does, without ending the test program: kill the groups of the
    // programs being waited for, whose waits then end.
    std::atomic<bool> running = true;
    SubprocessResult result;
    std::thread waiting([&] {
        result = Subprocess::run(shell, {"-c", "sleep 100 & echo $! > " + started + "; wait"});
        running = false;
    });
    const pid_t left = pidWrittenTo(started);
    EXPECT_NE(left, 0);
    EXPECT_TRUE(running);
    // Listed from its fork, before it could write: one kill is enough.
    RunningPrograms::killAll();
    waiting.join();
    EXPECT_TRUE(result.terminatedBySignal);
    EXPECT_EQ(result.exitStatus, SIGKILL);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(endsSoon(left));
    // A program that ended is no longer among them.
    EXPECT_TRUE(Subprocess::run(shell, {"-c", "exit 0"}).succeeded());
    RunningPrograms::killAll();
}

// The exit's kill came while a program already ran, and had started another, but before
// the thread that started it had learned that its exec succeeded: both were missed.
TEST(SubprocessTest, AProgramIsKilledAtExitEvenBeforeItsStartIsConfirmed) {
    test::TempDirectory folder;
    const std::string started = folder.file("started");
    pid_t left = 0;
    Subprocess::Options options;
    options.forked = [&](pid_t) {
        // The program runs on meanwhile; this thread hears of its exec only after the kill.
        left = pidWrittenTo(started);
        RunningPrograms::killAll();
    };
    const auto result =
        Subprocess::run(shell, {"-c", "sleep 100 & echo $! > " + started + "; wait"}, options);
    EXPECT_TRUE(result.launched);
    EXPECT_TRUE(result.terminatedBySignal);
    EXPECT_EQ(result.exitStatus, SIGKILL);
    EXPECT_FALSE(result.timedOut) << "missed by the kill, it ran until its time was up";
    ASSERT_NE(left, 0);
    EXPECT_TRUE(endsSoon(left)) << "what it started outlived the kill";
}

// Once the exit has killed the programs it waited for, a thread still running may ask for
// another: it is refused, not left to outlive the process. The test runs in a process of its
// own, started afresh, so that its handler is registered before the list's own and runs after
// it.
TEST(SubprocessDeathTest, AProgramAskedForAfterTheExitsKillIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                errno = 0;
                const pid_t pid = RunningPrograms::forkLeader([] { ::_exit(0); });
                ::_exit(pid == -1 && errno == ECANCELED ? 3 : 4);
            });
            // Makes the list, and registers its handler.
            RunningPrograms::isListed(0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

// Listed from the fork until it is reaped; a program whose exec failed is not left on the
// list, where the exit's kill would reach whoever takes its number later.
TEST(SubprocessTest, AProgramIsListedFromItsForkUntilItIsReapedOrItsExecFails) {
    const struct {
        std::string path;
        bool launched;
    } cases[] = {{"/nonexistent/program", false}, {shell, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        pid_t forked = 0;
        Subprocess::Options options;
        options.forked = [&forked](pid_t pid) {
            forked = pid;
            EXPECT_TRUE(RunningPrograms::isListed(pid));
        };
        EXPECT_EQ(Subprocess::run(c.path, {"-c", "exit 0"}, options).launched, c.launched);
        ASSERT_NE(forked, 0);
        EXPECT_FALSE(RunningPrograms::isListed(forked));
    }
}

TEST(SubprocessTest, FindsProgramsOnlyInTheAbsoluteFoldersOfThePath) {
    test::TempDirectory folder;
    const std::string first = folder.file("first");
    const std::string second = folder.file("second");
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const auto makeFile = [](const std::string& path, std::filesystem::perms mode) {
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, mode);
    };
    const auto executable = std::filesystem::perms::owner_all;
    makeFile(first + "/plain", std::filesystem::perms::owner_read);  // not executable
    makeFile(second + "/plain", executable);
    makeFile(second + "/tool", executable);
    std::filesystem::create_directories(first + "/folder");
    makeFile(second + "/folder", executable);
    const std::string relative = std::filesystem::relative(second).string();
    test::ScopedEnvironment path("PATH", ("relative:" + relative + ":" + first + ":" + second + "/").c_str());
    EXPECT_EQ(Subprocess::findInPath("plain"), second + "/plain");
    EXPECT_EQ(Subprocess::findInPath("tool"), second + "/tool");
    EXPECT_EQ(Subprocess::findInPath("folder"), second + "/folder");
    EXPECT_EQ(Subprocess::findInPath("missing"), std::nullopt);
    EXPECT_EQ(Subprocess::findInPath("second/tool"), std::nullopt);
    EXPECT_EQ(Subprocess::findInPath(""), std::nullopt);
}

}  // namespace
}  // namespace halvex
