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

}  // namespace

HelperConnection::HelperConnection(UnixSocket socket, std::shared_ptr<const Clock> clock,
                                   const std::atomic<bool>& abandoned)
    : socket_(std::move(socket)), clock_(std::move(clock)), abandoned_(abandoned) {
    // The kernel's own bounds as well, in case a read or send ever blocks.
    socket_.setTimeouts(timeoutSeconds);
}

bool HelperConnection::waitReady(bool writing) {
    const double deadline = clock_->uptime() + timeoutSeconds;
    while (!abandoned_) {
        const double remaining = deadline - clock_->uptime();
        if (remaining <= 0) return false;
        const double slice = std::min(remaining, waitSlice);
        const auto result =
            writing ? SocketWait::writable(socket_.fd(), slice) : SocketWait::readable(socket_.fd(), slice);
        if (result == SocketWait::Result::ready) return true;
        if (result == SocketWait::Result::failed) return false;
    }
    return false;
}

std::optional<std::string> HelperConnection::readLine() {
    std::string buffer;
    char chunk[UnixSocket::readChunkBytes];
    while (buffer.size() < maxRequestBytes) {
        if (!waitReady(false)) return std::nullopt;
        const ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
        // Earlier chunks held no newline, so only the new one needs a look.
        if (const void* newline = std::memchr(chunk, '\n', static_cast<std::size_t>(n))) {
            const auto offset = static_cast<const char*>(newline) - chunk;
            buffer.resize(buffer.size() - static_cast<std::size_t>(n) + static_cast<std::size_t>(offset));
            return buffer;
        }
    }
    return std::nullopt;
}

bool HelperConnection::sendAll(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitReady(true)) return false;
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here instead of killing the daemon.
        const ssize_t n =
            ::send(socket_.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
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
