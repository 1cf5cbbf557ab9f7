#pragma once

#include <sys/types.h>

#include <functional>

namespace halvex::test {

/// Does something as another local user would: `work` runs in a forked child that has
/// become user and group `uid` (with no other groups); the result is its exit status:
/// what `work` returned, 125 when the child could not become that user, -1 when it
/// could not be started or did not end normally. The child of a process with threads
/// may only make system calls: `work` must allocate nothing and take no lock.
int asOtherUser(uid_t uid, const std::function<int()>& work);

}  // namespace halvex::test
