/*
 * Serves I/O Kit style calls by forwarding them to the simulated laptop, with integer handles
 * standing for matched services and open connections. Matching and property reads go through the
 * shared control channel, while each opened connection owns a link of its own for key records. A
 * caller matches a service, opens it, exchanges records and closes the connection. The handle
 * table's lock covers lookups and updates only, never a round trip to the laptop.
 */
#include "Platform/IOKit/IOService.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/ByteOrder.h"
#include "Platform/IOKit/SMCKeyRecord.h"
#include "Platform/Simulated/MachineClient.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex::iokit {
namespace {

// Held by shared_ptr so that a call in flight keeps its client alive after closeService has
// removed the handle.
struct UserClient {
    std::mutex mutex;  // one request and its reply at a time on the connection
    std::unique_ptr<MachineClient> link;
};

/// The process's handles, as the kernel's port names would be.
struct HandleTable {
    std::mutex mutex;
    std::uint32_t next = 0x1003;
    std::map<ServiceHandle, std::string> services;
    std::map<ConnectionHandle, std::shared_ptr<UserClient>> connections;

    // The caller must hold the table's mutex. Services and connections draw from the same counter,
    // which steps before it returns, so the first handle is 0x1007.
    std::uint32_t allocate() {
        next += 4;
        if (next < 0x1003) next = 0x1007;  // never hand out 0 after a wrap
        return next;
    }
};

HandleTable& table() {
    // Never destroyed: a worker thread may still close a connection while the process exits.
    static HandleTable* const instance = new HandleTable;
    return *instance;
}

bool serviceExists(std::string_view className) {
    // A failed request counts as an absent service, so callers cannot tell the two apart.
    const auto reply =
        SharedMachineControl::requestOk({{"op", machinewire::op::matchService}, {"class", className}});
    return reply && reply->value("present", false);
}

}  // namespace

ServiceHandle matchingService(std::string_view className) {
    if (!serviceExists(className)) return 0;
    auto& handles = table();
    std::lock_guard lock(handles.mutex);
    // Each match gets a fresh handle, even for a class matched before, and each is released
    // separately.
    const ServiceHandle handle = handles.allocate();
    handles.services.emplace(handle, std::string(className));
    return handle;
}

void releaseObject(ServiceHandle service) {
    auto& handles = table();
    std::lock_guard lock(handles.mutex);
    handles.services.erase(service);
}

IOReturn registryEntryCreateProperties(ServiceHandle service, nlohmann::json& properties) {
    std::string className;
    {
        // The name is copied out in this scope so that the lock is gone before the request below.
        auto& handles = table();
        std::lock_guard lock(handles.mutex);
        const auto found = handles.services.find(service);
        if (found == handles.services.end()) return kIOReturnBadArgument;
        className = found->second;
    }
    const auto reply =
        SharedMachineControl::requestOk({{"op", machinewire::op::registryProperties}, {"class", className}});
    if (!reply) return kIOReturnNotResponding;
    const auto copied = reply->find("properties");
    // The service can vanish after it was matched, so presence is tested again; properties stays
    // untouched on every failure.
    if (!reply->value("present", false) || copied == reply->end()) return kIOReturnNotFound;
    properties = *copied;
    return kIOReturnSuccess;
}

IOReturn openService(ServiceHandle service, std::uint32_t type, ConnectionHandle* connection) {
    if (connection == nullptr) return kIOReturnBadArgument;
    *connection = 0;
    auto& handles = table();
    std::string className;
    {
        std::lock_guard lock(handles.mutex);
        const auto found = handles.services.find(service);
        if (found == handles.services.end()) return kIOReturnBadArgument;
        className = found->second;
    }
    // Only the class name is taken from the service handle, so releasing that handle later does
    // not affect the connection.
    if (className != appleSMCClass || type != 0) return kIOReturnUnsupported;

    auto client = std::make_shared<UserClient>();
    client->link = MachineClient::open(machinewire::smcService);
    if (!client->link) return kIOReturnNotFound;
    // The lock is taken only now because connecting may block; the client enters the table once
    // its link is known to exist.
    std::lock_guard lock(handles.mutex);
    const ConnectionHandle handle = handles.allocate();
    handles.connections.emplace(handle, std::move(client));
    *connection = handle;
    return kIOReturnSuccess;
}

IOReturn closeService(ConnectionHandle connection) {
    std::shared_ptr<UserClient> client;
    {
        auto& handles = table();
        std::lock_guard lock(handles.mutex);
        const auto found = handles.connections.find(connection);
        if (found == handles.connections.end()) return kIOReturnBadArgument;
        // Moving the reference out delays its release until after the table's lock is dropped, so
        // closing the link does not hold up other handles.
        client = std::move(found->second);
        handles.connections.erase(found);
    }
    return kIOReturnSuccess;  // the link closes when the last call in flight lets go of it
}

IOReturn callStructMethod(ConnectionHandle connection, std::uint32_t selector, const void* input,
                          std::size_t inputSize, void* output, std::size_t* outputSize) {
    std::shared_ptr<UserClient> client;
    {
        auto& handles = table();
        std::lock_guard lock(handles.mutex);
        const auto found = handles.connections.find(connection);
        if (found == handles.connections.end()) return kIOReturnNotOpen;
        client = found->second;
    }
    if (selector != SMCKeyRecord::selector) return kIOReturnUnsupported;
    // The input must be exactly 80 bytes, while the output buffer may be larger: a capacity of 100
    // passes and comes back as 80, and 79 is refused.
    if (input == nullptr || output == nullptr || outputSize == nullptr || inputSize != SMCKeyRecord::size ||
        *outputSize < SMCKeyRecord::size) {
        return kIOReturnBadArgument;
    }

    // Taken after the table's lock is released, so a slow exchange delays only callers of this
    // same connection.
    std::lock_guard lock(client->mutex);
    if (!client->link) return kIOReturnNotResponding;
    std::uint8_t reply[machinewire::smcReplyHeader + SMCKeyRecord::size];
    if (!client->link->send(input, inputSize) ||
        client->link->readExact(reply, sizeof reply) != SocketReader::Result::ok) {
        client->link.reset();  // a broken link stays broken, as a dead user client does
        return kIOReturnNotResponding;
    }
    const auto code = static_cast<IOReturn>(loadLittleEndian(reply));
    // On an error code, output and *outputSize keep what the caller put there.
    if (code != kIOReturnSuccess) return code;
    std::memcpy(output, reply + machinewire::smcReplyHeader, SMCKeyRecord::size);
    *outputSize = SMCKeyRecord::size;
    return kIOReturnSuccess;
}

}  // namespace halvex::iokit
