#pragma once

#include "Platform/Process/ProcessSignals.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The only way the product signals a process. It never passes on a signal for
/// a pid of 1 or less, this application's own pid, a process of another user or
/// a protected process: those get EPERM, as the system's own permission check
/// would answer. A process that is gone gets ESRCH.
class ProcessSignalGate {
public:
    ProcessSignalGate(const ProcessTable& table, ProcessSignals& signals);

    /// 0 when `pid` may be signalled, else the errno a signal to it gets.
    int check(Pid pid) const;
    /// Sends `signal` (0 probes) when `check` allows it; 0 or the errno.
    int send(Pid pid, int signal) const;

    const ProcessTable& table() const { return table_; }

private:
    const ProcessTable& table_;
    ProcessSignals& signals_;
};

}  // namespace halvex
