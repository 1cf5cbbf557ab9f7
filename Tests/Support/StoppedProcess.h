#pragma once

#include <sys/types.h>

namespace halvex::test {

/// A process stopped with SIGSTOP, continued when this goes, whatever the test's outcome.
/// The signal stops the process only once one of its threads takes it, and on a busy
/// machine the others may go on working for a while before that: the constructor returns
/// once every thread has stopped (or after ten seconds).
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    pid_t pid_;
};

}  // namespace halvex::test
