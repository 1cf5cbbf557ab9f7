/*
 * Sets up Unix-domain stream sockets for both ends of a connection and moves bytes over them. A
 * client goes through connectWithin(), which builds the address, creates the socket and connects;
 * a server goes through listenAt(), which probes the path with a client connection of its own
 * before it binds. Thin wrappers turn a failed system call into its errno value. Both
 * receiveLine() forms share one loop, which reports how it ended along with every byte it read.
 */
#include "Platform/Socket/UnixSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

namespace halvex {
namespace {

int resultOf(int rc) {
    return rc == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string_view> ReceivedLine::line() const {
    const auto newline = buffer.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    // The view points into buffer, so it holds only while this object lives and buffer is
    // unchanged. From "ok\nrest" it gives "ok".
    return std::string_view(buffer).substr(0, newline);
}

UnixSocket UnixSocket::create() {
    return UnixSocket(UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)));
}

std::optional<sockaddr_un> UnixSocket::address(std::string_view path) {
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Leaves at least one zero byte behind the longest accepted path, which fills indexes 0 to
    // 102.
    static_assert(sizeof address.sun_path > maxPathBytes);
    if (path.size() > maxPathBytes) return std::nullopt;
    // The zeroed remainder terminates the path.
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

UnixSocket UnixSocket::connectTo(std::string_view path) {
    return connectWithin(path, std::nullopt);
}

UnixSocket UnixSocket::connectTo(std::string_view path, double seconds) {
    return connectWithin(path, seconds);
}

UnixSocket UnixSocket::connectWithin(std::string_view path, std::optional<double> seconds) {
    const auto target = address(path);
    if (!target) {
        // address() sets no errno of its own, so the reason is supplied here.
        errno = ENAMETOOLONG;
        return {};
    }
    UnixSocket socket = create();
    if (!socket.valid()) return {};
    // The send time-out bounds a connect that waits for room in the backlog.
    if (seconds) socket.setTimeouts(*seconds);
    int error;
    do {
        error = socket.connect(*target);
    } while (error == EINTR);
    if (error != 0) {
        errno = error;
        return {};
    }
    return socket;
}

UnixSocket UnixSocket::listenAt(const std::string& path, mode_t mode, int backlog) {
    const auto fail = [&path](int error, const std::string& what) {
        throw std::system_error(error, std::generic_category(), what + " " + path);
    };
    const auto target = address(path);
    if (!target) fail(ENAMETOOLONG, "socket path too long:");

    // Only a socket left behind by an earlier run is removed; any other file at
    // the path stays and the bind below fails on it.
    struct stat existing;
    // lstat() looks at the path itself, so a symbolic link to a socket does not count as one and
    // stays.
    if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        // A probe that connects proves a server is there, and fail() throws before its file can be
        // unlinked.
        if (connectTo(path).valid()) fail(EADDRINUSE, "another server is listening on");
        ::unlink(path.c_str());
    }

    UnixSocket socket = create();
    if (!socket.valid()) fail(errno, "cannot create socket for");
    if (const int error = socket.bind(*target)) fail(error, "cannot bind");
    // Nobody can connect before listen(), so the mode is in place before the first peer.
    int error = ::chmod(path.c_str(), mode) != 0 ? errno : socket.listen(backlog);
    // bind() created the file, so a failed set-up removes it again; the error was saved before
    // unlink() could change errno.
    if (error != 0) {
        ::unlink(path.c_str());
        fail(error, "cannot listen on");
    }
    return socket;
}

void UnixSocket::setTimeouts(double seconds) {
    // The negated comparison also catches NaN. Zero is refused because the socket options take it
    // as no time-out.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    timeval value{};
    // Whole seconds and the rest go in separate fields: 2.5 becomes 2 seconds and 500000
    // microseconds.
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    setReceiveTimeout(value);
    setSendTimeout(value);
}

int UnixSocket::connect(const sockaddr_un& address) {
    return resultOf(::connect(fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int UnixSocket::bind(const sockaddr_un& address) {
    return resultOf(::bind(fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int UnixSocket::listen(int backlog) {
    return resultOf(::listen(fd(), backlog));
}

UnixSocket UnixSocket::accept() {
    sockaddr_un peer;
    std::memset(&peer, 0, sizeof peer);
    socklen_t length = sizeof peer;
    // An accepted socket does not inherit close-on-exec from the listening one, so it is asked for
    // here.
    return UnixSocket(UniqueFd(::accept4(fd(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC)));
}

int UnixSocket::setReceiveTimeout(timeval timeout) {
    return resultOf(::setsockopt(fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout));
}

int UnixSocket::setSendTimeout(timeval timeout) {
    return resultOf(::setsockopt(fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout));
}

std::optional<ucred> UnixSocket::peerCredentials() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    if (length != sizeof credentials) return std::nullopt;
    return credentials;
}

bool UnixSocket::sendAll(std::string_view bytes) {
    std::size_t sent = 0;
    // send() may take only part of the bytes, so each turn goes on where the last one stopped.
    // After a false return the peer may already hold a part; empty input succeeds without a send.
    while (sent < bytes.size()) {
        // Linux has no per-socket SO_NOSIGPIPE: a peer that vanished mid-exchange
        // must give EPIPE here, not kill the process.
        const ssize_t n = ::send(fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

ReceivedLine UnixSocket::receiveLine(std::size_t cap) {
    return receiveLineBy(cap, std::nullopt);
}

ReceivedLine UnixSocket::receiveLine(std::size_t cap, std::chrono::steady_clock::time_point deadline) {
    return receiveLineBy(cap, deadline);
}

ReceivedLine UnixSocket::receiveLineBy(std::size_t cap,
                                       std::optional<std::chrono::steady_clock::time_point> deadline) {
    ReceivedLine result;
    char chunk[readChunkBytes];
    for (;;) {
        // Checked before each read, so a newline in the chunk that crosses the cap still counts.
        // With a cap of 5000, two full chunks without a newline give 8192 bytes and end here.
        if (result.buffer.size() >= cap) {
            result.end = ReceivedLine::End::capReached;
            return result;
        }
        // The time left is worked out anew for each read, so the waits shrink toward the deadline
        // instead of starting over.
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.end = ReceivedLine::End::timedOut;
                return result;
            }
            // At least a microsecond: zero would be no time-out at all.
            timeval value{};
            value.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
            // With 2,500,000 microseconds left this gives 2 seconds and 500000; with exactly
            // 3,000,000 it gives 3 seconds and 1.
            value.tv_usec = static_cast<suseconds_t>(std::max<long long>(left.count() % 1'000'000, 1));
            setReceiveTimeout(value);
        }
        const ssize_t n = ::recv(fd(), chunk, sizeof chunk, 0);
        if (n > 0) {
            result.buffer.append(chunk, static_cast<std::size_t>(n));
            // Earlier chunks held no newline, so the new one is all that needs a look.
            if (std::memchr(chunk, '\n', static_cast<std::size_t>(n)) != nullptr) {
                result.end = ReceivedLine::End::newline;
                return result;
            }
            continue;
        }
        // Bytes that came before the close stay in buffer, but line() finds no newline in them and
        // gives nothing.
        if (n == 0) {
            result.end = ReceivedLine::End::closed;
            return result;
        }
        if (errno == EINTR) continue;
        // A blocking receive that runs into its SO_RCVTIMEO limit reports it this way.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            result.end = ReceivedLine::End::timedOut;
            return result;
        }
        result.end = ReceivedLine::End::failed;
        result.error = errno;
        return result;
    }
}

}  // namespace halvex
