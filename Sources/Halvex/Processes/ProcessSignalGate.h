#pragma once

#include <optional>

#include "Platform/Process/ProcessSignals.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The only way the product signals a process, and the one place that decides
/// which processes it may stop, quit or re-prioritise. It never passes on a
/// signal for a pid of 1 or less, this application's own pid, a process of
/// another user, a protected process, or, while the application runs as root,
/// a root process that it did not start (directly or through its children):
/// those get EPERM, as the system's own permission check would answer an
/// ordinary user. A process that is gone gets ESRCH.
class ProcessSignalGate {
public:
    /// A pid held to the process it named when it was pinned.
    struct Pinned {
        Pid pid = 0;
        std::uint64_t started = 0;  ///< µs since 1970
        bool operator==(const Pinned&) const = default;
    };

    ProcessSignalGate(const ProcessTable& table, ProcessSignals& signals);

    /// Pins the process `pid` names now; nothing when it cannot be read (gone,
    /// or another user's, which is never signalled anyway).
    std::optional<Pinned> pin(Pid pid) const;
    /// Sends `signal` (0 probes) when `check` allows it and the pid still names
    /// the pinned process; ESRCH once it has gone, even when a later process
    /// took its pid.
    int send(const Pinned& process, int signal) const;

    /// 0 when `pid` may be signalled, else the errno a signal to it gets.
    int check(Pid pid) const;
    /// Sends `signal` (0 probes) when `check` allows it; 0 or the errno.
    int send(Pid pid, int signal) const;

    const ProcessTable& table() const { return table_; }

private:
    /// Whether `pid` belongs to the system although this user could signal it.
    bool systemOwned(Pid pid) const;
    bool descendsFromSelf(const ProcessBasics& basics) const;

    const ProcessTable& table_;
    ProcessSignals& signals_;
};

}  // namespace halvex
