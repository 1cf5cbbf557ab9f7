#pragma once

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

/// One accepted client: one request line in, one reply line out, then closed. Every
/// read and send waits at most `timeoutSeconds` by the injected clock, and gives up at
/// once when the server abandons its connections.
class HelperConnection {
public:
    /// A request stops being read once this many bytes have arrived without a newline.
    static constexpr std::size_t maxRequestBytes = 256 * 1024;
    /// How long one read or one send may wait for the peer.
    static constexpr double timeoutSeconds = 15;

    /// `abandoned` must outlive the connection.
    HelperConnection(UnixSocket socket, std::shared_ptr<const Clock> clock,
                     const std::atomic<bool>& abandoned);

    /// The bytes of the request line before its newline (later bytes are dropped);
    /// nothing when the peer closed first, a read failed or timed out, or the cap was
    /// reached without a newline.
    std::optional<std::string> readLine();

    /// Sends the reply and its newline; a reply that cannot be encoded or sent is dropped.
    void writeReply(const HelperReply& reply);

    /// Closes the connection now (the destructor does too).
    void close() { socket_.close(); }

private:
    /// Waits until the socket is ready for `writing` or not; false on time-out, failure or
    /// when abandoned.
    bool waitReady(bool writing);
    bool sendAll(std::string_view bytes);

    UnixSocket socket_;
    std::shared_ptr<const Clock> clock_;
    const std::atomic<bool>& abandoned_;
};

}  // namespace halvex
