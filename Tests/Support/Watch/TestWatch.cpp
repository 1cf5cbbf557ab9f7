// Every test program's watch over its own run, registered before main runs, so that each
// program has it whatever its main does:
// - a watchdog: a suite runs in one process (cmake/DiscoverTests.cmake), so a test that hangs
//   would hold the whole suite until ctest's time-out for all of its tests; instead, once one
//   test (or the gap between two) has run for HALVEX_TEST_WATCHDOG_SECONDS (300 by default,
//   0 for never), the run prints the test's name and ends with status 124;
// - the skip report: a test that skips itself passes inside a suite's run, so each skip is
//   appended, with its reason, to the file HALVEX_SKIP_REPORT names, for scripts/test.sh to
//   list and judge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

/// How long a test may run before the watchdog ends the run; none when it never does.
double watchdogSeconds() {
    const char* given = std::getenv("HALVEX_TEST_WATCHDOG_SECONDS");
    if (given == nullptr || *given == '\0') return 300;
    return std::strtod(given, nullptr);
}

/// The test's full name, parameterised ones included, as ctest and --gtest_filter take it.
std::string fullName(const testing::TestInfo& test) {
    return std::string(test.test_suite_name()) + "." + test.name();
}

/// Writes `text` to standard error at once, in one write: the run ends right after it.
void tell(const std::string& text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

/// What the watchdog watches: where the run is and since when. Never freed: the watchdog's
/// thread may still read it while the program's statics go.
struct RunPlace {
    std::mutex mutex;
    std::condition_variable changed;
    std::string place = "the start of the run";
    Clock::time_point since = Clock::now();
    bool ended = false;

    void mark(std::string now) {
        const std::lock_guard lock(mutex);
        place = std::move(now);
        since = Clock::now();
    }

    /// Ends the run once one place has lasted `seconds`; returns when the run ends.
    void watch(double seconds) {
        const auto limit =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        std::unique_lock lock(mutex);
        while (!ended) {
            if (Clock::now() - since >= limit) {
                tell("\n[  HUNG    ] " + place + " ran for " + std::to_string(static_cast<int>(seconds)) +
                     " s: the tests' watchdog ends the run (HALVEX_TEST_WATCHDOG_SECONDS)\n");
                std::_Exit(124);
            }
            changed.wait_until(lock, since + limit);
        }
    }
};

RunPlace* const run = new RunPlace;

/// Appends the skipped `test` and its reason, on one line, to the skip report.
void reportSkip(const testing::TestInfo& test) {
    const char* path = std::getenv("HALVEX_SKIP_REPORT");
    if (path == nullptr || *path == '\0') return;
    std::string reason;
    const testing::TestResult& result = *test.result();
    for (int index = 0; index < result.total_part_count(); ++index) {
        const testing::TestPartResult& part = result.GetTestPartResult(index);
        if (part.skipped()) reason += part.message();
    }
    for (char& character : reason)
        if (character == '\n' || character == '\t' || character == '\r') character = ' ';
    if (reason.empty()) reason = "(no reason given)";
    const std::string line = fullName(test) + "\t" + reason + "\n";
    // One write to a file opened for appending: the lines of suites run side by side never mix.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

class TestWatch : public testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const testing::UnitTest&) override {
        const double seconds = watchdogSeconds();
        if (seconds <= 0) return;
        run->mark("the start of the run");
        std::thread([seconds] { run->watch(seconds); }).detach();
    }
    void OnTestStart(const testing::TestInfo& test) override { run->mark(fullName(test)); }
    void OnTestEnd(const testing::TestInfo& test) override {
        run->mark("what follows " + fullName(test));
        if (test.result()->Skipped()) reportSkip(test);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        const std::lock_guard lock(run->mutex);
        run->ended = true;
        run->changed.notify_all();
    }
};

/// Registers the watch with the test framework as the program loads; the framework owns it.
const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatch);
    return true;
}();

}  // namespace
