#include "HalvexHelper/HelperConnection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Platform/Socket/SocketWait.h"

namespace halvex {
namespace {

/// Longest single wait, in real seconds: how soon abandoning or a manual clock's jump is noticed.
constexpr double waitSlice = 0.1;

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

HelperConnection::HelperConnection(UnixSocket socket, uid_t peerUid, double acceptedAt,
                                   std::shared_ptr<const Clock> clock, const std::atomic<bool>& abandoned)
    : socket_(std::move(socket)),
      peerUid_(peerUid),
      readDeadline_(acceptedAt + timeoutSeconds),
      clock_(std::move(clock)),
      abandoned_(abandoned) {
    // The kernel's own bound as well, in case a send ever blocks.
    socket_.setTimeouts(timeoutSeconds);
}

HelperConnection::Progress HelperConnection::readAvailable() {
    char chunk[UnixSocket::readChunkBytes];
    while (buffer_.size() < maxRequestBytes) {
        const ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) return Progress::incomplete;
        if (n <= 0) return Progress::ended;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        // Earlier chunks held no newline, so only the new one needs a look.
        if (const void* newline = std::memchr(chunk, '\n', static_cast<std::size_t>(n))) {
            const auto offset = static_cast<const char*>(newline) - chunk;
            buffer_.resize(buffer_.size() - static_cast<std::size_t>(n) + static_cast<std::size_t>(offset));
            return Progress::complete;
        }
    }
    return Progress::ended;
}

bool HelperConnection::discardPending() {
    char chunk[UnixSocket::readChunkBytes];
    std::size_t discarded = 0;
    while (discarded < maxDiscardBytes) {
        const ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) return false;
        if (n <= 0) return true;
        discarded += static_cast<std::size_t>(n);
    }
    return false;
}

void HelperConnection::closeWithoutReply() {
    // Unread bytes at close make the kernel reset the connection, which the client would
    // report as a failed connection instead of a daemon that did not answer.
    ::shutdown(socket_.fd(), SHUT_WR);
    discardPending();
    close();
}

bool HelperConnection::waitWritable() {
    const double deadline = clock_->uptime() + timeoutSeconds;
    while (!abandoned_) {
        const double remaining = deadline - clock_->uptime();
        if (remaining <= 0) return false;
        const auto result = SocketWait::writable(socket_.fd(), std::min(remaining, waitSlice));
        if (result == SocketWait::Result::ready) return true;
        if (result == SocketWait::Result::failed) return false;
    }
    return false;
}

bool HelperConnection::sendAll(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitWritable()) return false;
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here instead of killing the daemon.
        const ssize_t n =
            ::send(socket_.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || wouldBlock(errno))) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void HelperConnection::writeReply(const HelperReply& reply) {
    std::string line;
    try {
        line = reply.encode();
    } catch (const HelperEncodingError&) {
        return;
    }
    line += '\n';
    sendAll(line);
}

}  // namespace halvex
