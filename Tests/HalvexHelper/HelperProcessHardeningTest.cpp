// The real daemon program against hostile peers and a hostile file system.
#ifdef HALVEX_HELPER_PROGRAM

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperServer.h"
#include "HalvexHelper/HelperSleep.h"
#include "HelperHarness.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/ConnectFlood.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"
#include "Support/ThreadAsUser.h"
#include "Support/ThreadCalls.h"

namespace halvex {
namespace {

using test::logHolds;
using test::SimulatedLaptop;
using test::SpawnedProcess;
using test::startDaemon;
using test::waitUntilServing;

const std::string pingRequest = R"({"id":"A","command":"ping"})";

/// Waits for `path` to appear; false when only a fault would keep it away this long.
bool waitForFile(const std::string& path) {
    return test::pollUntil(test::faultSeconds, [&] { return std::filesystem::exists(path); });
}

/// Stops the daemon with SIGTERM; its exit status, or -1 when it has not ended within a
/// bound only a fault reaches.
int stopWithSigterm(SpawnedProcess& daemon) {
    if (::kill(daemon.pid(), SIGTERM) != 0) return -1;
    const auto status = daemon.reap(test::faultSeconds);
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
            // That one was refused at its lookup, or closed with the rest of the old user's
            // when the daemon saw the switch, which logs nothing; this one, with the switch
            // known, is refused at its lookup, and that is logged.
            ASSERT_EQ(test::exchangeAsNobody(pingRequest), 2) << item.name;
        }
        { std::ofstream(go) << ""; }
        EXPECT_EQ(test::peerStatus(peer), item.expected) << item.name;
    }
    EXPECT_TRUE(logHolds("rejected connection from uid 65534"));
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

/// What 20 probes each as root and as the console user met that was not an answer, one line
/// each; empty when every one was answered. Each waits for its answer as long as only a fault
/// would make it: how soon the answers come under a flood is `bench-FloodAnswers`'s to measure.
std::string unansweredProbes(uid_t consoleUser) {
    std::string unanswered;
    for (int probe = 0; probe < 20; ++probe) {
        for (const uid_t user : {uid_t{0}, consoleUser}) {
            std::optional<HelperProbe> met;
            test::onThreadAsUser(user, [&] { met = HelperClient().probe(test::faultSeconds); });
            if (!met->isConnected())
                unanswered += "probe " + std::to_string(probe) + " as uid " + std::to_string(user) + ": " +
                              met->summary() + "\n";
        }
    }
    return unanswered;
}

/// The daemon on `laptop`, whose console user is `user`.
SpawnedProcess startDaemonWithConsoleUser(SimulatedLaptop& laptop, uid_t user) {
    laptop.machine().system().setConsoleUser(ConsoleSession{user, user});
    return startDaemon(laptop);
}

class HelperProcessFloodTest : public testing::TestWithParam<test::FloodSize> {};

// Another user, whom the daemon does not admit, floods its socket at the priority of everyone
// else, churning connects, holding connections and sending half-lines, with busy loops beside.
// Every probe of root and of the console user is answered, and the flooding user is still
// refused.
TEST_P(HelperProcessFloodTest, RootAndTheConsoleUserAreAnsweredAndTheFloodingUserRefused) {
    constexpr uid_t consoleUser = 65533;
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemonWithConsoleUser(laptop, consoleUser);
    ASSERT_TRUE(waitUntilServing());
    EXPECT_EQ(unansweredProbes(consoleUser), "") << "without a flood";
    test::ConnectFlood flood(HelperServer::socketPath(), 65534, GetParam());
    ASSERT_TRUE(flood.start());
    EXPECT_EQ(unansweredProbes(consoleUser), "") << "under the flood";
    EXPECT_EQ(test::exchangeAsNobody(pingRequest), 2) << "the flooding user is refused under the flood";
    EXPECT_TRUE(flood.stop());
    EXPECT_EQ(test::exchangeAsNobody(pingRequest), 2) << "the flooding user is still refused";
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

INSTANTIATE_TEST_SUITE_P(Floods, HelperProcessFloodTest, testing::ValuesIn(test::testedFloods),
                         [](const auto& info) { return test::floodName(info.param); });

// While the daemon is held up, another user fills the backlog of the socket anyone may open:
// root's and the console user's requests still reach the daemon, at the console socket, and
// are carried out once it goes on.
TEST(HelperProcessHardeningTest, AStrangerWhoFillsTheSharedBacklogKeepsNoOneFromTheDaemon) {
    constexpr uid_t consoleUser = 65533;
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemonWithConsoleUser(laptop, consoleUser);
    ASSERT_TRUE(waitUntilServing());
    std::future<std::string> rootWrite;
    std::future<std::string> consoleStatus;
    {
        const test::StoppedProcess stopped(daemon.pid());
        test::ConnectFlood flood(HelperServer::socketPath(), 65534, {1});
        ASSERT_TRUE(flood.start());
        ASSERT_TRUE(test::pollUntil(test::faultSeconds, [] {
            UnixSocket probe = UnixSocket::create();
            ::fcntl(probe.fd(), F_SETFL, O_NONBLOCK);
            const auto address = UnixSocket::address(HelperServer::socketPath());
            return probe.connect(*address) == EAGAIN;
        })) << "the backlog never filled";
        std::atomic<pid_t> rootThread = 0;
        std::atomic<pid_t> consoleThread = 0;
        rootWrite = std::async(std::launch::async, [&rootThread] {
            rootThread = ::gettid();
            return test::outcome([] { HelperClient().smcWrite("bfD0", {61, 0, 0, 0}, 30); });
        });
        consoleStatus = std::async(std::launch::async, [&consoleThread] {
            std::string result;
            test::onThreadAsUser(consoleUser, [&] {
                consoleThread = ::gettid();
                result = test::outcome([] { HelperClient().status(30); });
            });
            return result;
        });
        // Both wait for their replies: their requests were sent, while the daemon is stopped.
        EXPECT_TRUE(test::pollUntil(test::faultSeconds, [&] {
            return test::callOfThread(rootThread) == SYS_recvfrom &&
                   test::callOfThread(consoleThread) == SYS_recvfrom;
        })) << "a request never reached the daemon";
    }
    EXPECT_EQ(rootWrite.get(), "ok");
    EXPECT_EQ(consoleStatus.get(), "ok");
    EXPECT_EQ(SMCConnection::open()->readUInt8("bfD0"), 61);
    EXPECT_EQ(stopWithSigterm(daemon), 0);
}

/// The nice value of each thread of process `pid`.
std::vector<int> threadPriorities(pid_t pid) {
    std::vector<int> priorities;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        // The fields after the command's name, which may hold blanks and parentheses: the
        // state first, the nice value 17th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int index = 0; index < 17 && fields >> field; ++index) {
        }
        priorities.push_back(std::stoi(field));
    }
    return priorities;
}

// No thread runs ahead of ordinary processes: neither the accept loop nor the threads it
// starts work on (reading, the console-user lookup), nor those they start in turn (the control
// and operations queues).
TEST(HelperProcessHardeningTest, EveryThreadRunsAtTheDefaultPriority) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    // Work for every queue: a status, a write, a peer that needs a lookup, and lines
    // decoded side by side.
    EXPECT_NO_THROW(HelperClient().status(test::faultSeconds));
    EXPECT_NO_THROW(HelperClient().smcWrite("bfD0", {70, 0, 0, 0}, test::faultSeconds));
    EXPECT_EQ(test::exchangeAsNobody(pingRequest), 2);
    std::vector<std::thread> pings;
    for (int index = 0; index < 8; ++index) pings.emplace_back([] { HelperClient().ping(); });
    for (std::thread& ping : pings) ping.join();
    // A thread that has just started takes its queue's priority a moment later.
    std::vector<int> priorities;
    long raised = 0;
    test::pollUntil(test::faultSeconds, [&] {
        priorities = threadPriorities(daemon.pid());
        raised = std::count_if(priorities.begin(), priorities.end(), [](int nice) { return nice != 0; });
        return raised == 0;
    });
    EXPECT_EQ(raised, 0) << "threads not at the default priority, of " << priorities.size();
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
    EXPECT_NO_THROW(HelperClient().call(HelperCommand::ping, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, test::faultSeconds));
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

TEST(HelperProcessHardeningTest, SigtermEndsTheDaemonWhateverIsQueuedAndUndoesEverything) {
    SimulatedLaptop laptop("native");
    laptop.machine().withNativeLimit([](NativeChargeLimit& limit, double) {
        limit.setNeverApplies(true);
        return true;
    });
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    HelperClient().smcWrite("CHIE", {8}, test::faultSeconds);
    test::disableSleep();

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
    EXPECT_NO_THROW(test::disableSleep());
    ASSERT_EQ(::lstat(marker.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(HelperClient().status(test::faultSeconds).sleepDisabledByHelper);
    EXPECT_EQ(stopWithSigterm(daemon), 0);
    EXPECT_FALSE(laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace halvex

#endif
