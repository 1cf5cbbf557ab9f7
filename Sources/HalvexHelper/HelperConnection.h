#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexHelper/ConnectionShares.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// One accepted client: one request line in, one reply line out, then closed.
///
/// Nothing here ever waits for the peer. The request line is gathered a piece at a time
/// by the server's event loop and must be complete within `timeoutSeconds` of the
/// accept: a peer that trickles bytes cannot keep its connection (and its admission)
/// alive. The reply goes out as far as the peer takes it at once; the event loop sends
/// the rest, and abandons it `timeoutSeconds` later or when the server stops.
class HelperConnection {
public:
    /// A request stops being read once this many bytes have arrived without a newline.
    static constexpr std::size_t maxRequestBytes = 256 * 1024;
    /// How long the whole request line, and then the rest of the reply, may take.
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

    /// `acceptedAt` is the clock's uptime at the accept; the request line must be
    /// complete `timeoutSeconds` after it. `place` is the peer's share the connection takes
    /// until it is closed.
    HelperConnection(UnixSocket socket, uid_t peerUid, double acceptedAt, ConnectionShares::Hold place = {});

    int fd() const { return socket_.fd(); }
    uid_t peerUid() const { return peerUid_; }
    /// The clock's uptime by which the request line must be complete.
    double readDeadline() const { return readDeadline_; }

    /// Reads whatever the peer has sent so far, without waiting.
    Progress readAvailable();
    /// The bytes of the request line before its newline; later bytes are dropped.
    const std::string& line() const { return buffer_; }

    /// Takes the reply line to send and the clock's uptime by which it must have gone;
    /// false when the reply cannot be encoded (nothing is sent then).
    bool setReply(const HelperReply& reply, double deadline);
    /// Sends what the peer takes now of the reply; true once all of it has gone or the
    /// sending failed, so that the connection is done.
    bool sendAvailable();
    double writeDeadline() const { return writeDeadline_; }

    /// Reads and drops what the peer has sent, without waiting and up to
    /// `maxDiscardBytes`; true when the peer has closed its side.
    bool discardPending();
    /// Ends the connection without a reply: the peer sees an early close, not a reset.
    void closeWithoutReply();

    /// Closes the connection now (the destructor does too).
    void close() {
        socket_.close();
        place_.release();
    }

private:
    UnixSocket socket_;
    uid_t peerUid_;
    double readDeadline_;
    double writeDeadline_ = 0;
    std::string buffer_;
    std::string reply_;
    std::size_t sent_ = 0;
    ConnectionShares::Hold place_;
};

}  // namespace halvex
