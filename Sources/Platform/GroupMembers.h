#pragma once

#include <sys/types.h>

namespace halvex {

/// Who belongs to a group, as the group and password databases say.
class GroupMembers {
public:
    GroupMembers() = delete;

    /// Whether no user but `user` belongs to `group`: its entry in the group database lists
    /// no other member, and no other user of the password database has it as their own
    /// group. False when either database cannot be read to its end.
    static bool noneBut(gid_t group, uid_t user);
};

}  // namespace halvex
