/*
 * Wraps the system calls for Unix-domain stream sockets. A server calls listen once and then
 * accept for each peer, while a client calls connect; both then work on the descriptor they got.
 * Failures in listen are thrown, whereas the other calls return an invalid descriptor, nullopt or
 * false, and setTimeouts reports nothing.
 */
#include "Platform/UnixSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

namespace halvex {
namespace {

bool makeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The zeroed byte after the path ends it, so the path must be shorter than sun_path: with
    // Linux's 108 bytes, 107 characters fit and 108 are refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Takes the cause from errno, which must still hold the failure when this is called.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

}  // namespace

FileDescriptor UnixSocket::connect(const std::string& path) {
    sockaddr_un address;
    if (!makeAddress(path, address)) return {};
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return {};
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return {};
    return fd;
}

FileDescriptor UnixSocket::listen(const std::string& path, mode_t mode, int backlog) {
    sockaddr_un address;
    if (!makeAddress(path, address)) fail("socket path too long:", path);

    // Only a socket left behind by an earlier run is removed; any other file at
    // the path stays and the bind below fails on it.
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        // A probe that connects proves a live server, whose socket file must stay.
        FileDescriptor probe = connect(path);
        if (probe) {
            errno = EADDRINUSE;
            fail("another server is listening on", path);
        }
        ::unlink(path.c_str());
    }

    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) fail("cannot create socket for", path);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("cannot bind", path);
    }
    // Nobody can connect before listen(), so the mode is in place before the first peer.
    if (::chmod(path.c_str(), mode) != 0 || ::listen(fd.get(), backlog) != 0) {
        // The unlink may overwrite errno, so the chmod or listen error is kept for the exception.
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        fail("cannot listen on", path);
    }
    return fd;
}

FileDescriptor UnixSocket::accept(int listeningFd) {
    int fd;
    do {
        fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

std::optional<PeerCredentials> UnixSocket::peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

void UnixSocket::setTimeouts(int fd, double seconds) {
    // Written as a negation so that NaN is turned away too; the socket then keeps its present
    // timeouts.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    // The fraction becomes microseconds: 2.5 gives tv_sec 2 and tv_usec 500000.
    tv.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool UnixSocket::sendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A send may take only part: after 4 of 10 bytes, the next starts at offset 4 with 6 left.
        // On a false return, earlier parts may already have gone out.
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace halvex
