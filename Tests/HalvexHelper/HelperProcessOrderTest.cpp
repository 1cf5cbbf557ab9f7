// The real daemon program carries out requests in the order their connections were
// accepted, though it decodes them side by side: requests queued while it was stopped, each
// on a connection of its own as the application sends them, run in that order once it goes
// on, and the last one sent stands.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperServer.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"

namespace halvex {
namespace {

using test::SimulatedLaptop;
using test::SpawnedProcess;
using test::startDaemon;
using test::StoppedProcess;
using test::waitUntilServing;

/// Generous: the replies come once the daemon has carried out what was queued.
constexpr double replyTimeout = 30;

/// Sends each request on a connection of its own while `daemon` is stopped, then lets it
/// go on; true when every request was answered with success.
::testing::AssertionResult sendWhileStopped(const SpawnedProcess& daemon,
                                            const std::vector<HelperRequest>& requests) {
    std::vector<UnixSocket> connections;
    {
        const StoppedProcess stopped(daemon.pid());
        for (const HelperRequest& request : requests) {
            UnixSocket connection = UnixSocket::connectTo(HelperServer::socketPath());
            if (!connection.valid()) return ::testing::AssertionFailure() << "could not connect";
            connection.setTimeouts(replyTimeout);
            if (!connection.sendAll(request.encode() + "\n"))
                return ::testing::AssertionFailure() << "could not send";
            connections.push_back(std::move(connection));
        }
    }
    for (UnixSocket& connection : connections) {
        const ReceivedLine received = connection.receiveLine(HelperClient::maxReplyBytes);
        const auto reply = received.line();
        if (!reply || reply->find("\"ok\":true") == std::string::npos)
            return ::testing::AssertionFailure() << "a request was not carried out";
    }
    return ::testing::AssertionSuccess();
}

HelperRequest upperBound(std::uint8_t percent) {
    return HelperRequest(HelperCommand::smcWrite, "bfD0", std::nullopt, HelperBytes{percent, 0, 0, 0});
}

HelperRequest sleepDisabled(bool disabled) {
    return HelperRequest(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, disabled);
}

TEST(HelperProcessOrderTest, OfWritesQueuedWhileTheDaemonWasStoppedTheLastOneSentWins) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    struct Case {
        int writes;
        int rounds;
    };
    for (const Case c : {Case{8, 10}, Case{2, 30}}) {
        for (int round = 0; round < c.rounds; ++round) {
            // Each round ends on a value other than the round before it.
            std::vector<HelperRequest> writes;
            for (int write = 0; write < c.writes; ++write)
                writes.push_back(upperBound(static_cast<std::uint8_t>(50 + (round * c.writes + write) % 40)));
            ASSERT_TRUE(sendWhileStopped(daemon, writes)) << c.writes << " writes, round " << round;
            EXPECT_EQ(SMCConnection::open()->read("bfD0").bytes, writes.back().bytes)
                << c.writes << " writes, round " << round;
        }
    }
}

// A quit's hand-back left on a stopped daemon, then a newly started application's command:
// once the daemon goes on, the new command stands.
TEST(HelperProcessOrderTest, ACommandSentAfterAnOldHandBackStands) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    const std::vector<HelperRequest> handBack = {
        HelperRequest(HelperCommand::smcWrite, "bfF0", std::nullopt, HelperBytes{0, 0, 0, 0}),
        upperBound(70),
        HelperRequest(HelperCommand::smcWrite, "bfE0", std::nullopt, HelperBytes{67, 0, 0, 0}),
        HelperRequest(HelperCommand::smcWrite, "bfF0", std::nullopt, HelperBytes{2, 0, 0, 0}),
        HelperRequest(HelperCommand::smcWrite, "CHIE", std::nullopt, HelperBytes{0}),
        sleepDisabled(false),
    };
    for (int round = 0; round < 30; ++round) {
        std::vector<HelperRequest> requests = handBack;
        requests.push_back(sleepDisabled(true));
        ASSERT_TRUE(sendWhileStopped(daemon, requests)) << "round " << round;
        EXPECT_TRUE(laptop.machine().system().powerSettings().sleepDisabled) << "round " << round;
    }
    HelperClient().setSleepDisabled(false);
}

// A connection the daemon accepted before it was held up sends its line once another
// connection is already waiting in the backlog, which then sends its own: once the daemon goes
// on, it learns of the waiting connection before the line that came first, and must still
// carry that line out first.
TEST(HelperProcessOrderTest, ALineThatCameOnAConnectionAcceptedEarlierGoesFirst) {
    SimulatedLaptop laptop;
    SpawnedProcess daemon = startDaemon(laptop);
    ASSERT_TRUE(waitUntilServing());
    constexpr int rounds = 20;
    int reordered = 0;
    for (int round = 0; round < rounds; ++round) {
        const HelperRequest first = upperBound(static_cast<std::uint8_t>(50 + round % 2 * 2));
        const HelperRequest last = upperBound(static_cast<std::uint8_t>(51 + round % 2 * 2));
        UnixSocket early = UnixSocket::connectTo(HelperServer::socketPath());
        ASSERT_TRUE(early.valid());
        early.setTimeouts(replyTimeout);
        // The accept loop takes connections in order: once root's ping is answered, the
        // early connection has been accepted.
        ASSERT_TRUE(HelperClient().ping());
        UnixSocket late;
        {
            const StoppedProcess stopped(daemon.pid());
            late = UnixSocket::connectTo(HelperServer::socketPath());
            ASSERT_TRUE(late.valid());
            late.setTimeouts(replyTimeout);
            ASSERT_TRUE(early.sendAll(first.encode() + "\n"));
            ASSERT_TRUE(late.sendAll(last.encode() + "\n"));
        }
        for (UnixSocket* connection : {&early, &late}) {
            const ReceivedLine received = connection->receiveLine(HelperClient::maxReplyBytes);
            const auto reply = received.line();
            ASSERT_TRUE(reply && reply->find("\"ok\":true") != std::string::npos) << "round " << round;
        }
        if (SMCConnection::open()->read("bfD0").bytes != last.bytes) ++reordered;
    }
    EXPECT_EQ(reordered, 0) << "rounds in which the line sent first was carried out last, of " << rounds;
}

}  // namespace
}  // namespace halvex

#endif
