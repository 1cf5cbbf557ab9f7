#pragma once

#include <sys/types.h>

#include <functional>

namespace halvex::test {

/// Runs `work` on a thread of its own whose effective user is `uid` (its group the number
/// `uid`, in no other group), and waits for it: a connection it makes carries that user's
/// credentials, while the rest of the process stays as it is. The process must be root's.
void onThreadAsUser(uid_t uid, const std::function<void()>& work);

}  // namespace halvex::test
