#pragma once

#include <cerrno>
#include <cstdint>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Delivers POSIX signals to processes.
///
/// This is the raw delivery; the product reaches it only through a gate that
/// refuses pids of 1 or less, its own pid, other users' and protected processes.
class ProcessSignals {
public:
    virtual ~ProcessSignals() = default;
    /// Sends `signal` (0 only probes) to `pid`; 0 on success, else the errno.
    virtual int send(Pid pid, int signal) = 0;
    /// Sends `signal` to `pid` only while it is still the process that started
    /// at `startedMicros` (µs since 1970, 0: any); ESRCH once the pid belongs
    /// to a later process. A delivery that cannot tell processes apart sends
    /// only where no start was given.
    virtual int sendIfStarted(Pid pid, std::uint64_t startedMicros, int signal) {
        return startedMicros == 0 ? send(pid, signal) : ESRCH;
    }

    /// The real delivery, over the system's process table.
    static ProcessSignals& system();
};

}  // namespace halvex
