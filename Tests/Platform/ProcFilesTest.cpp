/*
 * Feeds literal records to the parsers for process, memory, boot, session and cgroup text, so no
 * real process is involved. A parser given text without a field it needs answers with no value,
 * zero or an empty string, depending on its return type, and the tests pin down which.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Process/ProcFiles.h"

namespace halvex::procfs {
namespace {

using namespace std::string_literals;

/// A stat line with the fields the product reads; the rest are plausible fillers.
std::string statLine(const std::string& comm, char state = 'S', int ppid = 1, int tty = 0,
                     unsigned flags = 0x400000, int threads = 1, unsigned long start = 12345) {
    // Fields are found by position: after the name come the state and the parent, the terminal is
    // seventh, flags ninth, threads twentieth and the start time twenty-second. Adding or dropping
    // a filler shifts all that follow.
    return "4242 (" + comm + ") " + state + " " + std::to_string(ppid) + " 4242 4242 " + std::to_string(tty) +
           " -1 " + std::to_string(flags) + " 100 0 0 0 7 3 0 0 20 0 " + std::to_string(threads) + " 0 " +
           std::to_string(start) + " 1000 200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

TEST(ProcFilesTest, StatNamesMayHoldAnything) {
    // The name is not escaped in this record, so only the last closing parenthesis can end it.
    // Stopping at the first would cut "x) (y" to "x" and read the rest as fields.
    const std::string names[] = {"sleep", "a) b", "x) (y", "))", "", "line\nbreak", "two  spaces", "S 1 2 3"};
    for (const auto& name : names) {
        const auto stat = parseStat(statLine(name, 'R', 77, 34816, 0x200040, 9, 999));
        ASSERT_TRUE(stat) << name;
        EXPECT_EQ(stat->comm, name);
        EXPECT_EQ(stat->state, 'R');
        EXPECT_EQ(stat->ppid, 77);
        EXPECT_EQ(stat->ttyNr, 34816);
        EXPECT_EQ(stat->flags, 0x200040u);
        EXPECT_EQ(stat->threads, 9);
        EXPECT_EQ(stat->startTicks, 999u);
    }
}

TEST(ProcFilesTest, MalformedStatIsRefused) {
    // In order: empty text, no parentheses, no closing one, too few fields, a parent that is not a
    // number, and a state of two letters.
    const std::string cases[] = {
        "",
        "4242 sleep S 1 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",
        "4242 (sleep S 1 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",
        "4242 (x) S 1 2 3 4 5\n",
        "4242 (x) S one 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",
        "4242 (x) SS 1 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",
    };
    for (const auto& text : cases) EXPECT_FALSE(parseStat(text)) << text;
}

TEST(ProcFilesTest, StatusFields) {
    // Here the name holds a backslash and an n instead of a real line break, so it cannot pass for
    // a further field.
    const std::string text =
        "Name:\tweird\\nname\nUmask:\t0022\nState:\tZ (zombie)\nPPid:\t321\n"
        "Uid:\t1000\t0\t0\t0\nGid:\t1000\t1000\t1000\t1000\nKthread:\t0\nRssAnon:\t     112 kB\n"
        "RssFile:\t    1640 kB\nRssShmem:\t      8 kB\nVmSwap:\t      4 kB\nThreads:\t3\n";
    const auto status = parseStatus(text);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, 'Z');
    EXPECT_EQ(status->ppid, 321);
    // The Uid line lists the real id first and the effective id second, as for a set-user-id
    // program.
    EXPECT_EQ(status->realUid, 1000u);
    EXPECT_EQ(status->effectiveUid, 0u);
    EXPECT_EQ(status->kernelThread, false);
    EXPECT_EQ(status->threads, 3);
    // 112 + 8 + 4 = 124; the 1640 kB of RssFile are not part of these three figures.
    EXPECT_EQ(status->rssAnonKiB + status->rssShmemKiB + status->swapKiB, 124u);

    EXPECT_FALSE(parseStatus("Name:\tx\nPPid:\t1\n"));  // no Uid line: not trusted
    const auto old = parseStatus("Uid:\t5\t5\t5\t5\n");
    ASSERT_TRUE(old);
    // Without a Kthread line the answer is unknown, which must stay distinct from false.
    EXPECT_EQ(old->kernelThread, std::nullopt);
    EXPECT_EQ(parseStatus("Uid:\t5\t5\nKthread:\t1\n")->kernelThread, true);
}

TEST(ProcFilesTest, SystemFiles) {
    // 2048 - 1024 kB in use, given in bytes.
    EXPECT_EQ(parseSwapUsed("MemTotal: 100 kB\nSwapTotal:  2048 kB\nSwapFree:  1024 kB\n"), 1024u * 1024u);
    // A machine without swap uses 0 bytes, while absent lines below give no value.
    EXPECT_EQ(parseSwapUsed("SwapTotal: 0 kB\nSwapFree: 0 kB\n"), 0u);
    EXPECT_EQ(parseSwapUsed("MemTotal: 100 kB\n"), std::nullopt);
    EXPECT_EQ(parseBootTime("cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n"), 1700000000u);
    EXPECT_EQ(parseBootTime("cpu 1 2 3\n"), std::nullopt);
    EXPECT_EQ(parseSessionLeader("# comment\nUSER=1000\nLEADER=1234\nTYPE=wayland\n"), 1234);
    // A negative number is no process id and gives 0, the same as an absent leader.
    EXPECT_EQ(parseSessionLeader("LEADER=-4\n"), 0);
    EXPECT_EQ(parseSessionLeader(""), 0);
    EXPECT_EQ(withoutDeletedSuffix("/tmp/x (deleted)"), "/tmp/x");
    // The marker is removed only at the very end, since a file name may contain the same words.
    EXPECT_EQ(withoutDeletedSuffix("/tmp/x (deleted) y"), "/tmp/x (deleted) y");
}

TEST(ProcFilesTest, CgroupScopes) {
    // The unified hierarchy is the line numbered 0 with an empty controller field; the other lines
    // are passed over.
    EXPECT_EQ(unifiedCgroupPath("12:pids:/x\n1:name=systemd:/y\n0::/user.slice/app.slice/app-a-1.scope\n"),
              "/user.slice/app.slice/app-a-1.scope");
    EXPECT_EQ(unifiedCgroupPath("4:memory:/x\n"), "");
    // The last part of the path decides: it carries the app- prefix in both accepted cases. The
    // bare app.slice and dbus.service inside it do not qualify.
    const std::pair<const char*, bool> cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4242.scope", true},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole@0b6c.service", true},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice", false},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/dbus.service", false},
        {"/user.slice/user-1000.slice/session-2.scope", false},
        {"/", false},
        {"", false},
    };
    for (const auto& [path, app] : cases) EXPECT_EQ(isApplicationCgroup(path), app) << path;
}

}  // namespace
}  // namespace halvex::procfs
