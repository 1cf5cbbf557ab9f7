#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Platform/Notifications/UserNotificationCenter.h"

namespace halvex {

/// The one sender of user notifications: asks once for authorisation and sends only
/// once it has been granted. Used on the main thread; the answer may come on any.
class NotificationManager {
public:
    explicit NotificationManager(std::shared_ptr<UserNotificationCenter> center);

    /// Asks for authorisation, once; later calls do nothing.
    void requestAuthorization();
    /// Delivers one notification at once when authorised; else nothing.
    void send(const std::string& title, const std::string& body);

    bool authorized() const { return state_->authorized; }
    bool requested() const { return requested_; }

private:
    struct State {
        std::atomic<bool> authorized{false};
    };

    std::shared_ptr<UserNotificationCenter> center_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool requested_ = false;
};

}  // namespace halvex
