/*
 * Holds notifications back until the user has granted authorisation; those sent earlier are
 * dropped, not queued.
 */
#include "Halvex/Model/NotificationManager.h"

#include "Platform/Uuid.h"

namespace halvex {

NotificationManager::NotificationManager(std::shared_ptr<UserNotificationCenter> center)
    : center_(std::move(center)) {}

void NotificationManager::requestAuthorization() {
    if (requested_) return;
    // Set before the null check, so requested() turns true even without a center.
    requested_ = true;
    if (!center_) return;
    // The answer may outlive the manager; it holds the flag only weakly.
    std::weak_ptr<State> weak = state_;
    center_->requestAuthorization([weak](bool granted) {
        if (const auto state = weak.lock()) state->authorized = granted;
    });
}

void NotificationManager::send(const std::string& title, const std::string& body) {
    if (!authorized() || !center_) return;
    // A new identifier each time keeps notifications with equal text distinct.
    center_->add(UserNotification{Uuid::random().text(), title, body});
}

}  // namespace halvex
