#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// Who besides its owner may change an entry: what its mode bits and its access control
/// list (the `system.posix_acl_access` attribute, its mask applied) let write. Its owner
/// may always give itself that right, so it is not listed.
struct WriteAccess {
    /// Any user at all: the mode's bit for others.
    bool everyone = false;
    /// Users named in the list with write access.
    std::vector<uid_t> users;
    /// Groups with write access: the entry's own group and groups named in the list.
    std::vector<gid_t> groups;

    /// Read from the entry at `path` (a link itself, not what it leads to), whose lstat is
    /// `info`; absent when its list cannot be read or is not one the kernel writes.
    static std::optional<WriteAccess> of(const std::string& path, const struct stat& info);
};

}  // namespace halvex
