#pragma once

#include <functional>
#include <memory>

namespace halvex {

/// Keeps a subscription alive; dropping it ends the subscription.
class EventSubscription {
public:
    virtual ~EventSubscription() = default;
};

/// The system's announcements the application model follows. Callbacks run on a
/// thread of the system's choosing; the subscriber moves them to its own queue.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;
    /// Power-source changes; null when the system cannot deliver them.
    virtual std::unique_ptr<EventSubscription> subscribePowerSource(std::function<void()> onChange) = 0;
    /// Sleep and wake of the workspace; null when the system cannot deliver them.
    virtual std::unique_ptr<EventSubscription> subscribeSleepWake(std::function<void()> willSleep,
                                                                  std::function<void()> didWake) = 0;

    /// The laptop's announcements.
    static std::shared_ptr<SystemEvents> system();
};

}  // namespace halvex
