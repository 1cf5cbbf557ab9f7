#include "HalvexHelper/SMCAccess.h"

namespace halvex {

SMCAccess::SMCAccess(std::shared_ptr<SMCConnection> connection, Opener open)
    : connection_(std::move(connection)), open_(std::move(open)) {}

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
        connection = connection_;
        handler = std::move(onLateOpen_);
        onLateOpen_ = nullptr;
    }
    // Outside the lock: the handler uses the connection through this object.
    if (handler) handler();
    return connection;
}

}  // namespace halvex
