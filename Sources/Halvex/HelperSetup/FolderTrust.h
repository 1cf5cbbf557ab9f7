#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace halvex {

/// Whether users other than root and one user could change what a path leads to.
class FolderTrust {
public:
    FolderTrust() = delete;

    /// Links followed on one walk before it gives up, as the kernel does.
    static constexpr int maxLinks = 40;

    /// The first folder from "/" down to `path` itself that a user other than root and
    /// `user` could change: one that belongs to another user, or that everyone may write
    /// and that has no sticky bit (group-writable folders are accepted). Links are resolved
    /// as the kernel resolves them, so the folders that hold a link are checked as well as
    /// those it leads to; each folder is read with lstat. A walk that cannot go on (a part
    /// missing or unreadable, not a folder, too many links, a relative path) stops at the
    /// part it could not pass, which is named. Absent when every folder is trusted.
    static std::optional<std::string> firstUntrusted(const std::string& path, uid_t user);
};

}  // namespace halvex
