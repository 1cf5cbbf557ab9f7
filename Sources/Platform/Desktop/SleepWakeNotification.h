#pragma once

#include <functional>
#include <memory>

#include "Platform/Simulated/MachineEventStream.h"

namespace halvex {

/// A subscription to the workspace's sleep and wake announcements. The callbacks run
/// on the subscription's own thread, in the order announced, until it is destroyed.
class SleepWakeNotification {
public:
    /// Subscribes; null when the system cannot deliver the announcements.
    static std::unique_ptr<SleepWakeNotification> create(std::function<void()> willSleep,
                                                         std::function<void()> didWake);

    explicit SleepWakeNotification(std::unique_ptr<MachineEventStream> stream) : stream_(std::move(stream)) {}

private:
    std::unique_ptr<MachineEventStream> stream_;
};

}  // namespace halvex
