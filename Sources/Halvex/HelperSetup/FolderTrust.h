#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace halvex {

/// Whether users other than root and one user could change what a path leads to.
class FolderTrust {
public:
    FolderTrust() = delete;

    /// The first entry from "/" down to `path` itself that a user other than root and
    /// `user` could change: one that belongs to another user; one that everyone may write,
    /// unless it is a sticky folder and the entry below it is root's or `user`'s; one that
    /// its group may write, unless that group is root's or has no member but `user`; one
    /// whose access list lets another user or group write it. Links are resolved as the
    /// kernel resolves them, so the folders that hold a link are checked as well as those
    /// it leads to. A walk that cannot go on (a part missing or unreadable, not a folder
    /// before the end, too many links, a relative path) stops at the part it could not
    /// pass, which is named. Absent when nothing on the way could be changed by another.
    static std::optional<std::string> firstUntrusted(const std::string& path, uid_t user);
};

}  // namespace halvex
