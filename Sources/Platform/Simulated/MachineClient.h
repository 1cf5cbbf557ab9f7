#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Socket/SocketReader.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// One connection to the simulated laptop, opened on one of its services.
class MachineClient {
public:
    /// Connects and greets `service`; null when the laptop is not running, is run by
    /// another user than root or the caller, or refuses the service.
    static std::unique_ptr<MachineClient> open(std::string_view service);
    /// True when the server at the other end of `socket` runs as root or as the caller.
    static bool isTrustedServer(const UnixSocket& socket);

    /// The laptop's socket path under the current root prefix.
    static std::string socketPath();

    bool send(const void* data, std::size_t size);
    /// Lets later reads wait as long as it takes (the client time-out is lifted).
    void waitWithoutTimeout();
    /// Ends the connection in both directions; a read blocked on it returns.
    void shutdown();
    SocketReader::Result readExact(void* out, std::size_t size) { return reader_.readExact(out, size); }
    SocketReader::Result readLine(std::string& line, std::size_t maxLength) {
        return reader_.readLine(line, maxLength);
    }

    explicit MachineClient(UnixSocket socket) : socket_(std::move(socket)), reader_(socket_.fd()) {}
    MachineClient(const MachineClient&) = delete;
    MachineClient& operator=(const MachineClient&) = delete;

private:
    UnixSocket socket_;
    SocketReader reader_;
};

}  // namespace halvex
