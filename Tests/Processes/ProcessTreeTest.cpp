/*
 * Checks how a process table is turned into a map of nodes keyed by pid. allPIDs lists the ids,
 * refresh reads each one into the nodes map, and the assertions then look only at that map. A
 * scripted table comes first, where every field has a known value. Real child processes follow,
 * where start times and parents can only be checked against the running test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "Halvex/Processes/ProcessTree.h"
#include "Platform/Clock.h"
#include "Support/PseudoTerminal.h"
#include "Support/ScriptedProcessTable.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::ScriptedProcess;
using test::ScriptedProcessTable;
using test::SpawnedProcess;

// Pid 30 has uid 0 yet counts as the same user because its realUid is 501, while pid 1, with uid 0
// and no such realUid, does not. Its responsible pid of -7 is no valid id and becomes 0 in the
// node.
TEST(ProcessTreeTest, BuildsNodesFromEveryReadableProcessOtherUsersMarked) {
    ScriptedProcessTable table(500, 501);
    table.add({.pid = 1, .ppid = 0, .uid = 0});
    table.add({.pid = 10, .ppid = 1, .started = 111});                           // launched by pid 1, no app
    table.add({.pid = 20, .ppid = 1, .started = 222, .responsible = 20});        // its own responsible
    table.add({.pid = 21, .ppid = 20, .hasTerminal = true, .responsible = 20});  // a helper in a terminal
    table.add({.pid = 30, .ppid = 1, .uid = 0, .realUid = 501, .responsible = -7});  // set-user-id root
    table.add({.pid = 40, .ppid = 1, .uid = 65534});                                 // another user's
    // A vanished id is listed but has no details to read. 50 therefore passes allPIDs and gets no
    // node, while 0 and -1 are already dropped from the list.
    table.listVanished(50);
    table.listVanished(0);
    table.listVanished(-1);

    EXPECT_EQ(ProcessTree::allPIDs(table), (std::vector<Pid>{1, 10, 20, 21, 30, 40, 50}));

    ProcessTree tree(table);
    tree.refresh(ProcessTree::allPIDs(table));
    using Node = ProcessTree::Node;
    // Another user's processes, launchd's included, have nodes that say so: they
    // may be an app's helpers, counted with it but never signalled.
    const std::unordered_map<Pid, Node> expected = {
        {1, Node{0, 0, false, false, 0}},    {10, Node{1, 0, false, true, 111}},
        {20, Node{1, 20, false, true, 222}}, {21, Node{20, 20, true, true, 0}},
        {30, Node{1, 0, false, true, 0}},    {40, Node{1, 0, false, false, 0}},
    };
    // Comparing the whole map also catches a node too many, such as one for 50.
    EXPECT_EQ(tree.nodes, expected);

    // A refresh replaces the nodes instead of adding to them, so an empty list leaves none.
    tree.refresh({});
    EXPECT_TRUE(tree.nodes.empty());
}

TEST(ProcessTreeTest, NodesOfRealChildren) {
    test::PseudoTerminal terminal;
    // A new session starts without a controlling terminal, so hasTerminal is false here even when
    // the test is run from a shell.
    SpawnedProcess plain = SpawnedProcess::idle({.newSession = true});
    SpawnedProcess interactive =
        SpawnedProcess::idle({.newSession = true, .terminal = terminal.deviceName()});
    SpawnedProcess foreign = SpawnedProcess::idleAsNobody();

    const auto pids = ProcessTree::allPIDs();
    for (const pid_t pid : {plain.pid(), interactive.pid(), foreign.pid(), ::getpid()}) {
        EXPECT_NE(std::find(pids.begin(), pids.end(), pid), pids.end()) << pid;
    }
    EXPECT_EQ(std::count_if(pids.begin(), pids.end(), [](Pid pid) { return pid <= 0; }), 0);

    ProcessTree tree;
    tree.refresh(pids);
    // This has to be a copy, since the next refresh rewrites tree.nodes.
    const auto first = tree.nodes;
    tree.refresh(ProcessTree::allPIDs());

    ASSERT_TRUE(tree.nodes.contains(plain.pid()));
    ASSERT_TRUE(tree.nodes.contains(interactive.pid()));
    // Another user's process has a node too, placed under its parent and marked.
    ASSERT_TRUE(tree.nodes.contains(foreign.pid()));
    const auto& other = tree.nodes.at(foreign.pid());
    EXPECT_FALSE(other.sameUser);
    EXPECT_EQ(other.ppid, ::getpid());
    EXPECT_EQ(other.started, first.at(foreign.pid()).started);
    // Still nothing else about it can be read.
    EXPECT_FALSE(ProcessTable::system().counters(foreign.pid()));
    EXPECT_FALSE(ProcessTable::system().basics(foreign.pid()));

    const auto& node = tree.nodes.at(plain.pid());
    EXPECT_EQ(node.ppid, ::getpid());
    EXPECT_TRUE(node.sameUser);
    EXPECT_FALSE(node.hasTerminal);
    EXPECT_TRUE(tree.nodes.at(interactive.pid()).hasTerminal);
    EXPECT_EQ(node.started, first.at(plain.pid()).started);  // stable across refreshes
    // started counts microseconds since the Unix epoch, so dividing by 1e6 makes it comparable
    // with unixTime. The bounds leave a second for rounding and two minutes for a slow run.
    const double started = double(node.started) / 1e6;
    const double now = SystemClock().now().unixTime();
    EXPECT_LT(started, now + 1);
    EXPECT_GT(started, now - 120);
    EXPECT_GE(node.responsible, 0);
}

}  // namespace
}  // namespace halvex
