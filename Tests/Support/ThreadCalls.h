#pragma once

#include <sys/types.h>

#include <string_view>

namespace halvex::test {

/// How many threads of process `pid` (0: this one) wait in system call `call` now; only
/// threads named `threadName` count, unless it is empty.
int threadsIn(long call, pid_t pid = 0, std::string_view threadName = {});
/// The system call thread `tid` of this process waits in now; -1 when it runs or is gone.
long callOfThread(pid_t tid);

}  // namespace halvex::test
