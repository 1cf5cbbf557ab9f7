#pragma once

#include <functional>
#include <memory>

#include "Platform/Simulated/MachineEventStream.h"

namespace halvex {

/// A subscription to the system's announcements of a change of the console user. The
/// callbacks run on the subscription's own thread until it is destroyed: `changed` after
/// each change, `ended` once if the system stops announcing.
class ConsoleUserNotification {
public:
    /// Subscribes; null when the system cannot deliver the announcements.
    static std::unique_ptr<ConsoleUserNotification> create(std::function<void()> changed,
                                                           std::function<void()> ended);

    explicit ConsoleUserNotification(std::unique_ptr<MachineEventStream> stream)
        : stream_(std::move(stream)) {}

private:
    std::unique_ptr<MachineEventStream> stream_;
};

}  // namespace halvex
