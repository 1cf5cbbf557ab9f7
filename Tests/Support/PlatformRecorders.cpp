/*
 * In-memory doubles for the desktop interfaces: each one notes what it was asked and replies from
 * state that the test sets. Alert and authorisation completions run inside the call that brings
 * them, except for alerts held until answer. The notification list and the approval state sit
 * behind a mutex; the other doubles have no lock. Event subscriptions share a callback block with
 * ScriptedSystemEvents, and dropping a subscription empties its slots there.
 */
#include "Support/PlatformRecorders.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/LoginItems/LoginItemStatus.h"

namespace halvex::test {

void RecordingNotificationCenter::requestAuthorization(std::function<void(bool)> completion) {
    ++authorizationRequests;
    if (completion) completion(granted);
}

void RecordingNotificationCenter::add(const UserNotification& notification) {
    std::lock_guard lock(mutex_);
    delivered_.push_back(notification);
}

std::vector<UserNotification> RecordingNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

void ScriptedAlertPresenter::present(const Alert& alert, Completion completion) {
    shown.push_back(alert);
    if (holdAnswers) {
        held_.push_back(std::move(completion));
        return;
    }
    // The last answer repeats: with answers {2, 0} a third alert takes index min(2, 1) = 1 and so
    // button 0. With no answers, size() - 1 wraps to the largest value, but the index then goes
    // unused and button 0 is given.
    const std::size_t index = std::min(shown.size() - 1, answers.size() - 1);
    completion(AlertAnswer{answers.empty() ? 0 : answers[index], false});
}

void ScriptedAlertPresenter::answer(AlertAnswer answer) {
    if (held_.empty()) return;
    // Taken off the list before it runs, so a completion that presents or answers another alert
    // finds held_ in order.
    auto completion = std::move(held_.front());
    held_.erase(held_.begin());
    completion(answer);
}

LoginItemStatus ScriptedBackgroundApproval::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ScriptedBackgroundApproval::setStatus(LoginItemStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

int ScriptedBackgroundApproval::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::string ScriptedBackgroundApproval::lastQueried() const {
    std::lock_guard lock(mutex_);
    return lastQueried_;
}

LoginItemStatus ScriptedBackgroundApproval::statusForLegacyPlist(const std::string& plistPath) const {
    std::lock_guard lock(mutex_);
    ++queries_;
    lastQueried_ = plistPath;
    return status_;
}

void ScriptedLoginItem::registerItem() {
    // Noted before the failure check, so a refused attempt is in calls too, while current keeps
    // its old value.
    calls.push_back("register");
    if (failure) throw LoginItemError(*failure);
    current = LoginItemStatus::enabled;
}

void ScriptedLoginItem::unregisterItem() {
    calls.push_back("unregister");
    if (failure) throw LoginItemError(*failure);
    current = LoginItemStatus::notRegistered;
}

namespace {

/// Clears a callback when the subscription goes.
class ClearingSubscription final : public EventSubscription {
public:
    explicit ClearingSubscription(std::function<void()> clear) : clear_(std::move(clear)) {}
    ~ClearingSubscription() override { clear_(); }

private:
    std::function<void()> clear_;
};

}  // namespace

std::unique_ptr<EventSubscription> ScriptedSystemEvents::subscribePowerSource(
    std::function<void()> onChange) {
    if (!powerSourceAvailable) return nullptr;
    ++powerSourceSubscriptions;
    callbacks_->powerSource = std::move(onChange);
    // The subscription holds the block weakly: if it outlives the events object, lock() gives null
    // and there is nothing to clear.
    std::weak_ptr<Callbacks> weak = callbacks_;
    return std::make_unique<ClearingSubscription>([weak] {
        if (const auto callbacks = weak.lock()) callbacks->powerSource = nullptr;
    });
}

std::unique_ptr<EventSubscription> ScriptedSystemEvents::subscribeSleepWake(std::function<void()> willSleep,
                                                                            std::function<void()> didWake) {
    if (!sleepWakeAvailable) return nullptr;
    callbacks_->willSleep = std::move(willSleep);
    callbacks_->didWake = std::move(didWake);
    std::weak_ptr<Callbacks> weak = callbacks_;
    return std::make_unique<ClearingSubscription>([weak] {
        if (const auto callbacks = weak.lock()) {
            callbacks->willSleep = nullptr;
            callbacks->didWake = nullptr;
        }
    });
}

void ScriptedSystemEvents::powerSourceChanged() {
    if (callbacks_->powerSource) callbacks_->powerSource();
}

void ScriptedSystemEvents::willSleep() {
    if (callbacks_->willSleep) callbacks_->willSleep();
}

void ScriptedSystemEvents::didWake() {
    if (callbacks_->didWake) callbacks_->didWake();
}

}  // namespace halvex::test
