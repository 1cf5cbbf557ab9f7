#pragma once

#include <sys/types.h>

#include <optional>

namespace halvex {

/// The user and group of the user logged in at the console.
struct ConsoleUserIds {
    uid_t uid;
    gid_t gid;

    bool operator==(const ConsoleUserIds&) const = default;
};

/// The console user; user 0 while nobody is logged in; absent when the system cannot say.
std::optional<ConsoleUserIds> copyConsoleUser();

}  // namespace halvex
