#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/AlertPresenter.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/SystemEvents.h"
#include "Platform/LoginItems/BackgroundApproval.h"
#include "Platform/LoginItems/LoginItemService.h"
#include "Platform/Notifications/UserNotificationCenter.h"

namespace halvex::test {

/// Records notifications; answers authorisation at once with `granted`.
class RecordingNotificationCenter final : public UserNotificationCenter {
public:
    bool granted = true;
    int authorizationRequests = 0;

    void requestAuthorization(std::function<void(bool)> completion) override;
    void add(const UserNotification& notification) override;
    std::vector<UserNotification> delivered() const;

private:
    mutable std::mutex mutex_;
    std::vector<UserNotification> delivered_;
};

/// Keeps what was put on the clipboard.
class RecordingPasteboard final : public Pasteboard {
public:
    void clearContents() override {
        text.reset();
        ++clears;
    }
    void setString(const std::string& value) override { text = value; }

    std::optional<std::string> text;
    int clears = 0;
};

/// Answers every alert at once with the next scripted button (the last one again when they
/// run out), or holds it open like a user who never answers.
class ScriptedAlertPresenter final : public AlertPresenter {
public:
    /// The buttons pressed, one per alert in turn; the last one repeats.
    std::vector<std::size_t> answers{0};
    /// Alerts stay open, their completions kept, until `answer` is called.
    bool holdAnswers = false;
    std::vector<Alert> shown;
    int activations = 0;

    void activateApplication() override { ++activations; }
    void present(const Alert& alert, Completion completion) override;
    /// Alerts held open and not answered yet.
    std::size_t openAlerts() const { return held_.size(); }
    /// Answers the oldest alert held open.
    void answer(AlertAnswer answer);

private:
    std::vector<Completion> held_;
};

/// Reports a scripted status for every job and counts the settings pages opened.
class ScriptedBackgroundApproval final : public BackgroundApproval {
public:
    LoginItemStatus status() const;
    void setStatus(LoginItemStatus status);
    /// How many queries were made, and for which job file last.
    int queries() const;
    std::string lastQueried() const;
    int settingsOpened = 0;

    LoginItemStatus statusForLegacyPlist(const std::string& plistPath) const override;
    void openLoginItemsSettings() override { ++settingsOpened; }

private:
    mutable std::mutex mutex_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    mutable int queries_ = 0;
    mutable std::string lastQueried_;
};

/// A login item in memory; registration fails with `failure` when set.
class ScriptedLoginItem final : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    std::optional<std::string> failure;
    std::vector<std::string> calls;

    LoginItemStatus status() const override { return current; }
    void registerItem() override;
    void unregisterItem() override;
};

/// Keeps the subscribers' callbacks so a test can announce events itself.
class ScriptedSystemEvents final : public SystemEvents {
public:
    /// Whether subscriptions succeed.
    bool powerSourceAvailable = true;
    bool sleepWakeAvailable = true;
    int powerSourceSubscriptions = 0;

    std::unique_ptr<EventSubscription> subscribePowerSource(std::function<void()> onChange) override;
    std::unique_ptr<EventSubscription> subscribeSleepWake(std::function<void()> willSleep,
                                                          std::function<void()> didWake) override;

    /// Calls the live subscribers, on the calling thread.
    void powerSourceChanged();
    void willSleep();
    void didWake();

private:
    struct Callbacks {
        std::function<void()> powerSource;
        std::function<void()> willSleep;
        std::function<void()> didWake;
    };
    std::shared_ptr<Callbacks> callbacks_ = std::make_shared<Callbacks>();
};

}  // namespace halvex::test
