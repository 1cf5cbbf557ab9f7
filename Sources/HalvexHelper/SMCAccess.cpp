/*
 * Hands out one shared SMC connection under a mutex and, while it is missing, calls the opener on
 * each request until one succeeds. The constructor and get() install the same reopen callback, so
 * a connection logs its repairs whether it came at the start or late.
 */
#include "HalvexHelper/SMCAccess.h"

#include <cstdint>
#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "SMCCore/smc.h"

namespace halvex {
namespace {

void reopenWhenBroken(SMCConnection& connection) {
    connection.reopenWhenBroken([](std::int32_t status) {
        HXLog::file(std::string("the SMC link broke (") + HXSMC_ErrorString(status) + "): opened it again");
    });
}

}  // namespace

SMCAccess::SMCAccess(std::shared_ptr<SMCConnection> connection, Opener open)
    : connection_(std::move(connection)), open_(std::move(open)) {
    if (connection_) reopenWhenBroken(*connection_);
}

// Has to be set before the get() that opens the connection: once there is one, get() returns early
// and runs no handler.
void SMCAccess::onLateOpen(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onLateOpen_ = std::move(handler);
}

std::shared_ptr<SMCConnection> SMCAccess::get() {
    std::function<void()> handler;
    std::shared_ptr<SMCConnection> connection;
    {
        std::lock_guard lock(mutex_);
        if (connection_ || !open_) return connection_;
        connection_ = open_();
        if (!connection_) return nullptr;
        reopenWhenBroken(*connection_);
        connection = connection_;
        // Taken out under the lock, so that of several threads only the one that opened the
        // connection runs it.
        handler = std::move(onLateOpen_);
        onLateOpen_ = nullptr;
    }
    // Outside the lock: the handler uses the connection through this object.
    if (handler) handler();
    return connection;
}

}  // namespace halvex
