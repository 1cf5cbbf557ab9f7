#pragma once

#include <string>

#include "Halvex/Processes/CrashGuardBlock.h"
#include "Platform/Process/PidFd.h"
#include "Platform/Process/ServiceManager.h"
#include "Platform/Process/SignalSafeProcess.h"

namespace halvex {

/// A process forked from the application that outlives it: it waits on a pipe
/// whose only writer is the application, and when the application is gone for
/// any reason it continues every process in the slots it shares with it and
/// takes the banded ones out of the band, then exits. It runs in a session and
/// process group of its own, so that whatever kills the application's group
/// (a shell's job control, a supervisor) leaves it to do its work; and, where
/// the user's service manager is reachable, in a transient scope of its own, so
/// that a desktop session killing the application's whole control group leaves
/// it too. Where the manager is not reachable, the next start's recovery remains.
///
/// A slot's process is acted on only while it still has the start time the
/// slot records: a newcomer that took the pid is never touched.
///
/// The child runs only async-signal-safe calls on memory it already has, so it
/// needs no program of its own and is safe to fork from a threaded process.
/// (A child the application forks without exec also holds the writing end: the
/// guardian then acts when that child has ended as well.)
class CrashGuardian {
public:
    /// A guardian over `block`, which must be a shared mapping; not running
    /// (pid 0) when it could not be started. Returns once the guardian has left
    /// the application's process group and `manager` (when given) has been asked
    /// for its scope.
    static CrashGuardian start(const CrashGuardBlock* block, SignalSafeProcess::StartClock clock,
                               ServiceManager* manager = nullptr);
    /// The name of the transient scope asked for the guardian `pid`.
    static std::string scopeName(Pid pid);

    CrashGuardian() = default;
    CrashGuardian(CrashGuardian&& other) noexcept;
    CrashGuardian& operator=(CrashGuardian&& other) noexcept;
    CrashGuardian(const CrashGuardian&) = delete;
    CrashGuardian& operator=(const CrashGuardian&) = delete;
    /// Lets the guardian go: it continues the slotted pids and exits, and is reaped here when it has.
    ~CrashGuardian();

    Pid pid() const { return pid_; }
    /// Whether the service manager took the guardian into a scope of its own.
    bool ownScope() const { return ownScope_; }
    /// Whether the guardian still runs.
    bool alive() const;

private:
    void stop();

    Pid pid_ = 0;
    PidFd handle_;
    int pipe_ = -1;  ///< the writing end: its closing is the application's death
    bool ownScope_ = false;
};

}  // namespace halvex
