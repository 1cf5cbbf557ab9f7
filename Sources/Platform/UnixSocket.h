#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/FileDescriptor.h"

namespace halvex {

/// Who is at the other end of a Unix-domain socket, as the kernel vouches for it.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

/// Unix-domain stream sockets: the transport of every local service.
class UnixSocket {
public:
    /// Connects to the socket at `path`; an invalid descriptor (errno set) when nothing listens there.
    static FileDescriptor connect(const std::string& path);

    /// Binds and listens at `path` with the given file mode; a stale socket file is replaced.
    /// Throws std::system_error when the socket cannot be set up.
    static FileDescriptor listen(const std::string& path, mode_t mode, int backlog);

    /// Accepts one connection (close-on-exec); invalid on failure.
    static FileDescriptor accept(int listeningFd);

    /// The peer's credentials (SO_PEERCRED).
    static std::optional<PeerCredentials> peerCredentials(int fd);

    /// Bounds every later send and receive on `fd` by `seconds`.
    static void setTimeouts(int fd, double seconds);

    /// Sends all bytes, without raising SIGPIPE; false when the connection failed.
    static bool sendAll(int fd, const void* data, std::size_t size);
};

}  // namespace halvex
