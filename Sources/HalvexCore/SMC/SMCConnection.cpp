/*
 * Serialises access to one SMC handle and turns its status codes into SMCError. The typed reads,
 * `exists` and `keyInfo` all go through `read`, and the typed writes through `write`; these two
 * take the lock, check the handle and pass the driver call to `exchange`, which can replace a
 * broken link. The lock is not recursive, so code that holds it must not call another public
 * method.
 */
#include "HalvexCore/SMC/SMCConnection.h"

#include <algorithm>
#include <array>
#include <string>

#include "Platform/ByteOrder.h"
#include "Platform/IOKit/IOReturn.h"
#include "Platform/IOKit/SMCKeyRecord.h"
#include "Platform/Trimmed.h"

namespace halvex {
namespace {

// A view need not end in NUL, so its characters are copied before the C function sees them.
std::uint32_t keyCode(std::string_view key) {
    const std::string terminated(key);  // the code is taken from the NUL-terminated form
    return HXSMC_FourCC(terminated.c_str());
}

}  // namespace

std::shared_ptr<SMCConnection> SMCConnection::open() {
    HXSMCHandle* handle = HXSMC_Open();
    if (handle == nullptr) return nullptr;
    return std::make_shared<SMCConnection>(handle);
}

SMCConnection::~SMCConnection() {
    HXSMC_Close(handle_);
}

bool SMCConnection::isOpen() const {
    std::lock_guard lock(lock_);
    return handle_ != nullptr;
}

void SMCConnection::reopenWhenBroken(ReopenHandler onReopen) {
    std::lock_guard lock(lock_);
    onReopen_ = std::move(onReopen);
}

// The caller holds the lock and has checked the handle. `call` may run twice on different handles,
// so it takes the handle as an argument and must bear repeating. The second result is returned as
// it is, even if that link is broken too.
std::int32_t SMCConnection::exchange(const std::function<std::int32_t(HXSMCHandle*)>& call) {
    const std::int32_t status = call(handle_);
    if (status != iokit::kIOReturnNotResponding || !onReopen_) return status;
    // Opening comes before closing: if it fails, the old handle stays in place for the next
    // attempt.
    HXSMCHandle* reopened = HXSMC_Open();
    if (reopened == nullptr) return status;
    HXSMC_Close(handle_);
    handle_ = reopened;
    // The handler runs under the lock, so it must not use this connection. The new handle is
    // already stored, so an exception from the handler leaves the connection usable.
    onReopen_(status);
    return call(handle_);
}

SMCValue SMCConnection::read(std::string_view key, bool allowShortRead) {
    std::lock_guard lock(lock_);
    if (handle_ == nullptr) throw SMCError::openFailed();

    std::array<std::uint8_t, SMCKeyRecord::dataCapacity> buffer{};
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint8_t attributes = 0;
    const std::uint32_t code = keyCode(key);
    const std::int32_t status = exchange([&](HXSMCHandle* handle) {
        return HXSMC_ReadKey(handle, code, buffer.data(), buffer.size(), &size, &type, &attributes);
    });
    if (status != 0) throw SMCError::failure(status);
    if (size > buffer.size() && !allowShortRead) {
        throw SMCError::invalidData("Invalid SMC size " + std::to_string(size) + " for " + std::string(key));
    }

    char typeText[5];
    HXSMC_FourCCString(type, typeText);
    // Limits the copy to what the buffer holds while the reported size is kept: with a 32-byte
    // buffer, a size of 40 gives 32 bytes and `size` 40.
    const auto kept = std::min<std::size_t>(size, buffer.size());
    // The type ends at its first NUL: a zero code is no type at all, not four NUL characters.
    return SMCValue{std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + kept), size,
                    std::string(trimmed(std::string_view(typeText))), attributes};
}

// The type code is not consulted; a two-byte value fails for its length.
float SMCConnection::readFloat(std::string_view key) {
    const auto value = read(key, false).floatLittleEndian();
    if (!value) throw SMCError::invalidData(std::string(key) + " is not a float value");
    return *value;
}

std::uint8_t SMCConnection::readUInt8(std::string_view key) {
    const auto value = read(key, false).uint8();
    if (!value) throw SMCError::invalidData(std::string(key) + " is not a byte value");
    return *value;
}

bool SMCConnection::exists(std::string_view key) {
    try {
        // Accepting any size lets a key larger than the buffer count as present.
        read(key, true);
        return true;
    } catch (...) {
        return false;
    }
}

SMCValue SMCConnection::keyInfo(std::string_view key) {
    return read(key, true);
}

void SMCConnection::write(std::string_view key, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(lock_);
    if (handle_ == nullptr) throw SMCError::openFailed();
    // A count past 32 bits is refused as a size mismatch rather than truncated.
    if (bytes.size() > UINT32_MAX) throw SMCError::failure(HXSMC_StatusSizeMismatch);
    // An empty array still points somewhere, so that it is refused by size, not as a null source.
    static constexpr std::uint8_t nothing = 0;
    const std::uint8_t* source = bytes.empty() ? &nothing : bytes.data();
    const std::uint32_t code = keyCode(key);
    const std::int32_t status = exchange([&](HXSMCHandle* handle) {
        return HXSMC_WriteKey(handle, code, source, static_cast<std::uint32_t>(bytes.size()));
    });
    if (status != 0) throw SMCError::failure(status);
}

void SMCConnection::writeUInt8(std::string_view key, std::uint8_t value) {
    write(key, {value});
}

void SMCConnection::writeUInt32LittleEndian(std::string_view key, std::uint32_t value) {
    // Fixes the byte order whatever the host's: 0x01020304 is written as 04 03 02 01.
    const auto bytes = littleEndianBytes(value);
    write(key, {bytes.begin(), bytes.end()});
}

}  // namespace halvex
