#include "Halvex/HelperSetup/FolderTrust.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "Platform/GroupMembers.h"
#include "Platform/PathWalk.h"
#include "Platform/WriteAccess.h"

namespace halvex {

std::optional<std::string> FolderTrust::firstUntrusted(const std::string& path, uid_t user) {
    const auto trustedUser = [user](uid_t id) { return id == 0 || id == user; };
    const auto trustedGroup = [user](gid_t id) { return id == 0 || GroupMembers::noneBut(id, user); };
    // Set by a sticky folder everyone may write: only the owners of what it holds may move
    // or replace it, so the entry below must be root's or the user's, a link too.
    bool openAbove = false;
    const auto judge = [&](const PathWalk::Entry& entry) {
        const bool below = std::exchange(openAbove, false);
        if (S_ISLNK(entry.info.st_mode)) return !below || trustedUser(entry.info.st_uid);
        if (!trustedUser(entry.info.st_uid)) return false;
        const auto access = WriteAccess::of(entry.path, entry.info);
        if (!access) return false;
        if (access->everyone) {
            if (!S_ISDIR(entry.info.st_mode) || (entry.info.st_mode & S_ISVTX) == 0) return false;
            openAbove = true;
        }
        return std::all_of(access->users.begin(), access->users.end(), trustedUser) &&
               std::all_of(access->groups.begin(), access->groups.end(), trustedGroup);
    };
    auto result = PathWalk::fromRoot(path, judge);
    if (result.end == PathWalk::End::reached) return std::nullopt;
    return std::move(result.at);
}

}  // namespace halvex
