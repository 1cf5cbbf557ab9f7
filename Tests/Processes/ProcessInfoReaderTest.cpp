/*
 * Checks what ProcessInfoReader reports about a process, against real children and then against a
 * scripted table. The real children are either renamed copies of sleep, which give odd names and
 * paths, or this test binary run again, which gives odd arguments. The second kind relies on an
 * initializer that runs before main and parks the process when an environment variable is set, so
 * the test framework never sees those arguments. The scripted table supplies raw bytes and times
 * that a live system would not readily produce.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Halvex/Processes/ProcessInfoReader.h"
#include "Platform/Clock.h"
#include "Support/ScriptedProcessTable.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using namespace std::string_literals;
using test::SpawnedProcess;

// Started as a helper child, this test program idles until it is killed,
// whatever its arguments: a child whose arguments a test can choose freely.
[[maybe_unused]] const bool idleHelper = [] {
    if (std::getenv("HALVEX_TEST_IDLE_CHILD") != nullptr) {
        // pause() returns after a handled signal, so the loop keeps the child from going on to run
        // the tests.
        for (;;) ::pause();
    }
    return false;
}();

/// A copy of the sleep program under `name` in `folder`, started with one argument.
SpawnedProcess sleepingCopy(const test::TempDirectory& folder, const std::string& name) {
    const std::string copy = folder.file(name);
    std::filesystem::copy_file(SpawnedProcess::findProgram("sleep"), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    // The first element is argv[0]; 600 seconds is long enough for the child to outlive the
    // checks.
    return SpawnedProcess(copy, {name, "600"});
}

TEST(ProcessInfoReaderTest, NamesAndPathsOfRealChildren) {
    test::TempDirectory folder;
    const struct {
        std::string file;
        std::string shortName;  // the kernel keeps the first 15 bytes
        std::string pathEnd;
    } cases[] = {
        {"plain", "plain", "/plain"},
        {"a) b\nc (x", "a) b\nc (x", "/a) b\nc (x"},
        {"sl\xff"
         "ep",
         "sl\uFFFDep", "/sl\uFFFDep"},
        {"a-name-longer-than-fifteen", "a-name-longer-t", "/a-name-longer-than-fifteen"},
    };
    // The second name holds a parenthesis and a newline because the kernel's stat line wraps the
    // name in parentheses, which would mislead a parser that stops at the first closing one. The
    // third holds a byte that is not valid UTF-8 and must come back as U+FFFD.
    for (const auto& c : cases) {
        SpawnedProcess child = sleepingCopy(folder, c.file);
        EXPECT_EQ(ProcessInfoReader::shortName(child.pid()), c.shortName);
        const auto path = ProcessInfoReader::path(child.pid());
        ASSERT_TRUE(path) << c.file;
        EXPECT_TRUE(path->ends_with(c.pathEnd)) << *path;
        // The expected name is the path's end without its slash, so the long name comes back with
        // all 26 bytes here although shortName gives 15.
        EXPECT_EQ(ProcessInfoReader::executableName(child.pid()), c.pathEnd.substr(1));
    }

    // A removed executable keeps its path, without the kernel's " (deleted)".
    SpawnedProcess removed = sleepingCopy(folder, "removed");
    std::filesystem::remove(folder.file("removed"));
    EXPECT_EQ(ProcessInfoReader::path(removed.pid()), folder.file("removed"));
}

TEST(ProcessInfoReaderTest, ArgumentsAndDetailsOfARealChild) {
    const auto self = ProcessTable::system().executablePath(::getpid());
    ASSERT_TRUE(self);
    // The empty argument must keep its place in the list, and each invalid byte becomes its own
    // U+FFFD, so two bytes give two.
    SpawnedProcess child(*self, {"idle helper", "", "\xfe\xff", "last one"},
                         {.environment = {"HALVEX_TEST_IDLE_CHILD=1"}});

    EXPECT_EQ(ProcessInfoReader::arguments(child.pid()),
              (std::vector<std::string>{"idle helper", "", "\uFFFD\uFFFD", "last one"}));

    const auto details = ProcessInfoReader::details(child.pid());
    EXPECT_EQ(details.ppid, ::getpid());
    EXPECT_EQ(details.user, ProcessTable::system().userName(::getuid()));
    EXPECT_TRUE(details.user);
    ASSERT_TRUE(details.started);
    const Date now = SystemClock().now();
    EXPECT_LE(*details.started, now);
    // The two-minute window would expose a start time in the wrong unit or counted from boot.
    EXPECT_GT(*details.started, now - 120);
    EXPECT_EQ(details.started->unixTime(), std::floor(details.started->unixTime()));  // whole seconds
    ASSERT_TRUE(details.threads);
    EXPECT_GE(*details.threads, 1);
    EXPECT_EQ(details.arguments, ProcessInfoReader::arguments(child.pid()));
}

TEST(ProcessInfoReaderTest, UnreadableProcessesGiveNothing) {
    SpawnedProcess foreign = SpawnedProcess::idleAsNobody();
    SpawnedProcess exited = SpawnedProcess::idle();
    const pid_t exitedPid = exited.pid();
    ::kill(exitedPid, SIGKILL);
    // Until it is reaped, a killed child stays a zombie that still holds its pid and its entry in
    // the process table.
    exited.reap();

    for (const Pid pid : {Pid(foreign.pid()), Pid(exitedPid), Pid(0), Pid(-1)}) {
        EXPECT_EQ(ProcessInfoReader::path(pid), std::nullopt) << pid;
        EXPECT_EQ(ProcessInfoReader::shortName(pid), "pid " + std::to_string(pid));
        EXPECT_TRUE(ProcessInfoReader::arguments(pid).empty()) << pid;
        EXPECT_EQ(ProcessInfoReader::details(pid), ProcessInfoReader::Details{}) << pid;
    }
}

TEST(ProcessInfoReaderTest, RawValuesFromTheTable) {
    test::ScriptedProcessTable table(500, 501);
    // The start time is in microseconds and one short of the next second, so the expected
    // 1,700,000,000 shows that it is cut, not rounded. The s suffix keeps the bytes after the NUL
    // in the path, which the reader must drop.
    table.add({.pid = 7,
               .uid = 501,
               .started = 1'700'000'000'999'999,
               .threads = 3,
               .path = "/Applications/Caf\xc3\xa9.app/x\0junk"s,
               .name = "\xff"
                       "abc"});
    // The name begins with a NUL, so nothing is left once it is cut there and the "pid 8" fallback
    // applies.
    table.add({.pid = 8, .path = ""s, .name = "\0hidden"s});
    table.setUserName(501, "ann");

    EXPECT_EQ(ProcessInfoReader::path(7, table), "/Applications/Caf\u00e9.app/x");
    EXPECT_EQ(ProcessInfoReader::shortName(7, table),
              "\uFFFD"
              "abc");
    EXPECT_EQ(ProcessInfoReader::executableName(7, table), "x");
    EXPECT_EQ(ProcessInfoReader::path(8, table), std::nullopt);
    EXPECT_EQ(ProcessInfoReader::shortName(8, table), "pid 8");
    EXPECT_EQ(ProcessInfoReader::executableName(8, table), "pid 8");

    const auto details = ProcessInfoReader::details(7, table);
    EXPECT_EQ(details.user, "ann");
    EXPECT_EQ(details.started, Date::fromUnix(1'700'000'000));
    EXPECT_EQ(details.threads, 3);
    EXPECT_TRUE(details.arguments.empty());
}

}  // namespace
}  // namespace halvex
