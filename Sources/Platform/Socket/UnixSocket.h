#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UniqueFd.h"

namespace halvex {

/// How reading one newline-terminated line from a stream socket ended.
struct ReceivedLine {
    enum class End {
        newline,     ///< a newline byte arrived
        closed,      ///< the peer closed the connection first
        capReached,  ///< the size cap was reached without a newline
        timedOut,    ///< the receive time-out elapsed
        failed,      ///< a read failed; `error` holds the errno
    };

    End end = End::closed;
    int error = 0;
    /// Every byte read, possibly including bytes after the newline.
    std::string buffer;

    /// The bytes before the first newline, when the buffer holds one.
    std::optional<std::string_view> line() const;
};

/// A Unix-domain stream socket owned by this object; shared by the daemon's client
/// and its server.
///
/// Operations report failure through an errno value (0 meaning success) rather than
/// exceptions: each caller maps them onto its own error texts.
class UnixSocket {
public:
    /// Longest path, in bytes without terminator, that the product's peers accept.
    static constexpr std::size_t maxPathBytes = 103;
    /// Size of one read while receiving a line.
    static constexpr std::size_t readChunkBytes = 4096;

    /// A new stream socket; invalid (with errno set) when the system refused one.
    static UnixSocket create();

    /// The zeroed address of `path`, or nothing when the path exceeds maxPathBytes.
    static std::optional<sockaddr_un> address(std::string_view path);

    /// Connects to the socket at `path`; invalid (errno set) when nothing listens there.
    static UnixSocket connectTo(std::string_view path);
    /// The same, with `seconds` (more than 0) as the socket's time-outs from before the
    /// connect on: a server whose backlog is full (one that has stopped) is waited for that
    /// long, not until it takes the connection (errno EAGAIN).
    static UnixSocket connectTo(std::string_view path, double seconds);

    /// Binds and listens at `path` with the given file mode. A socket file left by an
    /// earlier run is replaced; a live server or any other file there is not.
    /// Throws std::system_error when the socket cannot be set up.
    static UnixSocket listenAt(const std::string& path, mode_t mode, int backlog);

    UnixSocket() = default;
    explicit UnixSocket(UniqueFd fd) : fd_(std::move(fd)) {}

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    /// Connects to `address`; 0 or the errno of the failure.
    int connect(const sockaddr_un& address);
    /// Binds to `address`; 0 or the errno of the failure.
    int bind(const sockaddr_un& address);
    /// Starts listening; 0 or the errno of the failure.
    int listen(int backlog);
    /// The next incoming connection; invalid (with errno set) on failure.
    UnixSocket accept();

    /// Bounds each later receive; 0 or the errno of the failure.
    int setReceiveTimeout(timeval timeout);
    /// Bounds each later send; 0 or the errno of the failure.
    int setSendTimeout(timeval timeout);

    /// Bounds each later send and receive by `seconds` (ignored unless positive and finite).
    void setTimeouts(double seconds);

    /// The peer's process, user and group ids, when the system knows them.
    std::optional<ucred> peerCredentials() const;

    /// Sends every byte, never raising SIGPIPE. Stops at the first send that
    /// returns 0 or less (a time-out and an interruption included) and then
    /// returns false.
    bool sendAll(std::string_view bytes);
    bool sendAll(const void* data, std::size_t size) {
        return sendAll(std::string_view(static_cast<const char*>(data), size));
    }

    /// Reads in chunks of readChunkBytes until a newline arrives, the peer closes,
    /// the time-out elapses, a read fails, or `cap` bytes are held before a read.
    /// Interrupted reads are retried. The buffer may pass `cap` by less than a chunk.
    ReceivedLine receiveLine(std::size_t cap);
    /// The same, with the whole of it bounded by `deadline` rather than each read by the
    /// socket's time-out: a reply that trickles in, or reads interrupted over and over, end
    /// there all the same. Sets the socket's receive time-out.
    ReceivedLine receiveLine(std::size_t cap, std::chrono::steady_clock::time_point deadline);

    /// Closes the socket now.
    void close() { fd_.reset(); }

private:
    static UnixSocket connectWithin(std::string_view path, std::optional<double> seconds);
    ReceivedLine receiveLineBy(std::size_t cap,
                               std::optional<std::chrono::steady_clock::time_point> deadline);

    UniqueFd fd_;
};

}  // namespace halvex
