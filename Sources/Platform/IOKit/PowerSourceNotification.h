#pragma once

#include <functional>
#include <memory>

#include "Platform/Simulated/MachineEventStream.h"

namespace halvex::iokit {

/// A subscription to power-source changes: the adapter coming or going, charging starting
/// or stopping, the level moving. The callback runs on the subscription's own thread,
/// once per change, until the subscription is destroyed.
class PowerSourceNotification {
public:
    /// Subscribes; null when the system cannot deliver the notifications.
    static std::unique_ptr<PowerSourceNotification> create(std::function<void()> callback);

    explicit PowerSourceNotification(std::unique_ptr<MachineEventStream> stream)
        : stream_(std::move(stream)) {}

private:
    std::unique_ptr<MachineEventStream> stream_;
};

}  // namespace halvex::iokit
