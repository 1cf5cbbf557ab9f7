// The daemon program where its console socket cannot be set up.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperServer.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

// Under a root whose path leaves room for the socket's path but not for the console
// socket's, the daemon serves at the one socket and says in one line why it has no console
// socket; it logs none of the lines that end a start.
TEST(HelperConsoleSocketSetUpTest, AConsoleSocketThatCannotBeSetUpIsOneLineAndNoEnd) {
    const test::TempDirectory base;
    const std::size_t rootLength = UnixSocket::maxPathBytes - HelperClient::socketPath.size();
    ASSERT_LT(base.path().size() + 2, rootLength);
    const std::string root = base.path() + "/" + std::string(rootLength - base.path().size() - 1, 'r');
    for (const char* folder : {"/var/run", "/var/log"}) std::filesystem::create_directories(root + folder);
    // This process finds the daemon's files under the same root, until the test ends.
    struct Prefix {
        std::string previous = RootPrefix::prefix();
        explicit Prefix(const std::string& root) { RootPrefix::overrideForProcess(root); }
        ~Prefix() { RootPrefix::overrideForProcess(previous); }
    } const prefix(root);

    test::SpawnedProcess daemon = test::startDaemon(root);
    ASSERT_TRUE(test::waitUntilServing()) << test::logText();
    EXPECT_TRUE(
        test::logHolds("no console socket (socket path too long): root and the console user connect at " +
                       HelperServer::socketPath() + " too"))
        << test::logText();
    EXPECT_FALSE(test::logHolds("socket path too long")) << test::logText();
    EXPECT_FALSE(std::filesystem::exists(HelperServer::consoleSocketPath()));
}

}  // namespace
}  // namespace halvex

#endif
