#pragma once

#include <sys/types.h>

#include <deque>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/PowerSettings.h"
#include "Machine/PreferenceStore.h"

namespace halvex {

/// The user logged in at the console; user 0 while nobody is.
struct ConsoleSession {
    uid_t uid = 0;
    gid_t gid = 0;

    bool operator==(const ConsoleSession&) const = default;
};

/// A Darwin notification as it was posted.
struct PostedNotification {
    std::string name;
    uid_t poster = 0;

    bool operator==(const PostedNotification&) const = default;
};

/// The operating system's side of the laptop: power settings, the console session, the
/// users' preferences and the notifications posted. Thread-safe.
class SystemServices {
public:
    /// Notifications kept for inspection.
    static constexpr std::size_t notificationLogCapacity = 256;

    PowerSettings powerSettings() const;
    void setSleepDisabled(bool disabled);
    void setLowPowerMode(bool enabled);
    void setPmsetFault(PmsetFault fault);

    /// The running system's version, "15.0.0" at first.
    std::string osVersion() const;
    void setOSVersion(std::string version);

    ConsoleSession consoleUser() const;
    void setConsoleUser(ConsoleSession session);

    /// See PreferenceStore::write.
    void writePreferences(uid_t uid, std::string_view domain, const nlohmann::json& changes);
    nlohmann::json readPreferences(uid_t uid, std::string_view domain) const;
    /// See PreferenceStore::bytesStored.
    std::size_t preferenceBytes(uid_t uid) const;

    /// Records a posted notification.
    void recordNotification(std::string_view name, uid_t poster);
    /// The notifications posted, oldest first.
    std::vector<PostedNotification> postedNotifications() const;

private:
    mutable std::mutex mutex_;
    PowerSettings power_;
    ConsoleSession console_;
    std::string osVersion_ = "15.0.0";
    PreferenceStore preferences_;
    std::deque<PostedNotification> notifications_;
};

}  // namespace halvex
