#pragma once

#include <cstdint>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Process operations for a process that may not allocate or take locks: a
/// crash handler, or a child forked from a threaded program that never execs.
/// Every call here uses only system calls and the stack.
class SignalSafeProcess {
public:
    /// What turns a `stat` record's start ticks into microseconds since 1970,
    /// as the process table does; read once while allocation is still allowed.
    struct StartClock {
        std::uint64_t bootMicros = 0;
        std::uint64_t ticksPerSecond = 100;
    };

    /// The clock of the machine's process table.
    static StartClock systemStartClock();

    /// Sends `signal` to `pid` only when it is still the process that started
    /// at `startedMicros` (0 matches any): the process is held by a descriptor
    /// while its start is checked, so a newcomer that took the pid never gets
    /// it. 0, or the errno.
    static int signalIfStarted(Pid pid, std::uint64_t startedMicros, int signal, const StartClock& clock);

    /// Gives every thread of `pid` that sits in the background band (nice 19,
    /// idle I/O) the niceness and I/O priority it had before, when `pid` is
    /// still the process that started at `startedMicros`. Threads the system
    /// does not let this process raise again stay as they are.
    static void leaveBandIfStarted(Pid pid, std::uint64_t startedMicros, int nice, int ioPriority,
                                   const StartClock& clock);

    /// The start of `pid` in microseconds since 1970 from its `stat` record; 0 when unreadable.
    static std::uint64_t startedMicros(Pid pid, const StartClock& clock);
};

}  // namespace halvex
