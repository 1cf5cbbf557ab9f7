#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/FileDescriptor.h"
#include "Platform/SocketReader.h"

namespace halvex {

/// One connection to the simulated laptop, opened on one of its services.
class MachineClient {
public:
    /// Connects and greets `service`; null when the laptop is not running or refuses the service.
    static std::unique_ptr<MachineClient> open(std::string_view service);

    /// The laptop's socket path under the current root prefix.
    static std::string socketPath();

    bool send(const void* data, std::size_t size);
    SocketReader::Result readExact(void* out, std::size_t size) { return reader_.readExact(out, size); }
    SocketReader::Result readLine(std::string& line, std::size_t maxLength) {
        return reader_.readLine(line, maxLength);
    }

    explicit MachineClient(FileDescriptor fd) : fd_(std::move(fd)), reader_(fd_.get()) {}
    MachineClient(const MachineClient&) = delete;
    MachineClient& operator=(const MachineClient&) = delete;

private:
    FileDescriptor fd_;
    SocketReader reader_;
};

}  // namespace halvex
