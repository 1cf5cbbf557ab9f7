// The real daemon program, started as root on a temporary root with the simulated laptop.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::exchangeAsNobody;
using test::logText;
using test::outcome;
using test::SimulatedLaptop;
using test::SpawnedProcess;
using test::startDaemon;
using test::waitUntilServing;

// A start without root has to end by itself with exit status 1, before it makes a socket or writes
// a key. The status differs from the 2 that a failed socket set-up gives and the 0 of an orderly
// stop.
TEST(HelperProcessTest, RefusesToRunWithoutRoot) {
    SimulatedLaptop laptop;
    // The key starts at 8 because a stopping daemon puts it back to 0. Had it been 0 from the
    // start, the last check could not tell an untouched key from a released one.
    SMCConnection::open()->writeUInt8("CHIE", 8);
    SpawnedProcess daemon = startDaemon(laptop, true);
    const auto status = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_FALSE(std::filesystem::exists(HelperServer::socketPath()));
    EXPECT_EQ(SMCConnection::open()->readUInt8("CHIE"), 8) << "no key was touched";
}

TEST(HelperProcessTest, ServesRootOnAnOpenSocketAndAppliesTheWriteRules) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    struct stat info;
    // The mask 07777 drops the file-type bits but keeps set-id and sticky bits, so none of those
    // may be set either. Mode 0666 lets any user connect, which leaves admission to the daemon's
    // check of the peer's uid.
    ASSERT_EQ(::stat(HelperServer::socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(info.st_uid, 0u);

    // The same request from the same user is sent twice, with only the console user changed in
    // between. The refusal has to come first, while uid 65534 is not yet at the console.
    EXPECT_EQ(exchangeAsNobody(R"({"id":"A","command":"ping"})"), 2) << "closed without a reply";
    EXPECT_NE(logText().find("] rejected connection from uid 65534\n"), std::string::npos);
    laptop.machine().system().setConsoleUser(ConsoleSession{65534, 65534});
    EXPECT_EQ(exchangeAsNobody(R"({"id":"A","command":"ping"})"), 0) << "the console user is served";

    const HelperClient client;
    struct Case {
        std::string key;
        HelperBytes bytes;
        std::string expected;
    };
    // Each row is a write and the text it must end in, "ok" or the error's message. The bytes are
    // judged as one value, lowest byte first: {2, 0, 0, 0} is 2 and passes, while {0, 1, 0, 0} is
    // 256 and fails although its first byte is 0. The rule is applied before the key is looked up:
    // BCLM with 101 breaks the range, while 100 passes it and only then meets a laptop without
    // that key.
    const std::vector<Case> cases = {
        {"bfD0", {70, 0, 0, 0}, "ok"},
        {"bfE0", {67, 0, 0, 0}, "ok"},
        {"bfF0", {2, 0, 0, 0}, "ok"},
        {"bfF0", {3, 0, 0, 0}, "bfF0 must be 0...2"},
        {"bfF0", {0, 1, 0, 0}, "bfF0 must be 0...2"},
        {"bfE0", {101, 0, 0, 0}, "bfE0 must be 0...100"},
        {"CHIE", {1}, "CHIE accepts one byte from [0, 8]"},
        {"CHIE", {8, 0}, "CHIE accepts one byte from [0, 8]"},
        {"CH0J", {2}, "CH0J accepts one byte from [0, 1]"},
        {"CH0B", {1}, "CH0B accepts one byte from [0, 2]"},
        {"ACLC", {4}, "ACLC accepts one byte from [0, 1, 2, 3]"},
        {"BCLM", {101}, "BCLM must be 0...100"},
        {"BCLM", {100}, "key not found"},
        {"CHTE", {2, 0, 0, 0}, "CHTE must be 00000000 or 01000000"},
        {"CHTE", {1, 0, 0, 1}, "CHTE must be 00000000 or 01000000"},
        {"TB0T", {0, 0, 0, 0}, "key TB0T is not writable"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(outcome([&] { client.smcWrite(item.key, item.bytes, test::faultSeconds); }), item.expected)
            << item.key;
    }
    // Read straight from the simulated hardware, so that an "ok" from the daemon is checked
    // against what was really stored.
    EXPECT_EQ(SMCConnection::open()->read("bfD0").bytes, (HelperBytes{70, 0, 0, 0}));
    EXPECT_EQ(client.smcRead("B0FC", 4).size(), 2u);
    // Reads are limited too, even for root: a key outside the permitted ones is refused.
    EXPECT_EQ(outcome([&] { client.smcRead("PDTR", 4); }), "key is not readable");

    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    const auto status = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(HelperProcessTest, SigtermReleasesTheCutRestoresSleepRemovesTheSocketAndExitsZero) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    // The two changes that the stop must undo: the adapter cut, made with CHIE at 8, and disabled
    // sleep.
    HelperClient().smcWrite("CHIE", {8}, test::faultSeconds);
    test::disableSleep();
    // Both changes must be seen in force before the signal. Otherwise the checks after the exit
    // would also pass if neither had ever been made.
    const HelperStatus status = HelperClient().status(test::faultSeconds);
    EXPECT_TRUE(status.adapterCut);
    EXPECT_TRUE(status.sleepDisabledByHelper);
    EXPECT_TRUE(laptop.machine().system().powerSettings().sleepDisabled);

    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    // This call succeeds even if the daemon has already ended, because its pid stays taken until
    // it is reaped below.
    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);  // a second one while the first runs does nothing
    const auto exit = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(exit && WIFEXITED(*exit));
    EXPECT_EQ(WEXITSTATUS(*exit), 0);
    // The daemon is gone by now, so the key and the power settings are read from the laptop
    // itself.
    EXPECT_EQ(SMCConnection::open()->readUInt8("CHIE"), 0);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_FALSE(std::filesystem::exists(HelperSleep::markerPath()));
    EXPECT_FALSE(std::filesystem::exists(HelperServer::socketPath()));
    const std::string log = logText();
    EXPECT_NE(log.find("] helper shutting down: signal 15\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] adapter cut released\n"), std::string::npos) << log;
}

// WIFEXITED tells an orderly exit from death by the signal's default action, and the logged number
// 2 shows which signal was handled.
TEST(HelperProcessTest, SigintStopsItToo) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    ASSERT_EQ(::kill(daemon.pid(), SIGINT), 0);
    const auto exit = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(exit && WIFEXITED(*exit));
    EXPECT_EQ(WEXITSTATUS(*exit), 0);
    EXPECT_NE(logText().find("] helper shutting down: signal 2\n"), std::string::npos);
}

// No signal is sent here. The client must get its reply before the process goes, and the reap then
// waits for the daemon to end by itself.
TEST(HelperProcessTest, AShutdownRequestIsAnsweredThenTheProcessEnds) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    EXPECT_EQ(outcome([] { HelperClient().shutdown(); }), "ok");
    const auto status = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(logText().find("] helper shutting down: requested by app\n"), std::string::npos);
}

// A client that comes upon the socket while the daemon starts is never told that the daemon
// is not running: the socket is put at its path only once it listens.
TEST(HelperProcessTest, ASocketFoundAtItsPathAlreadyListens) {
    SimulatedLaptop laptop;
    constexpr int starts = 10;
    int refused = 0;
    for (int start = 0; start < starts; ++start) {
        SpawnedProcess daemon = startDaemon(laptop);
        bool connected = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The loop connects without a pause, since a moment between binding and listening would be
        // short and easily missed.
        while (!connected && std::chrono::steady_clock::now() < deadline) {
            connected = UnixSocket::connectTo(HelperServer::socketPath()).valid();
            // A path that does not exist yet gives ENOENT, which is expected during a start and is
            // not counted. ECONNREFUSED means that a socket file was found with nothing listening
            // behind it.
            if (!connected && errno == ECONNREFUSED) ++refused;
        }
        ASSERT_TRUE(connected) << "start " << start;
        // Each daemon is stopped and reaped before the next start. An orderly stop removes the
        // socket, whereas one left behind would refuse connects and be counted against the next
        // daemon.
        ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
        const auto status = daemon.reap(test::faultSeconds);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "start " << start;
    }
    EXPECT_EQ(refused, 0) << "connects refused in " << starts << " starts";
}

TEST(HelperProcessTest, ASocketThatCannotBeSetUpExitsTwo) {
    SimulatedLaptop laptop;
    // Without its folder the socket cannot be bound, so this has to happen before the daemon
    // starts. The daemon must then log the reason and exit with 2 rather than run on unreachable.
    std::filesystem::remove_all(RootPrefix::resolve("/var/run"));
    SpawnedProcess daemon = startDaemon(laptop);
    const auto status = daemon.reap(test::faultSeconds);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_NE(logText().find("] bind() failed: No such file or directory\n"), std::string::npos);
}

}  // namespace
}  // namespace halvex

#endif
