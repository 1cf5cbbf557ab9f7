#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HelperHarness.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {
namespace {

using test::HelperHarness;

/// What a read on `socket` shows right now: "open" (nothing yet), "closed" or "data".
std::string peek(UnixSocket& socket) {
    socket.setReceiveTimeout(timeval{0, 50000});
    char byte;
    const ssize_t n = ::recv(socket.fd(), &byte, 1, MSG_PEEK);
    return n < 0 ? "open" : n == 0 ? "closed" : "data";
}

TEST(HelperServerHardeningTest, TheWholeLineMustArriveWithinFifteenSecondsOfTheAccept) {
    HelperHarness harness;
    harness.start();
    UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
    ASSERT_TRUE(socket.valid());
    // Let the daemon accept it before its clock moves.
    ASSERT_TRUE(HelperClient().ping());
    // A byte every few seconds keeps nothing alive.
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(socket.sendAll(std::string(1, R"({"id":"A","command":"ping"})"[step])));
        harness.clock->advance(3.5);
        EXPECT_EQ(peek(socket), "open") << step;
    }
    harness.clock->advance(1.5);
    std::string state = "open";
    for (int attempt = 0; attempt < 100 && state == "open"; ++attempt) state = peek(socket);
    EXPECT_EQ(state, "closed") << "closed without a reply once 15 s had passed since the accept";
}

TEST(HelperServerHardeningTest, TheSMCIsOpenedOnceTheLaptopCanBeReached) {
    // The first use after the laptop came back: an SMC command, or the watchdog's pass.
    for (const bool byCommand : {true, false}) {
        HelperHarness::Setup setup;
        setup.reopenSMC = true;
        setup.laptopDown = true;
        HelperHarness harness(setup);
        harness.start();
        EXPECT_FALSE(harness.logged("cleared stale adapter cut on CHIE"));
        EXPECT_EQ(harness.process(HelperCommand::smcRead, "B0FC").error, "SMC unavailable");

        harness.laptop.start();
        SMCConnection::open()->writeUInt8("CHIE", 8);
        if (byCommand) {
            EXPECT_TRUE(harness.process(HelperCommand::smcRead, "B0FC").ok);
        } else {
            harness.advance(HelperDaemon::watchdogInterval);
        }
        EXPECT_TRUE(harness.logged("cleared stale adapter cut on CHIE")) << byCommand;
        EXPECT_EQ(harness.smcByte("CHIE"), 0) << "the stale-cut clean-up ran then";
    }
}

TEST(HelperServerHardeningTest, StoppingLeavesTheSocketOfADaemonStartedLater) {
    HelperHarness harness;
    harness.start();
    // A second daemon on the same root, as a restart brings one while the first still stops.
    HelperDaemon later(harness.clock, harness.sleeper, harness.smcAccess, harness.fakes.platform(), {});
    later.start();
    harness.daemon->shutdown("signal 15");
    harness.advance(1);
    EXPECT_TRUE(std::filesystem::exists(HelperServer::socketPath()));
    EXPECT_TRUE(HelperClient().ping()) << "the later daemon still serves";
}

}  // namespace
}  // namespace halvex
