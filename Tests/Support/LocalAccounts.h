#pragma once

#include <sys/types.h>

#include <optional>

namespace halvex::test {

/// A user id that no account has, whose same-numbered group has no entry and is no
/// account's own group: a user alone in their own group, for files given to "the user"
/// by a test that runs as root.
uid_t unusedAccount();

/// The own group of an account other than root and `user`: a group that another user
/// belongs to; absent when the system has no such account.
std::optional<gid_t> groupOfAnotherUser(uid_t user);

}  // namespace halvex::test
