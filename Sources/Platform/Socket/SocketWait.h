#pragma once

namespace halvex {

/// Waits for one socket to become readable or writable, for at most a given time.
class SocketWait {
public:
    SocketWait() = delete;

    enum class Result { ready, timedOut, failed };

    /// Waits until `fd` has bytes to read, has been closed by its peer, or `seconds` pass.
    static Result readable(int fd, double seconds);
    /// Waits until `fd` can take more bytes, has failed, or `seconds` pass.
    static Result writable(int fd, double seconds);
};

}  // namespace halvex
