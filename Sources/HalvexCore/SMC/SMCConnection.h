#pragma once

#include <cstdint>
#include <functional>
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

    bool isOpen() const;

    /// Told that the link broke and was opened again, with the status of the call that
    /// found it broken.
    using ReopenHandler = std::function<void(std::int32_t status)>;
    /// From now on, a call that finds the link to the controller broken (a user client that
    /// stopped responding stays so, as after the controller stalled for longer than a call
    /// waits) opens a new one and is made once more on it; where the link cannot be opened,
    /// the call fails with the broken link's status and the next call tries again. By
    /// default a connection stays as opened.
    void reopenWhenBroken(ReopenHandler onReopen);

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
    /// Makes `call` on the handle, under the lock, and once more on a new link where the
    /// first finds it broken and reopening is on.
    std::int32_t exchange(const std::function<std::int32_t(HXSMCHandle*)>& call);

    HXSMCHandle* handle_;
    mutable std::mutex lock_;
    ReopenHandler onReopen_;
};

}  // namespace halvex
