// Console-user lookups that answer, but late (a loaded machine): the console user is served
// whether its line is complete at its accept or comes while the lookup its accept asked for
// is out; only a system that stops answering refuses it (HelperServerTest).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "HalvexHelper/ConsoleUserSource.h"
#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Support/PollUntil.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::HelperHarness;

const std::string latePeerPing = R"({"id":"A","command":"ping"})";

/// Each lookup takes a second of the daemon's clock, longer than half the time a peer may
/// wait for an answer: two lookups in a row take longer than all of it.
class HelperServerLateLookupTest : public ::testing::Test {
protected:
    static constexpr double lookupSeconds = 1.0;
    static_assert(2 * lookupSeconds > HelperServer::lookupDeadlineSeconds);
    static_assert(lookupSeconds < HelperServer::lookupDeadlineSeconds);

    HelperServerLateLookupTest() {
        harness.fakes.consoleUser->set(UserIds{65534, 65534});
        harness.start();
        harness.fakes.consoleUser->beforeEachAnswer(
            [clock = harness.clock] { clock->advance(lookupSeconds); });
    }
    ~HelperServerLateLookupTest() override { harness.fakes.consoleUser->beforeEachAnswer({}); }

    HelperHarness harness;
};

TEST_F(HelperServerLateLookupTest, EveryLookupASecondLateRefusesNotTheConsoleUser) {
    // Peers whose line is whole at once, and peers that send its first byte, then the rest
    // once the daemon has looked the console user up since they started (their accept's
    // lookup is out or has answered): a few of each at a time, so that questions fall on
    // lookups already out. The slow peers, of another user, mark and watch their files here.
    const std::string folder = harness.laptop.rootPath() + "/peers";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::future<int>> whole;
        std::vector<test::SpawnedProcess> halves;
        std::vector<std::pair<std::string, double>> goFiles;
        for (int peer = 0; peer < 2; ++peer) {
            goFiles.emplace_back(folder + "/go-" + std::to_string(round) + "-" + std::to_string(peer),
                                 harness.clock->uptime());
            halves.push_back(test::slowPeerAsNobody(latePeerPing, goFiles.back().first));
            whole.push_back(
                std::async(std::launch::async, [] { return test::exchangeAsNobody(latePeerPing); }));
        }
        for (const auto& [go, startedAt] : goFiles) {
            ASSERT_TRUE(test::pollUntil(60, [&] { return std::filesystem::exists(go + ".sent"); }))
                << "a peer never sent its first byte";
            EXPECT_TRUE(test::pollUntil(60, [&] {
                return harness.clock->uptime() >= startedAt + lookupSeconds;
            })) << "no lookup since the peer started";
            std::ofstream(go) << "";
        }
        for (auto& exchange : whole) EXPECT_EQ(exchange.get(), 0) << "round " << round << ": not served";
        for (auto& peer : halves) EXPECT_EQ(test::peerStatus(peer), 0) << "round " << round << ": not served";
    }
    EXPECT_FALSE(harness.logged("rejected connection from uid 65534"));
}

}  // namespace
}  // namespace halvex
