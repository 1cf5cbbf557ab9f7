/*
 * Keeps the simulated system's state behind one mutex, which each method holds for its whole body.
 * Getters return copies, so callers never hold references into guarded state. The mutex is not
 * recursive: a method here must not call another locking one. Two calls in a row are not atomic
 * together.
 */
#include "Machine/SystemServices.h"

#include <nlohmann/json.hpp>

namespace halvex {

PowerSettings SystemServices::powerSettings() const {
    std::lock_guard lock(mutex_);
    return power_;
}

void SystemServices::setSleepDisabled(bool disabled) {
    std::lock_guard lock(mutex_);
    power_.sleepDisabled = disabled;
}

void SystemServices::setLowPowerMode(bool enabled) {
    std::lock_guard lock(mutex_);
    power_.lowPowerMode = enabled;
}

void SystemServices::setPmsetFault(PmsetFault fault) {
    std::lock_guard lock(mutex_);
    power_.pmsetFault = fault;
}

ConsoleSession SystemServices::consoleUser() const {
    std::lock_guard lock(mutex_);
    return console_;
}

void SystemServices::setConsoleUser(ConsoleSession session) {
    std::lock_guard lock(mutex_);
    console_ = session;
}

void SystemServices::writePreferences(uid_t uid, std::string_view domain, const nlohmann::json& changes) {
    std::lock_guard lock(mutex_);
    preferences_.write(uid, domain, changes);
}

nlohmann::json SystemServices::readPreferences(uid_t uid, std::string_view domain) const {
    std::lock_guard lock(mutex_);
    return preferences_.read(uid, domain);
}

std::size_t SystemServices::preferenceBytes(uid_t uid) const {
    std::lock_guard lock(mutex_);
    return preferences_.bytesStored(uid);
}

void SystemServices::recordNotification(std::string_view name, uid_t poster) {
    std::lock_guard lock(mutex_);
    // The name is copied because the view may not outlive the call.
    notifications_.push_back({std::string(name), poster});
    // Trimming after the push lets the log hold its full capacity: the 257th entry drops the
    // oldest.
    if (notifications_.size() > notificationLogCapacity) notifications_.pop_front();
}

std::vector<PostedNotification> SystemServices::postedNotifications() const {
    std::lock_guard lock(mutex_);
    return {notifications_.begin(), notifications_.end()};
}

std::string SystemServices::osVersion() const {
    std::lock_guard lock(mutex_);
    return osVersion_;
}

void SystemServices::setOSVersion(std::string version) {
    std::lock_guard lock(mutex_);
    // The format is not checked here; the setOSVersion operation does that before calling.
    osVersion_ = std::move(version);
}

}  // namespace halvex
