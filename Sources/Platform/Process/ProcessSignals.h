#pragma once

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

    /// The real delivery, over the system's process table.
    static ProcessSignals& system();
};

}  // namespace halvex
