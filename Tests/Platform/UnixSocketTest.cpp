/*
 * Tests the socket wrapper and the descriptor owner it is built on with real local sockets.
 * Connected pairs inside this process serve the reading, sending and credential tests, and a
 * listening socket in a temporary folder serves the timed connect. A line read gathers all
 * received bytes in one buffer and reports separately why it stopped, so partial data stays
 * available.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

std::pair<UnixSocket, UnixSocket> connectedPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) ADD_FAILURE() << "socketpair failed";
    return {UnixSocket(UniqueFd(fds[0])), UnixSocket(UniqueFd(fds[1]))};
}

bool isOpen(int fd) {
    // Reading the descriptor flags changes nothing and fails once the number is closed. The answer
    // holds only while nothing else opens a file that reuses the number.
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFdTest, ClosesExactlyOnceAndMovesOwnership) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int raw = fds[0];
    ::close(fds[1]);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        // Ownership returns to an owner that was emptied by a move. At the end of the block
        // "second" is destroyed first and, being empty, must leave the descriptor open for "first"
        // to close.
        first = std::move(second);
        EXPECT_EQ(first.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(UnixSocketTest, AddressTakesAtMost103PathBytesAndTerminatesThem) {
    const std::string longest(UnixSocket::maxPathBytes, 'a');
    const auto address = UnixSocket::address(longest);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->sun_family, AF_UNIX);
    // Reading the path back as a C string works only if a zero byte follows its last character.
    EXPECT_EQ(std::string(address->sun_path), longest);
    // One byte too many gives no address, where a silently shortened path would name another
    // socket.
    EXPECT_FALSE(UnixSocket::address(longest + "a"));
}

TEST(UnixSocketTest, ReceivesALineAndKeepsWhatFollows) {
    auto [client, server] = connectedPair();
    ASSERT_TRUE(server.sendAll("first line\nsecond"));
    const ReceivedLine received = client.receiveLine(1024);
    EXPECT_EQ(received.end, ReceivedLine::End::newline);
    // The line comes without its newline, while the buffer keeps the newline and "second", which
    // had already been received and would otherwise be lost to the caller.
    EXPECT_EQ(received.line(), "first line");
    EXPECT_EQ(received.buffer, "first line\nsecond");
}

TEST(UnixSocketTest, ReportsHowALineWasCutShort) {
    {
        auto [client, server] = connectedPair();
        server.sendAll("partial");
        server.close();
        const ReceivedLine received = client.receiveLine(1024);
        EXPECT_EQ(received.end, ReceivedLine::End::closed);
        // Without a newline there is no line, even though the 7 bytes sent before the close are in
        // the buffer.
        EXPECT_EQ(received.line(), std::nullopt);
        EXPECT_EQ(received.buffer, "partial");
    }
    {
        auto [client, server] = connectedPair();
        // The send completes before anything reads, so the text has to fit in the kernel's socket
        // buffer.
        server.sendAll(std::string(10000, 'x'));
        const ReceivedLine received = client.receiveLine(5000);
        EXPECT_EQ(received.end, ReceivedLine::End::capReached);
        // The cap is checked between reads, so at most one chunk more arrives.
        EXPECT_GE(received.buffer.size(), 5000u);
        EXPECT_LT(received.buffer.size(), 5000u + UnixSocket::readChunkBytes);
    }
    {
        auto [client, server] = connectedPair();
        // The limit is 20000 microseconds, or 20 ms. The server end stays open and silent, so the
        // read can end neither by a close nor by a newline.
        ASSERT_EQ(client.setReceiveTimeout(timeval{0, 20000}), 0);
        EXPECT_EQ(client.receiveLine(1024).end, ReceivedLine::End::timedOut);
    }
}

TEST(UnixSocketTest, SendingToAVanishedPeerFailsWithoutASignal) {
    auto [client, server] = connectedPair();
    server.close();
    // With the default SIGPIPE disposition this would end the test program.
    EXPECT_FALSE(client.sendAll("hello\n"));
}

TEST(UnixSocketTest, KnowsThePeersCredentials) {
    auto [client, server] = connectedPair();
    const auto credentials = server.peerCredentials();
    ASSERT_TRUE(credentials);
    // Both ends belong to this process, so the peer's ids are its own.
    EXPECT_EQ(credentials->pid, ::getpid());
    EXPECT_EQ(credentials->uid, ::geteuid());
    EXPECT_FALSE(UnixSocket().peerCredentials());
}

// A server that has stopped taking connections (a laptop stopped by a debugger) leaves its
// backlog full: a connect with a time-out gives up then, where one without waits for as long as
// the server is stopped.
TEST(UnixSocketTest, AConnectWithATimeOutGivesUpOnAFullBacklog) {
    const test::TempDirectory folder;
    const std::string path = folder.file("server.sock");
    UnixSocket server = UnixSocket::listenAt(path, 0600, 0);
    ASSERT_TRUE(server.valid());
    std::vector<UnixSocket> waiting;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        UnixSocket socket = UnixSocket::create();
        ::fcntl(socket.fd(), F_SETFL, O_NONBLOCK);
        const auto address = UnixSocket::address(path);
        ASSERT_TRUE(address);
        // On a non-blocking socket the connect fails at once when the backlog is full, which ends
        // the loop. The earlier sockets are kept in "waiting" so that they stay open.
        if (socket.connect(*address) != 0) break;
        waiting.push_back(std::move(socket));
    }
    auto connect = std::async(std::launch::async, [&path] {
        const UnixSocket socket = UnixSocket::connectTo(path, 0.05);
        // errno belongs to the thread that made the call, so it is read here and handed over as
        // the result.
        return socket.valid() ? 0 : errno;
    });
    ASSERT_EQ(connect.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the connect waited for room in the backlog";
    EXPECT_EQ(connect.get(), EAGAIN);
    // With room, it connects.
    EXPECT_TRUE(server.accept().valid());
    // The accept took one connection from the queue, which leaves a place for this one.
    EXPECT_TRUE(UnixSocket::connectTo(path, 0.05).valid());
}

}  // namespace
}  // namespace halvex
