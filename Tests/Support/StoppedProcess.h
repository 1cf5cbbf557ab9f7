#pragma once

#include <signal.h>
#include <sys/types.h>

namespace halvex::test {

/// A process stopped with SIGSTOP, continued when this goes, whatever the test's outcome.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~StoppedProcess() { ::kill(pid_, SIGCONT); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    pid_t pid_;
};

}  // namespace halvex::test
