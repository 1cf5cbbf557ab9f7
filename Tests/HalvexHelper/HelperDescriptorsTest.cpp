// The daemon program run out of descriptors.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperServer.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/PollUntil.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

/// How many times the log holds a line that starts with `start`.
std::size_t linesStartingWith(const std::string& start) {
    const std::string text = test::logText();
    std::size_t count = 0;
    for (std::size_t at = text.find("] " + start); at != std::string::npos;
         at = text.find("] " + start, at + 1))
        ++count;
    return count;
}

// Its limit cut to a few descriptors more than it holds, the daemon runs out at its accepts
// while root keeps connecting: it says so in one line, not one per connection, and serves
// again once the connections are gone.
TEST(HelperDescriptorsTest, RunningOutOfDescriptorsIsLoggedOnceAndPassesOff) {
    test::SimulatedLaptop laptop;
    test::SpawnedProcess daemon = test::startDaemon(laptop);
    ASSERT_TRUE(test::waitUntilServing()) << test::logText();
    const std::string descriptors = "/proc/" + std::to_string(daemon.pid()) + "/fd";
    const auto open =
        static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator(descriptors), {}));
    const rlimit cut{open + 4, open + 4};
    ASSERT_EQ(::prlimit(daemon.pid(), RLIMIT_NOFILE, &cut, nullptr), 0);

    const std::string outOfDescriptors = "accept() failed: Too many open files";
    std::vector<UnixSocket> held;
    EXPECT_TRUE(test::pollUntil(60, [&] {
        // Half lines, which the daemon keeps until their time-out.
        UnixSocket socket = UnixSocket::create();
        socket.setTimeouts(0.5);
        if (socket.connect(*UnixSocket::address(HelperServer::socketPath())) == 0) {
            socket.sendAll(std::string("{"));
            held.push_back(std::move(socket));
        }
        return linesStartingWith(outOfDescriptors) > 0;
    })) << test::logText();
    EXPECT_EQ(linesStartingWith(outOfDescriptors), 1u) << test::logText();
    held.clear();
    EXPECT_TRUE(test::pollUntil(60, [] { return HelperClient().ping(); })) << "not served again";
    EXPECT_EQ(linesStartingWith(outOfDescriptors), 1u) << test::logText();
}

}  // namespace
}  // namespace halvex

#endif
