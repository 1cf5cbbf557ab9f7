#include "HalvexHelper/HelperConnection.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace halvex {
namespace {

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

HelperConnection::HelperConnection(UnixSocket socket, uid_t peerUid, double acceptedAt,
                                   ConnectionShares::Hold place)
    : socket_(std::move(socket)),
      peerUid_(peerUid),
      readDeadline_(acceptedAt + timeoutSeconds),
      place_(std::move(place)) {}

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

bool HelperConnection::setReply(const HelperReply& reply, double deadline) {
    try {
        reply_ = reply.encode();
    } catch (const HelperEncodingError&) {
        return false;
    }
    reply_ += '\n';
    sent_ = 0;
    writeDeadline_ = deadline;
    return true;
}

bool HelperConnection::sendAvailable() {
    while (sent_ < reply_.size()) {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here instead of killing the daemon.
        const ssize_t n =
            ::send(socket_.fd(), reply_.data() + sent_, reply_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) return false;
        if (n <= 0) return true;
        sent_ += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace halvex
