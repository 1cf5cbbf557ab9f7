#pragma once

#include <functional>
#include <string>

namespace halvex {

/// One alert notification for the user, delivered at once with the default sound.
struct UserNotification {
    std::string identifier;
    std::string title;
    std::string body;

    bool operator==(const UserNotification&) const = default;
};

/// The desktop's user-notification service.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    /// Asks whether alerts with sound may be shown; `completion` gets the answer on any
    /// thread, possibly after this returns.
    virtual void requestAuthorization(std::function<void(bool granted)> completion) = 0;
    /// Shows `notification` now; failures are dropped.
    virtual void add(const UserNotification& notification) = 0;
};

}  // namespace halvex
