#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

namespace halvex {

/// A user and group id pair.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;

    bool operator==(const UserIds&) const = default;
};

/// Who is logged in at the console, as the system reports it.
class ConsoleUserSource {
public:
    virtual ~ConsoleUserSource() = default;

    /// The console user's ids; nothing when the system names none.
    virtual std::optional<UserIds> copyConsoleUser() = 0;

    /// While the returned handle is held, calls `changed` on another thread after each
    /// change of the console user, and `ended` once if the announcements stop. Null when
    /// the system announces no changes.
    virtual std::shared_ptr<void> watchChanges(std::function<void()> changed, std::function<void()> ended) {
        (void)changed;
        (void)ended;
        return nullptr;
    }
};

}  // namespace halvex
