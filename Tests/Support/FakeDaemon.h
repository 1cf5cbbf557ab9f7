#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"

namespace halvex::test {

/// One accepted connection as a fake daemon's script sees it. Every wait is bounded
/// (by far more than a loaded machine delays a working client) and ends early when the
/// daemon stops, so a broken client cannot hang a test.
class FakeConnection {
public:
    FakeConnection(UnixSocket socket, int stopFd, std::function<void(std::string)> record);

    /// Reads one request line (without its newline) and records it; nothing when the
    /// client sent no complete line.
    std::optional<std::string> readRequest();
    /// Sends `bytes` at once; false when the client has gone.
    bool send(std::string_view bytes);
    /// Sends each piece only once the client has read every byte before it, so that
    /// each piece reaches the client in a read of its own.
    bool sendInPieces(const std::vector<std::string>& pieces);
    /// Waits until bytes from the client are waiting, without reading them.
    bool waitForData();
    /// Waits until the client has closed its end, discarding whatever it sends.
    void waitForHangUp();
    /// Closes the connection now.
    void close() { socket_.close(); }

private:
    bool waitReadable();
    bool waitUntilPeerHasRead();

    UnixSocket socket_;
    int stopFd_;
    std::function<void(std::string)> record_;
};

/// What a fake daemon does with each connection, one at a time.
using FakeScript = std::function<void(FakeConnection&)>;

/// A scripted stand-in for the daemon: a thread that serves a Unix socket at a given
/// path (inside a temporary root), or a socket that is only bound or only listening.
/// The socket file is removed when the object goes.
class FakeDaemon {
public:
    enum class Mode {
        serving,        ///< accepts connections and runs the script on each
        listeningOnly,  ///< listens but never accepts: connections wait in the backlog
        boundOnly,      ///< bound but not listening: connecting is refused
    };

    /// Serves `socketPath` with `script` on a thread of its own.
    FakeDaemon(std::string socketPath, FakeScript script);
    /// A socket at `socketPath` that is only listening or only bound; no thread runs.
    FakeDaemon(std::string socketPath, Mode mode);
    ~FakeDaemon();
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    /// Every request line read so far, in order.
    std::vector<std::string> requests() const;
    /// Whether a connection waits in the backlog of a socket that is only listening.
    bool hasWaitingConnection() const;

    /// Reads the request, then sends `line` and a newline.
    static FakeScript replying(std::string line);
    /// Reads the request, then sends `bytes` exactly as given.
    static FakeScript sending(std::string bytes);
    /// Reads the request, then sends the pieces, each in a read of its own.
    static FakeScript replyingInPieces(std::vector<std::string> pieces);
    /// Reads the request and closes without a reply.
    static FakeScript closingWithoutReply();
    /// Reads the request, sends `count` bytes without a newline and waits for the client to go.
    static FakeScript flooding(std::size_t count);
    /// Reads the request and replies `line` only after the client has given up.
    static FakeScript replyingAfterHangUp(std::string line);
    /// Closes as soon as the request has arrived, without reading it: the client's
    /// next read fails with a connection reset.
    static FakeScript resettingAfterRequest();

private:
    void bindAt(Mode mode);
    void serve();

    std::string path_;
    FakeScript script_;
    UnixSocket listener_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace halvex::test
