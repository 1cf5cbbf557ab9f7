#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/FakeDaemon.h"
#include "Support/TempDirectory.h"
#include "Support/ThreadAsUser.h"

namespace halvex {
namespace {

constexpr uid_t impostorUid = 65534;

// Where others may write the run folder, another user can put a socket of theirs at the
// console socket's path before the daemon does. The connect there succeeds but its peer is
// not believed: the client sends it nothing and is served at the other socket.
TEST(HelperClientImpostorTest, ASocketOfAnotherUserAtTheConsolePathIsPassedByUntouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const test::TempRoot root;
    const std::string runFolder = RootPrefix::resolve("/var/run");
    std::filesystem::create_directories(runFolder);
    for (const std::string& dir : {root.path(), RootPrefix::resolve("/var")})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runFolder.c_str(), 0777), 0);

    UnixSocket impostor;
    test::onThreadAsUser(impostorUid, [&impostor] {
        UnixSocket socket = UnixSocket::create();
        const auto address = UnixSocket::address(RootPrefix::resolve(HelperClient::consoleSocketPath));
        if (address && socket.bind(*address) == 0 && socket.listen(8) == 0) impostor = std::move(socket);
    });
    ASSERT_TRUE(impostor.valid()) << "the other user could not listen at the console socket's path";
    const test::FakeDaemon daemon(RootPrefix::resolve(HelperClient::socketPath),
                                  test::FakeDaemon::replying(R"({"id":"A","ok":true})"));

    EXPECT_TRUE(HelperClient().ping()) << "not served at the other socket";
    EXPECT_EQ(daemon.requests().size(), 1u);
    // The client did connect to the impostor, and closed that connection without a byte.
    UnixSocket passedBy = impostor.accept();
    ASSERT_TRUE(passedBy.valid());
    passedBy.setTimeouts(60);
    char byte = 0;
    EXPECT_EQ(::recv(passedBy.fd(), &byte, 1, 0), 0) << "the impostor was sent something";
}

}  // namespace
}  // namespace halvex
