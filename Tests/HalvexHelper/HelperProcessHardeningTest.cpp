// The real daemon program against hostile peers and a hostile file system.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperServer.h"
#include "HalvexHelper/HelperSleep.h"
#include "HelperHarness.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/ConnectFlood.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::logHolds;
using test::SimulatedLaptop;
using test::SpawnedProcess;
using test::startDaemon;
using test::waitUntilServing;

const std::string pingRequest = R"({"id":"A","command":"ping"})";

/// Waits up to 20 s for `path` to appear.
bool waitForFile(const std::string& path) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// Stops the daemon with SIGTERM; its exit status, or -1 when it has not ended within a
/// generous bound. Prints how long the exit took.
int stopWithSigterm(SpawnedProcess& daemon) {
    const auto began = std::chrono::steady_clock::now();
    if (::kill(daemon.pid(), SIGTERM) != 0) return -1;
    const auto status = daemon.reap(30);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::cout << "[ measure ] exit " << took.count() << " s after SIGTERM\n";
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(HelperProcessHardeningTest, APeerIsAdmittedAgainWhenItsLineIsComplete) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    const std::string folder = laptop.rootPath() + "/peer";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);

    struct Case {
        const char* name;
        bool stillConsoleUser;
        int expected;
    };
    for (const Case& item : {Case{"still at the console", true, 0}, Case{"logged out meanwhile", false, 2}}) {
        laptop.machine().system().setConsoleUser(ConsoleSession{65534, 65534});
        ASSERT_EQ(test::exchangeAsNobody(pingRequest), 0) << item.name;
        const std::string go = folder + "/" + (item.stillConsoleUser ? "stays" : "leaves");
        SpawnedProcess peer = test::slowPeerAsNobody(pingRequest, go);
        ASSERT_TRUE(waitForFile(go + ".sent")) << item.name;
        // The accept loop is serial: once root's ping is answered, the slow peer has been
        // accepted and admitted.
        ASSERT_TRUE(HelperClient().ping());
        if (!item.stillConsoleUser) {
            laptop.machine().system().setConsoleUser(ConsoleSession{0, 0});
            ASSERT_EQ(test::exchangeAsNobody(pingRequest), 2) << item.name;
        }
        { std::ofstream(go) << ""; }
        EXPECT_EQ(test::peerStatus(peer), item.expected) << item.name;
    }
    EXPECT_TRUE(logHolds("rejected connection from uid 65534"));
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

// Another user, whom the daemon does not admit, churns connects: each refusal used to cost a
// question to the laptop, the backlog stayed full, and root's requests were turned away.
TEST(HelperProcessHardeningTest, UnderAnotherUsersConnectFloodRootIsStillAnswered) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    test::ConnectFlood flood(HelperServer::socketPath(), 65534, 32);
    ASSERT_TRUE(flood.waitUntilFlooding(30)) << "the flood never reached the socket";
    for (int probe = 0; probe < 20; ++probe) {
        const auto began = std::chrono::steady_clock::now();
        const bool answered = HelperClient().probe(1.0).isConnected();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        std::cout << "[ measure ] probe " << probe << " " << took.count() << " s\n";
        EXPECT_TRUE(answered) << "probe " << probe;
    }
    EXPECT_TRUE(flood.stop());
    EXPECT_TRUE(logHolds("rejected connection from uid 65534"));
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

TEST(HelperProcessHardeningTest, TwoHundredSlowConnectionsDoNotHoldUpRootsPing) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    std::vector<UnixSocket> slow;
    for (int index = 0; index < 200; ++index) {
        UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
        ASSERT_TRUE(socket.valid()) << index;
        // Half of them start a line they never finish; the rest say nothing.
        if (index % 2 == 0) socket.sendAll(std::string("{"));
        slow.push_back(std::move(socket));
    }
    const auto began = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(
        HelperClient().call(HelperCommand::ping, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::cout << "[ measure ] ping answered in " << took.count() << " s beside 200 slow connections\n";
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

TEST(HelperProcessHardeningTest, ARefusedPeerSeesAnEarlyCloseNotAReset) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    // A long line makes sure that unread bytes are waiting when the daemon refuses.
    for (const std::string& line :
         {pingRequest, R"({"id":")" + std::string(100000, 'x') + R"(","command":"ping"})"}) {
        EXPECT_EQ(test::exchangeAsNobody(line), 2) << line.size();
    }
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

TEST(HelperProcessHardeningTest, SigtermEndsPromptlyWhateverIsQueuedAndUndoesEverything) {
    SimulatedLaptop laptop("native");
    laptop.machine().withNativeLimit([](NativeChargeLimit& limit, double) {
        limit.setNeverApplies(true);
        return true;
    });
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    HelperClient().smcWrite("CHIE", {8}, 4);
    HelperClient().setSleepDisabled(true);

    // Fifty native-limit changes that each poll for seconds, and clients that never read
    // a reply bigger than the socket's buffer.
    std::vector<UnixSocket> queued;
    for (int index = 0; index < 50; ++index) {
        UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
        ASSERT_TRUE(socket.valid());
        socket.sendAll(std::string(R"({"id":"N","command":"nativeSet","value":70})") + "\n");
        queued.push_back(std::move(socket));
    }
    for (int index = 0; index < 4; ++index) {
        UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
        ASSERT_TRUE(socket.valid());
        socket.sendAll(R"({"id":")" + std::string(200000, 'x') + R"(","command":"smcRead","key":"B0FC"})" +
                       "\n");
        queued.push_back(std::move(socket));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    EXPECT_EQ(stopWithSigterm(daemon), 0);
    EXPECT_EQ(SMCConnection::open()->readUInt8("CHIE"), 0);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_FALSE(std::filesystem::exists(HelperServer::socketPath()));
    EXPECT_TRUE(logHolds("helper shutting down: signal 15"));
}

TEST(HelperProcessHardeningTest, AFifoAtTheSleepMarkerPathHoldsNothingUp) {
    SimulatedLaptop laptop;
    const std::string marker = HelperSleep::markerPath();
    ASSERT_EQ(::mkfifo(marker.c_str(), 0666), 0);
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    struct stat info;
    EXPECT_NE(::lstat(marker.c_str(), &info), 0) << "a FIFO is no marker; it went at start";

    ASSERT_EQ(::mkfifo(marker.c_str(), 0666), 0);
    EXPECT_NO_THROW(HelperClient().setSleepDisabled(true));
    ASSERT_EQ(::lstat(marker.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(HelperClient().status(4).sleepDisabledByHelper);
    EXPECT_EQ(stopWithSigterm(daemon), 0);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace halvex

#endif
