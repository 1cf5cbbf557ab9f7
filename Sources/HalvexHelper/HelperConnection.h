#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "Platform/Clock.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// One accepted client: one request line in, one reply line out, then closed.
///
/// The request line is gathered without blocking, a piece at a time, by the server's
/// event loop, and must be complete within `timeoutSeconds` of the accept: a peer that
/// trickles bytes cannot keep its connection (and its admission) alive. The reply is
/// sent by whichever queue ran the command; each send waits at most `timeoutSeconds` by
/// the injected clock and gives up at once when the server abandons its connections.
class HelperConnection {
public:
    /// A request stops being read once this many bytes have arrived without a newline.
    static constexpr std::size_t maxRequestBytes = 256 * 1024;
    /// How long the whole request line, and then each send of the reply, may take.
    static constexpr double timeoutSeconds = 15;
    /// Most bytes read and thrown away from a peer that gets no answer, so that closing
    /// the connection is an orderly end for the peer rather than a reset.
    static constexpr std::size_t maxDiscardBytes = 64 * 1024;

    /// How the latest read left the request line.
    enum class Progress {
        incomplete,  ///< more bytes are needed
        complete,    ///< a newline arrived; `line()` holds the request
        ended,       ///< the peer closed, a read failed or the size cap was reached
    };

    /// `abandoned` must outlive the connection. `acceptedAt` is the clock's uptime at
    /// the accept; the request line must be complete `timeoutSeconds` after it.
    HelperConnection(UnixSocket socket, uid_t peerUid, double acceptedAt, std::shared_ptr<const Clock> clock,
                     const std::atomic<bool>& abandoned);

    int fd() const { return socket_.fd(); }
    uid_t peerUid() const { return peerUid_; }
    /// The clock's uptime by which the request line must be complete.
    double readDeadline() const { return readDeadline_; }

    /// Reads whatever the peer has sent so far, without waiting.
    Progress readAvailable();
    /// The bytes of the request line before its newline; later bytes are dropped.
    const std::string& line() const { return buffer_; }

    /// Sends the reply and its newline; a reply that cannot be encoded or sent is dropped.
    void writeReply(const HelperReply& reply);

    /// Reads and drops what the peer has sent, without waiting and up to
    /// `maxDiscardBytes`; true when the peer has closed its side.
    bool discardPending();
    /// Ends the connection without a reply: the peer sees an early close, not a reset.
    void closeWithoutReply();

    /// Closes the connection now (the destructor does too).
    void close() { socket_.close(); }

private:
    /// Waits until the socket can take more bytes; false on time-out, failure or when abandoned.
    bool waitWritable();
    bool sendAll(std::string_view bytes);

    UnixSocket socket_;
    uid_t peerUid_;
    double readDeadline_;
    std::shared_ptr<const Clock> clock_;
    const std::atomic<bool>& abandoned_;
    std::string buffer_;
};

}  // namespace halvex
