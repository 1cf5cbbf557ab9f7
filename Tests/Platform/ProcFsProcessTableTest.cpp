#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Process/ProcFsProcessTable.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using namespace std::string_literals;

/// One process as a fake process file system shows it.
struct FakeProcess {
    Pid pid = 0;
    std::string comm = "proc";
    Pid ppid = 1;
    std::uint32_t uid = ::getuid();
    std::uint32_t realUid = ::getuid();
    int tty = 0;
    unsigned long startTicks = 250;
    char state = 'S';
    std::string kthread = "0";
    std::string cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
    std::string cmdline = "proc\0"s;
    std::string exe = "/usr/bin/proc";
};

/// A process file system in a temporary folder, for reading without real processes.
class FakeProcRoot {
public:
    FakeProcRoot() { write("stat", "cpu  1 2 3 4\nbtime 1700000000\nprocesses 9\n"); }

    void add(const FakeProcess& p) {
        std::filesystem::create_directories(root_.file(std::to_string(p.pid)));
        rewrite(p);
        std::filesystem::create_symlink(p.exe, root_.file(std::to_string(p.pid) + "/exe"));
    }
    /// New records for a process already there, in the same entry of the mount.
    void rewrite(const FakeProcess& p) {
        const std::string dir = std::to_string(p.pid);
        write(dir + "/stat", "" + std::to_string(p.pid) + " (" + p.comm + ") " + p.state + " " +
                                 std::to_string(p.ppid) + " 1 1 " + std::to_string(p.tty) +
                                 " -1 4194560 0 0 0 0 1 1 0 0 " + "20 0 1 0 " + std::to_string(p.startTicks) +
                                 " 100 10 1 1 1 0 0 0 0 0 0 0 0 0 0 17 0\n");
        std::string status = "Name:\tx\nState:\t"s + p.state + " (x)\nPPid:\t" + std::to_string(p.ppid) +
                             "\nUid:\t" + std::to_string(p.realUid) + "\t" + std::to_string(p.uid) +
                             "\t0\t0\n";
        if (!p.kthread.empty()) status += "Kthread:\t" + p.kthread + "\n";
        write(dir + "/status", status + "RssAnon:\t 10 kB\nRssShmem:\t 2 kB\nVmSwap:\t 1 kB\nThreads:\t4\n");
        write(dir + "/cgroup", p.cgroup);
        write(dir + "/cmdline", p.cmdline);
    }
    /// As kernels whose `status` records say "Kthread:".
    void nameKernelThreadsInStatus() {
        std::filesystem::create_directories(root_.file("self"));
        write("self/status", "Name:\tx\nUid:\t0\t0\t0\t0\nKthread:\t0\n");
    }
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(root_.file(relative), std::ios::binary) << text;
    }
    const std::string& path() const { return root_.path(); }

private:
    test::TempDirectory root_;
};

std::string userCgroup(const std::string& path) {
    return "0::/user.slice/user-1000.slice/user@1000.service/" + path + "\n";
}

std::string appScope(const std::string& name) {
    return userCgroup("app.slice/" + name);
}

TEST(ProcFsProcessTableTest, ReadsProcessesOfThisUserOnly) {
    FakeProcRoot proc;
    proc.add({.pid = 100,
              .comm = "a) b\nc",
              .ppid = 7,
              .tty = 34816,
              .cmdline = "a\0\0\xff\0"s,
              .exe = "/opt/\xff/a (deleted)"});
    proc.add({.pid = 200, .uid = 65534, .realUid = 65534});  // another user's
    proc.add(
        {.pid = 300, .uid = 0xFFFFFFF0, .realUid = ::getuid()});  // set-user-id program this user started
    proc.add({.pid = 400, .ppid = 2, .kthread = "1"});            // kernel thread
    proc.add({.pid = 500, .state = 'Z', .kthread = ""});          // zombie on a kernel without the line
    std::filesystem::create_directories(proc.path() + "/600");    // vanished while being read
    std::filesystem::create_directories(proc.path() + "/self");
    const ProcFsProcessTable table({proc.path(), 2.0});

    auto pids = table.allPids();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<Pid>{100, 200, 300, 400, 500, 600}));

    const auto basics = table.basics(100);
    ASSERT_TRUE(basics);
    EXPECT_EQ(basics->ppid, 7);
    EXPECT_TRUE(basics->hasTerminal);
    EXPECT_EQ(basics->startedMicros, 1700000000ull * 1000000 + 250ull * 1000000 / ::sysconf(_SC_CLK_TCK));
    EXPECT_EQ(table.shortName(100), "a) b\nc");
    EXPECT_EQ(table.executablePath(100), "/opt/\xff/a");
    EXPECT_EQ(table.threadCount(100), 4);
    EXPECT_EQ(table.argumentRecord(100), std::string("\x03\0\0\0", 4) + "/opt/\xff/a\0a\0\0\xff\0"s);

    // Every process but a kernel thread can be placed among its parents, another user's too.
    const std::tuple<Pid, ProcessAccess, bool, bool> access[] = {
        {100, ProcessAccess::readable, true, true}, {200, ProcessAccess::foreign, false, true},
        {300, ProcessAccess::readable, true, true}, {400, ProcessAccess::foreign, false, false},
        {500, ProcessAccess::gone, true, true},     {600, ProcessAccess::gone, false, false},
        {0, ProcessAccess::gone, false, false},     {-1, ProcessAccess::gone, false, false},
    };
    for (const auto& [pid, expected, readable, placed] : access) {
        EXPECT_EQ(table.access(pid), expected) << pid;
        EXPECT_EQ(table.basics(pid).has_value(), readable) << pid;
        EXPECT_EQ(table.shortName(pid).empty(), !readable) << pid;
        EXPECT_EQ(table.argumentRecord(pid).has_value(), readable) << pid;
        EXPECT_EQ(table.basicsOfAnyUser(pid).has_value(), placed) << pid;
        EXPECT_EQ(table.beginPass()->basicsOfAnyUser(pid), table.basicsOfAnyUser(pid)) << pid;
        if (readable) {
            EXPECT_EQ(table.basicsOfAnyUser(pid), table.basics(pid)) << pid;
        }
    }
    const auto other = table.basicsOfAnyUser(200);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->ppid, 1);
    EXPECT_EQ(other->uid, 65534u);
    EXPECT_EQ(other->realUid, 65534u);
    EXPECT_FALSE(table.counters(200));
}

TEST(ProcFsProcessTableTest, BootTimeIsReadOnceSoStartTimesStayEqual) {
    FakeProcRoot proc;
    proc.add({.pid = 100});
    const ProcFsProcessTable table({proc.path(), 2.0});
    const auto before = table.basics(100);
    proc.write("stat", "btime 1700000001\n");  // the kernel's figure drifts with clock adjustments
    EXPECT_EQ(table.basics(100), before);
}

TEST(ProcFsProcessTableTest, FindsTheResponsibleProcess) {
    FakeProcRoot proc;
    proc.add({.pid = 20, .comm = "systemd", .ppid = 1, .cgroup = userCgroup("init.scope")});
    proc.add({.pid = 30,
              .comm = "gnome-shell",
              .ppid = 20,
              .cgroup = userCgroup("session.slice/org.gnome.Shell@wayland.service")});
    // An app the shell started in a scope of its own, with a helper and the helper's child.
    proc.add({.pid = 40, .ppid = 30, .cgroup = appScope("app-gnome-editor-40.scope")});
    proc.add({.pid = 41, .ppid = 40, .cgroup = appScope("app-gnome-editor-40.scope")});
    proc.add({.pid = 42, .ppid = 41, .cgroup = appScope("app-gnome-editor-40.scope")});
    // An app the service manager started, and its helper.
    proc.add({.pid = 50, .ppid = 20, .cgroup = appScope("app-org.kde.term@1.service")});
    proc.add({.pid = 51, .ppid = 50, .cgroup = appScope("app-org.kde.term@1.service")});
    proc.add({.pid = 60, .ppid = 1});   // a daemon of pid 1
    proc.add({.pid = 70, .ppid = 60});  // its child, outside any app
    proc.add(
        {.pid = 80, .ppid = 40, .cgroup = appScope("app-gnome-other-80.scope")});  // moved to its own app
    const ProcFsProcessTable table({proc.path(), 2.0});

    const std::pair<Pid, Pid> cases[] = {{20, 20}, {30, 30}, {40, 40}, {41, 40}, {42, 40}, {50, 50},
                                         {51, 50}, {60, 60}, {70, 0},  {80, 80}, {99, 0},  {0, 0}};
    for (const auto& [pid, responsible] : cases) EXPECT_EQ(table.responsibleFor(pid), responsible) << pid;
    EXPECT_EQ(table.applicationLeader(42), 40);
    EXPECT_EQ(table.applicationLeader(30), 0);
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

// Every query of a pass shares one reading of each process's records, so the
// pass answers as of its first look, while the table itself reads afresh.
TEST(ProcFsProcessTableTest, APassReadsEachProcessOnceAndAnswersAsTheTable) {
    FakeProcRoot proc;
    proc.add({.pid = 20, .comm = "systemd", .ppid = 1, .cgroup = userCgroup("init.scope")});
    proc.add({.pid = 40, .ppid = 20, .cgroup = appScope("app-editor-40.scope")});
    proc.add({.pid = 41, .ppid = 40, .tty = 34816, .cgroup = appScope("app-editor-40.scope")});
    proc.add({.pid = 200, .uid = 65534, .realUid = 65534});
    proc.add({.pid = 400, .ppid = 2, .kthread = "1"});
    const ProcFsProcessTable table({proc.path(), 2.0});
    const auto pass = table.beginPass();

    for (const Pid pid : {20, 40, 41, 200, 400, 999}) {
        EXPECT_EQ(pass->access(pid), table.access(pid)) << pid;
        EXPECT_EQ(pass->basics(pid), table.basics(pid)) << pid;
        EXPECT_EQ(pass->responsibleFor(pid), table.responsibleFor(pid)) << pid;
        EXPECT_EQ(pass->counters(pid).has_value(), table.counters(pid).has_value()) << pid;
        EXPECT_EQ(pass->threadCount(pid), table.threadCount(pid)) << pid;
        EXPECT_EQ(pass->executablePath(pid), table.executablePath(pid)) << pid;
        EXPECT_EQ(pass->shortName(pid), table.shortName(pid)) << pid;
    }
    EXPECT_EQ(pass->responsibleFor(41), 40);

    // The helper moves out of the app and gets a new parent: the table sees it, the pass does not.
    proc.add({.pid = 42, .ppid = 20, .cgroup = userCgroup("init.scope")});
    proc.write("41/stat",
               "41 (moved) S 42 1 1 0 -1 4194560 0 0 0 0 1 1 0 0 20 0 1 0 250 100 10 1 1 1 0 0 0 0 0 0 0 "
               "0 0 0 17 0\n");
    proc.write("41/cgroup", userCgroup("init.scope"));
    EXPECT_EQ(table.basics(41)->ppid, 42);
    EXPECT_EQ(table.responsibleFor(41), 0);
    EXPECT_EQ(pass->basics(41)->ppid, 40);
    EXPECT_EQ(pass->shortName(41), "proc");
    EXPECT_EQ(pass->responsibleFor(41), 40);
    // A new pass reads again.
    EXPECT_EQ(table.beginPass()->basics(41)->ppid, 42);
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

// A refresh needs not read again what cannot have changed: the same process
// (its entry in the mount is the one seen before) under the same parent.
TEST(ProcFsProcessTableTest, APassWithMemoryReadsAgainOnlyWhatMayHaveChanged) {
    FakeProcRoot proc;
    proc.add({.pid = 20});
    proc.add({.pid = 30});
    proc.add({.pid = 40, .ppid = 20});
    const auto secondsSinceBoot = std::uint64_t(std::time(nullptr)) - 1700000000;
    proc.add(
        {.pid = 50, .ppid = 20, .startTicks = (unsigned long)(secondsSinceBoot * ::sysconf(_SC_CLK_TCK))});
    const ProcFsProcessTable table({proc.path(), 2.0});
    std::shared_ptr<ProcessTable::PassMemory> memory;
    const auto parentIn = [&](Pid pid) { return table.beginPass(memory)->basics(pid)->ppid; };
    EXPECT_EQ(parentIn(40), 20);
    EXPECT_EQ(parentIn(50), 20);
    ASSERT_TRUE(memory);

    const auto restat = [&](Pid pid, Pid ppid, unsigned long startTicks) {
        proc.write(std::to_string(pid) + "/stat", std::to_string(pid) + " (proc) S " + std::to_string(ppid) +
                                                      " 1 1 0 -1 4194560 0 0 0 0 1 1 0 0 20 0 1 0 " +
                                                      std::to_string(startTicks) +
                                                      " 100 10 1 1 1 0 0 0 0 0 0 0 0 0 0 17 0\n");
    };
    restat(40, 30, 250);
    restat(50, 30, (unsigned long)(secondsSinceBoot * ::sysconf(_SC_CLK_TCK)));
    const std::string uid = std::to_string(::getuid());
    proc.write("40/status", "State:\tS\nPPid:\t30\nUid:\t" + uid + "\t" + uid + "\t0\t0\nThreads:\t9\n");
    EXPECT_EQ(parentIn(40), 20);  // the same process under the same parent: remembered
    EXPECT_EQ(parentIn(50), 30);  // a process started moments ago is always read
    EXPECT_EQ(table.beginPass(memory)->threadCount(40), 9);  // figures are always read

    // Its parent is gone, or a later process took the parent's pid.
    std::filesystem::remove_all(proc.path() + "/20");
    EXPECT_EQ(parentIn(40), 30);
    // A later process on the same pid. The old entry is kept aside under a name that is no
    // pid, so that the file system cannot hand its inode number to the new one.
    std::filesystem::rename(proc.path() + "/40", proc.path() + "/gone-40");
    proc.add({.pid = 40, .ppid = 30, .startTicks = 300});
    const auto basics = table.beginPass(memory)->basics(40);
    ASSERT_TRUE(basics);
    EXPECT_EQ(basics->startedMicros, table.basics(40)->startedMicros);
    // The pass lists the processes it checked its memory against: those in the mount now.
    std::vector<Pid> listed = table.beginPass(memory)->allPids();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<Pid>{30, 40, 50}));
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

// Where the kernel's `status` records name kernel threads, a pass tells them
// from `status` alone and reads no `stat` just for that.
TEST(ProcFsProcessTableTest, WhereStatusNamesKernelThreadsAPassTellsThemFromStatus) {
    FakeProcRoot proc;
    proc.nameKernelThreadsInStatus();
    proc.add({.pid = 40});
    proc.add({.pid = 400, .ppid = 2, .kthread = "1"});
    proc.add({.pid = 500, .uid = 65534, .realUid = 65534});
    const ProcFsProcessTable table({proc.path(), 2.0});
    const auto pass = table.beginPass();

    for (const Pid pid : {40, 400, 500}) {
        EXPECT_EQ(pass->access(pid), table.access(pid)) << pid;
        EXPECT_EQ(pass->counters(pid).has_value(), table.counters(pid).has_value()) << pid;
        EXPECT_EQ(pass->basics(pid), table.basics(pid)) << pid;
    }
    EXPECT_EQ(pass->access(400), ProcessAccess::foreign);
    EXPECT_FALSE(pass->counters(400));
    EXPECT_TRUE(pass->basics(40));
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

// Kernel threads and other users' processes are most of a machine's table and
// answer nothing a pass asks: once settled they are remembered like this user's.
TEST(ProcFsProcessTableTest, APassWithMemoryKeepsKernelThreadsAndOtherUsersProcesses) {
    FakeProcRoot proc;
    proc.nameKernelThreadsInStatus();
    const auto secondsSinceBoot = std::uint64_t(std::time(nullptr)) - 1700000000;
    const auto justNow = (unsigned long)(secondsSinceBoot * ::sysconf(_SC_CLK_TCK));
    const std::uint32_t other = ::getuid() + 1;
    proc.add({.pid = 400, .ppid = 2, .kthread = "1"});
    proc.add({.pid = 500, .uid = other, .realUid = other});
    proc.add({.pid = 600, .uid = other, .realUid = other, .startTicks = justNow});
    const ProcFsProcessTable table({proc.path(), 2.0});
    std::shared_ptr<ProcessTable::PassMemory> memory;
    const auto basicsIn = [&](Pid pid) { return table.beginPass(memory)->basics(pid); };
    for (const Pid pid : {400, 500, 600}) EXPECT_FALSE(basicsIn(pid)) << pid;
    // Another user's process is placed from the same records; a kernel thread never is.
    EXPECT_FALSE(table.beginPass(memory)->basicsOfAnyUser(400));
    const auto placed = table.beginPass(memory)->basicsOfAnyUser(500);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->uid, other);

    // Each now reads as this user's own process.
    proc.rewrite({.pid = 400});
    proc.rewrite({.pid = 500});
    proc.rewrite({.pid = 600, .startTicks = justNow});
    EXPECT_FALSE(basicsIn(400));  // remembered
    EXPECT_FALSE(basicsIn(500));  // remembered: it started long ago
    EXPECT_TRUE(basicsIn(600));   // started moments ago: read again
    EXPECT_TRUE(table.beginPass()->basics(500));
}

}  // namespace
}  // namespace halvex
