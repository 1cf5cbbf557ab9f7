#include <gtest/gtest.h>

#include <algorithm>

#include "CapEngineFixture.h"

namespace halvex {
namespace {

using test::CapEngineFixture;
using test::group;
using Mode = LimitConfig::Mode;

class CapEngineMembershipTest : public CapEngineFixture {
protected:
    /// Sets one group on `roots` and runs the first pass.
    void enforce(std::vector<Pid> roots, LimitConfig config = {Mode::cpu(1.0)}) {
        core.set({group("g", std::move(roots), config)});
        core.begin();
        core.pass();
    }
    std::vector<Pid> members() const {
        const CapEngineState* found = core.state("g");
        return found != nullptr ? found->order : std::vector<Pid>{};
    }
    bool isMember(Pid pid) const {
        const auto order = members();
        return std::find(order.begin(), order.end(), pid) != order.end();
    }
    /// The next membership pass, at once.
    void refresh() {
        advanceTo(core.nextRefresh());
        core.pass();
    }
};

TEST_F(CapEngineMembershipTest, ClimbsThirtyOneParentLinks) {
    put({.pid = 100});
    for (Pid pid = 101; pid <= 132; ++pid) put({.pid = pid, .ppid = pid - 1});
    enforce({100});
    EXPECT_TRUE(isMember(131));   // 31 links below the root
    EXPECT_FALSE(isMember(132));  // 32
    EXPECT_EQ(members().size(), 32u);
    // Depth counts member ancestors, at most 32.
    EXPECT_EQ(state("g").members.at(100).depth, 0);
    EXPECT_EQ(state("g").members.at(120).depth, 20);
}

TEST_F(CapEngineMembershipTest, ResponsibleProcessesAndTheirLimits) {
    put({.pid = 100, .responsible = 100});                // the app, responsible for itself
    put({.pid = 200, .ppid = 1, .responsible = 100});     // its helper, started by the system
    put({.pid = 201, .ppid = 200});                       // what the helper starts
    put({.pid = 300, .ppid = 100, .responsible = 300});   // another app the root launched
    put({.pid = 301, .ppid = 300, .responsible = 300});   // and that app's helper
    put({.pid = 400, .ppid = 1, .responsible = 0});       // unrelated
    put({.pid = self, .ppid = 100, .responsible = 100});  // this application
    put({.pid = 1, .ppid = 0, .responsible = 100});
    enforce({100});
    EXPECT_EQ(members(), (std::vector<Pid>{100, 200, 201}));
}

TEST_F(CapEngineMembershipTest, ARootWhosePidWasReusedIsNoRoot) {
    put({.pid = 100, .started = 5000});
    put({.pid = 101, .ppid = 100, .started = 5001});
    enforce({100});
    EXPECT_EQ(members(), (std::vector<Pid>{100, 101}));
    remove(101);
    put({.pid = 100, .started = 9000});
    refresh();
    EXPECT_TRUE(members().empty());
}

TEST_F(CapEngineMembershipTest, ARootOfUnknownStartIsPinnedToTheFirstProcessSeen) {
    enforce({100});  // not readable when the limit is set
    EXPECT_EQ(state("g").roots.at(100), 0u);
    put({.pid = 100, .started = 7000});
    refresh();
    EXPECT_EQ(members(), (std::vector<Pid>{100}));
    EXPECT_EQ(state("g").roots.at(100), 7000u);
    put({.pid = 100, .started = 8000});  // a later process with the same pid
    refresh();
    EXPECT_TRUE(members().empty());
}

TEST_F(CapEngineMembershipTest, AMemberWhosePidWasReusedLeavesAndTheNewcomerStartsAfresh) {
    put({.pid = 100});
    put({.pid = 101, .ppid = 100, .started = 1, .counters = {.cpuTime = 9'000'000'000}});
    enforce({100}, {Mode::pause()});
    EXPECT_TRUE(state("g").members.at(101).stopped);
    put({.pid = 101, .ppid = 100, .started = 2, .counters = {.cpuTime = 1'000}});
    refresh();
    const CapEngineMember& member = state("g").members.at(101);
    EXPECT_EQ(member.started, 2u);
    EXPECT_EQ(member.lastCPU, 1'000u);
    EXPECT_TRUE(member.stopped);  // stopped again by the step of the same pass
    // The old process's continue could not reach the newcomer.
    EXPECT_EQ(signalsTo(101), (std::vector<int>{SIGSTOP, SIGSTOP}));
}

TEST_F(CapEngineMembershipTest, TerminalProcessesAreSoftUnlessTheirParentIsHeld) {
    put({.pid = 100});
    put({.pid = 101, .ppid = 100, .path = "/usr/libexec/session-leader"});  // protected: denied
    put({.pid = 102, .ppid = 101, .hasTerminal = true});
    put({.pid = 103, .ppid = 102, .hasTerminal = true});
    put({.pid = 104, .ppid = 100, .hasTerminal = true});
    put({.pid = 200, .hasTerminal = true});
    table.setSessionCritical({101});
    core.set({group("g", {100}, {Mode::pause()}), group("t", {200}, {Mode::cpu(0.5)})});
    core.begin();
    core.pass();
    const auto& members = state("g").members;
    EXPECT_TRUE(members.at(101).denied);
    EXPECT_TRUE(members.at(102).soft);
    EXPECT_TRUE(members.at(103).soft);
    EXPECT_FALSE(members.at(104).soft);
    EXPECT_TRUE(state("t").members.at(200).soft);  // a terminal root
    EXPECT_EQ(receivers(SIGSTOP), (std::vector<Pid>{100, 104}));
    EXPECT_EQ(control.banded(), (std::set<Pid>{102, 103, 200}));
    EXPECT_EQ(slots.used(), (std::vector<Pid>{100, 104}));
}

TEST_F(CapEngineMembershipTest, AMemberThatTurnsSoftWhileStoppedIsContinuedAtOnce) {
    put({.pid = 100});
    put({.pid = 101, .ppid = 100, .hasTerminal = true});
    enforce({100}, {Mode::pause()});
    EXPECT_TRUE(state("g").members.at(101).stopped);
    put({.pid = 101, .ppid = 1, .hasTerminal = true, .responsible = 100});  // re-parented, still covered
    const std::size_t sent = signals.sent().size();
    refresh();
    EXPECT_TRUE(state("g").members.at(101).soft);
    EXPECT_EQ(receivers(SIGCONT, sent), (std::vector<Pid>{101}));
}

TEST_F(CapEngineMembershipTest, AMemberThatLeavesWhileStoppedAndBandedIsContinuedAndUnbanded) {
    put({.pid = 100});
    put({.pid = 101, .ppid = 1, .hasTerminal = true, .responsible = 100});  // soft: its parent is no member
    put({.pid = 102, .ppid = 100});
    enforce({100}, {Mode::pause()});
    EXPECT_TRUE(state("g").members.at(102).stopped);
    EXPECT_EQ(control.banded(), (std::set<Pid>{101}));
    put({.pid = 101, .ppid = 1, .hasTerminal = true});  // moved away
    put({.pid = 102, .ppid = 1});
    const std::size_t sent = signals.sent().size();
    refresh();
    EXPECT_EQ(members(), (std::vector<Pid>{100}));
    EXPECT_EQ(receivers(SIGCONT, sent), (std::vector<Pid>{102}));
    EXPECT_TRUE(control.banded().empty());
}

TEST_F(CapEngineMembershipTest, SlotsHoldTheFirst2048GuardedMembersAndTheRestAreNeverStopped) {
    put({.pid = 100});
    for (Pid pid = 1000; pid < 3100; ++pid) put({.pid = pid, .ppid = 100});
    enforce({100}, {Mode::pause()});
    const auto used = slots.used();
    ASSERT_EQ(used.size(), CrashGuardSlots::capacity);
    EXPECT_EQ(used.front(), 100);
    EXPECT_EQ(used.back(), 1000 + Pid(CrashGuardSlots::capacity) - 2);
    const auto& members = state("g").members;
    EXPECT_TRUE(members.at(3046).stopped);
    EXPECT_TRUE(members.at(3047).soft);
    EXPECT_FALSE(members.at(3047).stopped);
    EXPECT_EQ(receivers(SIGSTOP).size(), CrashGuardSlots::capacity);
    EXPECT_EQ(state("g").softCount(), 3100 - 1000 + 1 - int(CrashGuardSlots::capacity));
}

TEST_F(CapEngineMembershipTest, PriorityGroupsAndNoGroupsLeaveTheSlotsEmpty) {
    put({.pid = 100});
    slots.slots.fill(77);
    enforce({100}, {Mode::priority()});
    EXPECT_TRUE(slots.used().empty());
    slots.slots.fill(77);
    core.set({});
    EXPECT_TRUE(slots.used().empty());
}

TEST_F(CapEngineMembershipTest, TheGuardianNeverJoins) {
    put({.pid = 100});
    put({.pid = 101, .ppid = 100});
    slots.guardianPid = 101;
    enforce({100}, {Mode::pause()});
    EXPECT_EQ(members(), (std::vector<Pid>{100}));
}

TEST_F(CapEngineMembershipTest, ProcessesThatCannotBeReadAreLeftOut) {
    put({.pid = 100});
    table.listVanished(101);  // listed, gone before it could be read: no node
    put({.pid = 102, .ppid = 101});
    table.listVanished(103);
    enforce({100, 103});
    EXPECT_EQ(members(), (std::vector<Pid>{100}));
}

/// The membership fixture with its parts in reach, for tests that run one engine per case.
class MembershipRig final : public CapEngineMembershipTest {
public:
    void TestBody() override {}
    using CapEngineFixture::control;
    using CapEngineFixture::core;
    using CapEngineFixture::demand;
    using CapEngineFixture::put;
    using CapEngineFixture::receivers;
    using CapEngineFixture::reports;
    using CapEngineFixture::signalsTo;
    using CapEngineFixture::simulate;
    using CapEngineFixture::slots;
    using CapEngineFixture::state;
    using CapEngineFixture::wattsPerCore;
    using CapEngineMembershipTest::members;
};

// A root-owned helper of a limited app is part of the app: its use counts
// towards the limit, but this user may not act on it, so nothing is ever sent
// to it, whatever the limit does to the rest of the group.
TEST(CapEngineForeignMemberTest, AnotherUsersHelperCountsTowardsItsGroupButIsNeverActedOn) {
    const LimitConfig configs[] = {{Mode::cpu(0.5)}, {Mode::power(2.0)}, {Mode::pause()}, {Mode::priority()}};
    for (const LimitConfig& config : configs) {
        MembershipRig rig;
        rig.put({.pid = 100, .started = 10});
        rig.put({.pid = 101, .ppid = 100, .uid = 0, .started = 11});  // started by the app, runs as root
        rig.put({.pid = 102, .ppid = 101, .started = 12});            // the user's, started by that helper
        rig.put({.pid = 103, .ppid = 1, .uid = 0, .started = 13, .responsible = 100});  // started for the app
        rig.demand = {{101, 1.0}, {103, 0.5}};
        rig.core.set({group("g", {100}, config)});
        rig.core.begin();
        rig.simulate(4.0);

        const std::string mode = std::to_string(int(config.mode.kind));
        const auto& nodes = rig.core.tree().nodes;
        ASSERT_TRUE(nodes.contains(101)) << mode;
        EXPECT_FALSE(nodes.at(101).sameUser) << mode;
        EXPECT_FALSE(nodes.at(103).sameUser) << mode;
        EXPECT_TRUE(nodes.at(102).sameUser) << mode;
        const auto& members = rig.state("g").members;
        EXPECT_EQ(rig.members(), (std::vector<Pid>{100, 103, 101, 102})) << mode;
        EXPECT_TRUE(members.at(101).denied) << mode;
        EXPECT_TRUE(members.at(103).denied) << mode;
        EXPECT_FALSE(members.at(102).denied) << mode;

        // Their one and a half cores are the group's, whatever it does to the rest.
        ASSERT_GE(rig.reports.size(), 3u) << mode;
        for (std::size_t i = 1; i < rig.reports.size(); ++i) {
            const CapEngineStats& stats = rig.reports[i].at("g");
            EXPECT_NEAR(stats.cores, 1.5, 0.05) << mode << ", report " << i;
            EXPECT_NEAR(stats.watts, 1.5 * MembershipRig::wattsPerCore, 0.2) << mode << ", report " << i;
            EXPECT_EQ(stats.pids, (std::vector<Pid>{100, 103, 101, 102})) << mode;
        }
        // Never signalled, never banded, never slotted; the user's processes around them are held.
        for (const Pid pid : {101, 103}) {
            EXPECT_TRUE(rig.signalsTo(pid).empty()) << mode << ", pid " << pid;
            for (const auto& [changed, entered] : rig.control.bandChanges()) EXPECT_NE(changed, pid) << mode;
            for (const auto& slot : rig.slots.stopped) EXPECT_NE(slot.pid, pid) << mode;
            for (const auto& slot : rig.slots.banded) EXPECT_NE(slot.pid, pid) << mode;
        }
        if (config.mode.kind == LimitConfig::Mode::Kind::priority) {
            EXPECT_EQ(rig.control.banded(), (std::set<Pid>{100, 102})) << mode;
        } else {
            EXPECT_EQ(rig.receivers(SIGSTOP).front(), 100) << mode;
            EXPECT_FALSE(rig.signalsTo(102).empty()) << mode;
        }
    }
}

// Pids are held to the processes they named: when another user's process takes
// over the pid of a member that was stopped, the newcomer is never continued,
// stopped or banded, and the other way round it starts afresh as the user's.
TEST_F(CapEngineMembershipTest, APidReusedByAnotherUsersProcessIsNeverActedOn) {
    put({.pid = 100, .started = 10});
    put({.pid = 101, .ppid = 100, .started = 11});
    put({.pid = 102, .ppid = 100, .uid = 0, .started = 12});
    enforce({100}, {Mode::pause()});
    EXPECT_TRUE(state("g").members.at(101).stopped);
    EXPECT_TRUE(state("g").members.at(102).denied);

    put({.pid = 101,
         .ppid = 100,
         .uid = 0,
         .started = 21});                           // the user's process gone, a root one in its place
    put({.pid = 102, .ppid = 100, .started = 22});  // and the other way round
    const std::size_t sent = signals.sent().size();
    refresh();
    const auto& members = state("g").members;
    EXPECT_TRUE(members.at(101).denied);
    EXPECT_EQ(members.at(101).started, 21u);
    EXPECT_FALSE(members.at(101).stopped);
    EXPECT_FALSE(members.at(102).denied);
    EXPECT_TRUE(members.at(102).stopped);
    EXPECT_EQ(receivers(SIGCONT, sent), std::vector<Pid>{});  // the stopped process is gone
    EXPECT_EQ(receivers(SIGSTOP, sent), (std::vector<Pid>{102}));
    EXPECT_TRUE(control.banded().empty());
    EXPECT_EQ(slots.used(), (std::vector<Pid>{100, 102}));
}

}  // namespace
}  // namespace halvex
