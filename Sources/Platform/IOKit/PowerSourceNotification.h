#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "Platform/Simulated/MachineClient.h"

namespace halvex::iokit {

/// A subscription to power-source changes: the adapter coming or going, charging starting
/// or stopping, the level moving. The callback runs on the subscription's own thread,
/// once per change, until the subscription is destroyed.
class PowerSourceNotification {
public:
    /// Subscribes; null when the system cannot deliver the notifications.
    static std::unique_ptr<PowerSourceNotification> create(std::function<void()> callback);

    ~PowerSourceNotification();
    PowerSourceNotification(const PowerSourceNotification&) = delete;
    PowerSourceNotification& operator=(const PowerSourceNotification&) = delete;

    PowerSourceNotification(std::unique_ptr<MachineClient> link, std::function<void()> callback);

private:
    void deliver();

    std::unique_ptr<MachineClient> link_;
    std::function<void()> callback_;
    std::thread thread_;
};

}  // namespace halvex::iokit
