#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/ConnectionShares.h"
#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/AccessList.h"
#include "Support/PeerClosed.h"
#include "Support/PollUntil.h"
#include "Support/ThreadAsUser.h"

namespace halvex {
namespace {

using test::closedByPeer;
using test::HelperHarness;

const std::string pingLine = R"({"id":"A","command":"ping"})";

/// Whether `uid` can connect at the console socket now.
bool connectsAtConsole(uid_t uid) {
    bool connected = false;
    test::onThreadAsUser(
        uid, [&] { connected = UnixSocket::connectTo(HelperServer::consoleSocketPath()).valid(); });
    return connected;
}

/// Looks the console user up until `uid` can connect at the console socket.
bool waitUntilLetIn(HelperHarness& harness, uid_t uid) {
    return test::pollUntil(60, [&] {
        harness.advance(HelperServer::ownerCheckSeconds);
        return connectsAtConsole(uid);
    });
}

// Whatever the console user tries on the console socket's file, they cannot open it to
// anyone; an entry root's administrator added is gone at the next switch too. After the
// switch only the new console user and root get in.
TEST(HelperConsoleDoorTest, NobodyButTheDaemonDecidesWhoConnectsAtTheConsoleSocket) {
    constexpr uid_t first = 65534;
    constexpr uid_t next = 65533;
    constexpr uid_t third = 65532;
    HelperHarness harness;
    harness.fakes.consoleUser->set(UserIds{first, first});
    harness.start();
    ASSERT_TRUE(waitUntilLetIn(harness, first));
    const std::string path = HelperServer::consoleSocketPath();

    int widened = 0;
    bool listed = true;
    test::onThreadAsUser(first, [&] {
        widened = ::chmod(path.c_str(), 0666) == 0 ? 0 : errno;
        listed = test::grantWrite(path, third);
    });
    EXPECT_EQ(widened, EPERM) << "the console user changed the mode";
    EXPECT_FALSE(listed) << "the console user added an entry for another user";
    ASSERT_TRUE(test::grantWrite(path, third)) << "root could not add an entry";
    // Before the switch the next user is let in by nothing: not by root's entry, nor by the
    // group's bits the entry shows (a user is in none of root's groups).
    ASSERT_FALSE(connectsAtConsole(next)) << "a user nobody let in connects";

    harness.fakes.consoleUser->set(UserIds{next, next});
    ASSERT_TRUE(waitUntilLetIn(harness, next));
    struct Case {
        uid_t uid;
        bool connects;
        const char* who;
    };
    for (const Case& item : {Case{next, true, "the new console user"}, Case{0, true, "root"},
                             Case{first, false, "the console user of a moment ago"},
                             Case{third, false, "the user named by another entry"}}) {
        EXPECT_EQ(connectsAtConsole(item.uid), item.connects) << item.who;
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07007, 0u);

    // Nobody at the console: root alone, by the mode alone.
    harness.fakes.consoleUser->set(UserIds{0, 0});
    EXPECT_TRUE(test::pollUntil(60, [&] {
        harness.advance(HelperServer::ownerCheckSeconds);
        return !connectsAtConsole(next);
    })) << "the last console user kept the door";
    EXPECT_TRUE(connectsAtConsole(0));
}

// The access list cannot be written for a console user (no valid user has the id the
// lists keep for "nobody"): whoever was let in before is shut out all the same, the failure
// is logged once however often it is tried again, and the next console user gets in.
TEST(HelperConsoleDoorTest, AFailedOpeningShutsTheLastUserOutAndIsLoggedOnce) {
    constexpr uid_t before = 65533;
    constexpr auto invalid = static_cast<uid_t>(-1);
    HelperHarness harness;
    harness.fakes.consoleUser->set(UserIds{before, before});
    harness.start();
    ASSERT_TRUE(waitUntilLetIn(harness, before));

    harness.fakes.consoleUser->set(UserIds{invalid, invalid});
    const std::string failure =
        "the console socket could not be opened to uid " + std::to_string(invalid) + ": ";
    const auto failures = [&] {
        const auto lines = harness.logMessages();
        return std::count_if(lines.begin(), lines.end(),
                             [&failure](const std::string& line) { return line.starts_with(failure); });
    };
    EXPECT_TRUE(test::pollUntil(60, [&] {
        harness.advance(HelperServer::ownerCheckSeconds);
        return failures() > 0;
    })) << "never tried";
    EXPECT_FALSE(connectsAtConsole(before)) << "the last console user kept the door";
    for (int look = 0; look < 3; ++look) harness.advance(HelperServer::ownerCheckSeconds);
    EXPECT_EQ(failures(), 1) << "logged at every try";
    EXPECT_TRUE(connectsAtConsole(0));

    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    EXPECT_TRUE(waitUntilLetIn(harness, 65534));
}

std::size_t countClosed(const std::vector<UnixSocket>& sockets, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(std::count_if(sockets.begin() + static_cast<std::ptrdiff_t>(from),
                                                  sockets.begin() + static_cast<std::ptrdiff_t>(to),
                                                  closedByPeer));
}

/// The tests' process may open as many descriptors as its hard limit allows, so that the
/// daemon in it keeps its full count of connections; false when that is too few.
bool enoughDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return ConnectionShares::capacityForThisProcess() == ConnectionShares::maxConnections;
}

// The console user holds half lines on as many connections as they can: past their share
// the daemon closes each at its accept and says so once; root is served meanwhile. When the
// console user changes, the new one is answered and what the old one held is closed.
TEST(HelperConsoleDoorTest, OneUserHoldsItsShareAtMostAndLosesItWhenTheConsoleUserChanges) {
    if (!enoughDescriptors()) GTEST_SKIP() << "the process may not open enough descriptors";
    constexpr uid_t old = 65534;
    constexpr uid_t next = 65533;
    constexpr std::size_t share = ConnectionShares::maxConnections / 4;
    constexpr std::size_t past = 16;
    HelperHarness harness;
    harness.fakes.consoleUser->set(UserIds{old, old});
    harness.start();
    ASSERT_TRUE(waitUntilLetIn(harness, old));

    std::vector<UnixSocket> held;
    test::onThreadAsUser(old, [&held] {
        while (held.size() < share + past) {
            UnixSocket socket = UnixSocket::connectTo(HelperServer::consoleSocketPath());
            if (!socket.valid()) return;
            socket.sendAll("{");
            held.push_back(std::move(socket));
        }
    });
    ASSERT_EQ(held.size(), share + past);
    EXPECT_TRUE(test::pollUntil(60, [&] { return countClosed(held, share, held.size()) == past; }))
        << "connections past the share were kept";
    EXPECT_EQ(countClosed(held, 0, share), 0u) << "connections within the share were closed";
    EXPECT_TRUE(HelperClient().ping()) << "root was not served";
    const auto refusals = [&harness] {
        const auto lines = harness.logMessages();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("refusing connections from uid 65534: ");
        });
    };
    EXPECT_EQ(refusals(), 1) << "the refusals of one episode are logged once";

    harness.fakes.consoleUser->set(UserIds{next, next});
    // The clock stands still: the half lines cannot time out, only the switch closes them.
    EXPECT_EQ(test::exchangeAs(next, pingLine), 0) << "the new console user was not answered";
    EXPECT_TRUE(test::pollUntil(60, [&] { return countClosed(held, 0, share) == share; }))
        << "the old console user kept connections";
    EXPECT_TRUE(connectsAtConsole(next));
    EXPECT_FALSE(connectsAtConsole(old));
}

}  // namespace
}  // namespace halvex
