#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "Halvex/Processes/ProcessSignalGate.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/ScriptedProcessTable.h"

namespace halvex {
namespace {

using test::RecordingProcessSignals;
using test::ScriptedProcessTable;

constexpr Pid selfPid = 500;

/// The processes of a machine on which the application runs as `uid`.
void addMachine(ScriptedProcessTable& table, std::uint32_t uid) {
    table.add({.pid = 1, .ppid = 0, .uid = 0});
    table.add({.pid = selfPid, .ppid = 1, .uid = uid});
    table.add({.pid = 600, .ppid = 1, .uid = 0});                     // a system daemon
    table.add({.pid = 601, .ppid = selfPid, .uid = 0});               // started by the application
    table.add({.pid = 602, .ppid = 601, .uid = 0});                   // and by what it started
    table.add({.pid = 603, .ppid = 1, .uid = 1000});                  // a user's own process
    table.add({.pid = 604, .ppid = 1, .uid = 1000, .realUid = 0});    // root's, run as the user
    table.add({.pid = 605, .ppid = 603, .uid = 0, .realUid = 1000});  // the user's set-user-id program
    table.add({.pid = 606, .ppid = 601, .uid = 0, .realUid = 1000});  // one the application started
}

TEST(ProcessSignalGateTest, RunAsRootOnlyWhatTheApplicationStartedIsItsOwn) {
    struct Case {
        Pid pid;
        int asRoot;
        int asUser;  // the application runs as user 1000
    };
    const Case cases[] = {
        {600, EPERM, EPERM}, {601, 0, EPERM}, {602, 0, EPERM},   {603, EPERM, 0},         {604, EPERM, 0},
        {605, EPERM, 0},     {606, 0, 0},     {1, EPERM, EPERM}, {selfPid, EPERM, EPERM}, {999, ESRCH, ESRCH},
    };
    for (const std::uint32_t uid : {0u, 1000u}) {
        ScriptedProcessTable table(selfPid, uid);
        addMachine(table, uid);
        RecordingProcessSignals signals(table);
        const ProcessSignalGate gate(table, signals);
        for (const Case& c : cases) {
            const int expected = uid == 0 ? c.asRoot : c.asUser;
            EXPECT_EQ(gate.check(c.pid), expected) << c.pid << " as " << uid;
            EXPECT_EQ(gate.send(c.pid, SIGSTOP), expected) << c.pid << " as " << uid;
        }
        // Refusals never reach the delivery.
        for (const auto& [pid, signal] : signals.sent()) {
            const Case* found = nullptr;
            for (const Case& c : cases) {
                if (c.pid == pid) found = &c;
            }
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(uid == 0 ? found->asRoot : found->asUser, 0) << pid;
        }
    }
}

TEST(ProcessSignalGateTest, APinnedProcessIsNeverConfusedWithALaterOneOnItsPid) {
    ScriptedProcessTable table(selfPid, 501);
    table.add({.pid = 42, .started = 1000});
    RecordingProcessSignals signals(table);
    const ProcessSignalGate gate(table, signals);
    const auto pinned = gate.pin(42);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(*pinned, (ProcessSignalGate::Pinned{42, 1000}));
    EXPECT_EQ(gate.send(*pinned, SIGTERM), 0);

    table.remove(42);
    EXPECT_EQ(gate.send(*pinned, SIGTERM), ESRCH);
    table.add({.pid = 42, .started = 2000});  // a later process took the pid
    EXPECT_EQ(gate.send(*pinned, SIGTERM), ESRCH);
    EXPECT_EQ(signals.sent(), (std::vector<std::pair<Pid, int>>{{42, SIGTERM}}));

    table.add({.pid = 43, .uid = 65534});
    EXPECT_FALSE(gate.pin(43));  // another user's: never signalled anyway
    EXPECT_FALSE(gate.pin(44));  // gone
    EXPECT_FALSE(gate.pin(0));
}

}  // namespace
}  // namespace halvex
