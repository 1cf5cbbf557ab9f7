#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// A hold on one exact process, for a limiter that stops, continues and
/// re-prioritises it many times a second. Every call reaches the process the
/// handle was taken on, never a newcomer that reused its pid: once that process
/// is gone, every call answers ESRCH or nothing.
class ProcessHandle {
public:
    virtual ~ProcessHandle() = default;
    /// The pid the process had when the handle was taken.
    virtual Pid pid() const = 0;
    /// Sends `signal` (0 only probes); 0, or the errno.
    virtual int signal(int signal) = 0;
    /// Moves the process into the background band (true) or back out of it
    /// (false); 0, or the errno: EPERM when this user may not, ENOTSUP when the
    /// band cannot be left again here and is therefore never entered.
    virtual int setBackground(bool background) = 0;
    /// The process's CPU time and energy counters now, another user's process's
    /// too; nothing once it is gone.
    virtual std::optional<ProcessCounters> counters() = 0;

    /// What the process's main thread had before this handle put it into the band.
    struct PriorityBefore {
        int nice = 0;
        int ioPriority = 0;  ///< the kernel's packed class and level
    };
    /// The priorities the band replaced; the defaults when the handle cannot say.
    virtual PriorityBefore priorityBeforeBand() const { return {}; }
};

/// Hands out process handles.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    /// A handle on `pid` when it is still the process that started at
    /// `startedMicros` (microseconds since 1970); nothing when it is gone, has
    /// been replaced, or cannot be held. A handle on another user's process
    /// reads its counters; its signals and band changes get what the system
    /// answers, so a caller that must not act on it never asks.
    virtual std::unique_ptr<ProcessHandle> attach(Pid pid, std::uint64_t startedMicros) = 0;
    /// Whether a process put into the background band can be taken out of it again.
    virtual bool backgroundAvailable() const = 0;

    /// The real control, over the system's process table.
    static ProcessControl& system();
};

}  // namespace halvex
