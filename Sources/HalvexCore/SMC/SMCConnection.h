#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "HalvexCore/SMC/SMCError.h"
#include "HalvexCore/SMC/SMCValue.h"
#include "SMCCore/smc.h"

namespace halvex {

/// One opened AppleSMC user client; each read and write is one uninterrupted exchange
/// under the connection's lock, so the connection may be shared between threads.
class SMCConnection final {
public:
    /// Opens the SMC; null when there is no SMC service or it cannot be opened.
    static std::shared_ptr<SMCConnection> open();

    /// Takes ownership of a handle from `HXSMC_Open` (null gives a connection whose
    /// every exchange fails with `openFailed`).
    explicit SMCConnection(HXSMCHandle* handle) : handle_(handle) {}
    ~SMCConnection();
    SMCConnection(const SMCConnection&) = delete;
    SMCConnection& operator=(const SMCConnection&) = delete;

    bool isOpen() const { return handle_ != nullptr; }

    /// Reads one key; throws SMCError.
    SMCValue read(std::string_view key, bool allowShortRead = false);
    /// The first four bytes as a little-endian float, whatever the key's type.
    float readFloat(std::string_view key);
    /// The first byte.
    std::uint8_t readUInt8(std::string_view key);
    /// True when the key reads; every error counts as false.
    bool exists(std::string_view key);
    /// The key's size, type and attributes (a read that accepts any size).
    SMCValue keyInfo(std::string_view key);

    /// Writes exactly the key's data size; throws SMCError.
    void write(std::string_view key, const std::vector<std::uint8_t>& bytes);
    void writeUInt8(std::string_view key, std::uint8_t value);
    void writeUInt32LittleEndian(std::string_view key, std::uint32_t value);

private:
    HXSMCHandle* const handle_;
    std::mutex lock_;
};

}  // namespace halvex
