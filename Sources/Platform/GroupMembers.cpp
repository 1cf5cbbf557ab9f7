#include "Platform/GroupMembers.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvex {
namespace {

/// The password database's walk keeps one position for the whole process.
std::mutex passwordWalk;

std::optional<std::string> nameOf(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    return std::string(found->pw_name);
}

/// Whether the group's entry lists no member but `user`; absent when it cannot be read.
std::optional<bool> listsNoneBut(gid_t group, uid_t user) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    int error = 0;
    while ((error = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0) return std::nullopt;
    if (found == nullptr || found->gr_mem == nullptr) return true;
    const auto name = nameOf(user);
    for (char** member = found->gr_mem; *member != nullptr; ++member) {
        if (!name || *name != *member) return false;
    }
    return true;
}

/// Whether no user but `user` has `group` as their own; absent when the walk fails.
std::optional<bool> ownGroupOfNoneBut(gid_t group, uid_t user) {
    std::lock_guard lock(passwordWalk);
    std::vector<char> buffer(16384);
    std::optional<bool> answer = true;
    ::setpwent();
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == ENOENT || (error == 0 && found == nullptr)) break;
        if (error != 0) {
            answer = std::nullopt;
            break;
        }
        if (found->pw_gid == group && found->pw_uid != user) {
            answer = false;
            break;
        }
    }
    ::endpwent();
    return answer;
}

}  // namespace

bool GroupMembers::noneBut(gid_t group, uid_t user) {
    return listsNoneBut(group, user).value_or(false) && ownGroupOfNoneBut(group, user).value_or(false);
}

}  // namespace halvex
