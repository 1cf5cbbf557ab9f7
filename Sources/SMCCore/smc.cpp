/*
 * Talks to the AppleSMC service through I/O Kit, trading one fixed-size record for another on each
 * call. HXSMC_Open yields a handle whose connection carries reads and writes until HXSMC_Close
 * ends it. Reading and writing a key both take two exchanges: the first asks for the key's size,
 * type and attributes, the second moves the value with their help. A failure in either exchange is
 * returned at once, and HXSMC_ErrorString turns its status into text.
 */
#include "SMCCore/smc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/ByteOrder.h"
#include "Platform/IOKit/IOService.h"
#include "Platform/IOKit/SMCKeyRecord.h"

namespace halvex {

struct HXSMCHandle {
    iokit::ConnectionHandle connection = 0;
};

namespace {

/// One struct-method call: a failing call gives its I/O Kit code, a non-zero result
/// byte r gives 0x1000 | r.
std::int32_t exchange(HXSMCHandle* handle, const SMCKeyRecord& request, SMCKeyRecord& reply) {
    // Cleared first, so that nothing of an earlier reply is left in a reused record.
    reply = SMCKeyRecord{};
    std::size_t replySize = SMCKeyRecord::size;
    const iokit::IOReturn code =
        iokit::callStructMethod(handle->connection, SMCKeyRecord::selector, request.bytes.data(),
                                SMCKeyRecord::size, reply.bytes.data(), &replySize);
    if (code != iokit::kIOReturnSuccess) return code;
    // The result byte counts only once the call itself has succeeded. A byte of 0x84 becomes
    // 0x1084, which HXSMC_ErrorString calls "key not found".
    if (reply.result() != 0) return HXSMC_StatusResultBase | reply.result();
    return 0;
}

std::int32_t readKeyInfo(HXSMCHandle* handle, std::uint32_t key, SMCKeyRecord& info) {
    SMCKeyRecord request;
    request.setKey(key);
    request.setCommand(SMCKeyRecord::readKeyInfo);
    return exchange(handle, request, info);
}

}  // namespace

std::uint32_t HXSMC_FourCC(const char* key) {
    // Looks at no more than four bytes, so the key needs no NUL after them; a longer string counts
    // by its first four characters.
    if (key == nullptr || ::strnlen(key, 4) < 4) return 0;
    return fourCharCode(std::string_view(key, 4));
}

void HXSMC_FourCCString(std::uint32_t code, char* out) {
    if (out == nullptr) return;
    // The shifts are 24, 16, 8 and 0, so the most significant byte comes first: 0x54433050 gives
    // "TC0P".
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(code >> (24 - 8 * i));
    out[4] = '\0';
}

HXSMCHandle* HXSMC_Open() {
    const iokit::ServiceHandle service = iokit::matchingService(iokit::appleSMCClass);
    if (service == 0) return nullptr;
    // The non-throwing form lets a failed allocation release the service and end in null, as the
    // other failures do.
    auto* handle = new (std::nothrow) HXSMCHandle{};
    if (handle == nullptr) {
        iokit::releaseObject(service);
        return nullptr;
    }
    const iokit::IOReturn opened = iokit::openService(service, 0, &handle->connection);
    // The service serves only to open the connection, so it is released whether or not that
    // worked.
    iokit::releaseObject(service);
    if (opened != iokit::kIOReturnSuccess) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void HXSMC_Close(HXSMCHandle* handle) {
    if (handle == nullptr) return;
    if (handle->connection != 0) iokit::closeService(handle->connection);
    delete handle;
}

std::int32_t HXSMC_ReadKey(HXSMCHandle* handle, std::uint32_t key, std::uint8_t* destination,
                           std::uint32_t destinationLength, std::uint32_t* outSize, std::uint32_t* outType,
                           std::uint8_t* outAttributes) {
    if (handle == nullptr || destination == nullptr) return HXSMC_StatusNullArgument;

    SMCKeyRecord info;
    if (const std::int32_t status = readKeyInfo(handle, key, info); status != 0) return status;

    SMCKeyRecord request;
    request.setKey(key);
    request.setDataSize(info.dataSize());  // the full size, so the controller returns the whole value
    request.setCommand(SMCKeyRecord::readBytes);
    SMCKeyRecord reply;
    if (const std::int32_t status = exchange(handle, request, reply); status != 0) return status;

    // Two limits apply: the record's data area and the caller's buffer. The reported size keeps to
    // the first only, so a 4-byte key read into a 2-byte buffer copies 2 bytes and reports 4,
    // which tells the caller that the value was cut.
    const std::uint32_t size = std::min<std::uint32_t>(info.dataSize(), SMCKeyRecord::dataCapacity);
    std::memcpy(destination, reply.data(), std::min(size, destinationLength));
    if (outSize != nullptr) *outSize = size;
    if (outType != nullptr) *outType = info.dataType();
    if (outAttributes != nullptr) *outAttributes = info.attributes();
    return 0;
}

std::int32_t HXSMC_WriteKey(HXSMCHandle* handle, std::uint32_t key, const std::uint8_t* source,
                            std::uint32_t length) {
    if (handle == nullptr || source == nullptr) return HXSMC_StatusNullArgument;

    SMCKeyRecord info;
    if (const std::int32_t status = readKeyInfo(handle, key, info); status != 0) return status;
    // The size test comes first: a 33-byte write to a 1-byte key is a size mismatch.
    if (length != info.dataSize()) return HXSMC_StatusSizeMismatch;
    // Reached only when the length equals the key's size; it keeps the memcpy below inside the
    // record's data area.
    if (length > SMCKeyRecord::dataCapacity) return HXSMC_StatusTooLarge;

    SMCKeyRecord request;
    request.setKey(key);
    request.setDataSize(length);
    // Type and attributes go back just as the first exchange reported them.
    request.setDataType(info.dataType());
    request.setAttributes(info.attributes());
    request.setCommand(SMCKeyRecord::writeBytes);
    std::memcpy(request.data(), source, length);
    SMCKeyRecord reply;
    return exchange(handle, request, reply);
}

const char* HXSMC_ErrorString(std::int32_t status) {
    switch (status) {
        case 0:
            return "ok";
        case 0x1080:
            return "SMC error 0x80";
        case 0x1081:
            return "SMC error 0x81";
        case 0x1082:
            return "SMC error 0x82";
        case 0x1083:
            return "SMC error 0x83";
        case 0x1084:
            return "key not found";
        case 0x1085:
            return "SMC error 0x85";
        case 0x1086:
            return "SMC error 0x86";
        case 0x1087:
            return "not privileged";
        case 0x1088:
            return "SMC error 0x88";
        case iokit::kIOReturnNotPrivileged:
            return "not privileged";
        case iokit::kIOReturnError:
            return "IOKit error";
        case iokit::kIOReturnNotPermitted:
            return "not permitted";
        case iokit::kIOReturnNotFound:
            return "not found";
        default:
            break;
    }
    thread_local char buffer[64];
    // The cast prints a negative status as its 32-bit pattern: -1 reads "error 0xffffffff", which
    // with its NUL takes 17 of the 64 bytes.
    std::snprintf(buffer, sizeof buffer, "error 0x%x", static_cast<unsigned>(status));
    return buffer;
}

}  // namespace halvex
