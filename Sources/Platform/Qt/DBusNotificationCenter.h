#pragma once

#include "Platform/Notifications/UserNotificationCenter.h"

namespace halvex {

/// User notifications through the desktop's notification service on the session bus.
/// Authorisation counts as granted when the service answers; without a session bus or
/// service every request is answered "not granted" and notifications are dropped.
/// Calls are made from the thread that owns Qt's event loop.
class DBusNotificationCenter final : public UserNotificationCenter {
public:
    /// The name the notifications carry as their application.
    explicit DBusNotificationCenter(std::string applicationName = "Halvex");

    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void add(const UserNotification& notification) override;

private:
    std::string applicationName_;
};

}  // namespace halvex
