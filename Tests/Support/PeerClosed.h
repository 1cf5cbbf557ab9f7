#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "Platform/Socket/UnixSocket.h"

namespace halvex::test {

/// Whether the other end has closed `socket`'s connection (an end of input or a reset),
/// without waiting; a byte waiting there is read and dropped (the peer is still open).
inline bool closedByPeer(const UnixSocket& socket) {
    pollfd ready{socket.fd(), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return false;
    char byte = 0;
    const ssize_t n = ::recv(socket.fd(), &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace halvex::test
