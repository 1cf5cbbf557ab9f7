#pragma once

#include <sys/types.h>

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

    /// The console user's ids; nothing when the system names none or cannot say.
    virtual std::optional<UserIds> copyConsoleUser() = 0;
};

}  // namespace halvex
