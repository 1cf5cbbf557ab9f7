/*
 * Joins the separate notification classes to the SystemEvents interface. Each subscribe call
 * creates a concrete notification and wraps it in a Held, whose only task is to own it: destroying
 * the EventSubscription destroys the notification and so ends its callbacks.
 */
#include "Platform/Desktop/SystemEvents.h"

#include "Platform/Desktop/SleepWakeNotification.h"
#include "Platform/IOKit/PowerSourceNotification.h"

namespace halvex {

namespace {

template <class Notification>
class Held final : public EventSubscription {
public:
    explicit Held(std::unique_ptr<Notification> notification) : notification_(std::move(notification)) {}

private:
    std::unique_ptr<Notification> notification_;
};

template <class Notification>
std::unique_ptr<EventSubscription> held(std::unique_ptr<Notification> notification) {
    // A failed creation has to stay null; wrapped in a Held, it would look to the caller like a
    // live subscription.
    if (!notification) return nullptr;
    return std::make_unique<Held<Notification>>(std::move(notification));
}

class LaptopEvents final : public SystemEvents {
public:
    std::unique_ptr<EventSubscription> subscribePowerSource(std::function<void()> onChange) override {
        return held(iokit::PowerSourceNotification::create(std::move(onChange)));
    }
    std::unique_ptr<EventSubscription> subscribeSleepWake(std::function<void()> willSleep,
                                                          std::function<void()> didWake) override {
        return held(SleepWakeNotification::create(std::move(willSleep), std::move(didWake)));
    }
};

}  // namespace

std::shared_ptr<SystemEvents> SystemEvents::system() {
    // Each call makes a new object, which costs little because LaptopEvents has no state and the
    // subscriptions do not refer back to it.
    return std::make_shared<LaptopEvents>();
}

}  // namespace halvex
