#pragma once

#include <cstddef>

#include "Platform/Process/PidFd.h"

namespace halvex {

/// A process forked from the application that outlives it: it waits on a pipe
/// whose only writer is the application, and when the application is gone for
/// any reason it continues every pid in the slots it shares with it, then exits.
///
/// The child runs only async-signal-safe calls on memory it already has, so it
/// needs no program of its own and is safe to fork from a threaded process.
/// (A child the application forks without exec also holds the writing end: the
/// guardian then acts when that child has ended as well.)
class CrashGuardian {
public:
    /// A guardian over `count` pids at `slots`, which must be a shared mapping;
    /// not running (pid 0) when it could not be started.
    static CrashGuardian start(Pid* slots, std::size_t count);

    CrashGuardian() = default;
    CrashGuardian(CrashGuardian&& other) noexcept;
    CrashGuardian& operator=(CrashGuardian&& other) noexcept;
    CrashGuardian(const CrashGuardian&) = delete;
    CrashGuardian& operator=(const CrashGuardian&) = delete;
    /// Lets the guardian go: it continues the slotted pids and exits, and is reaped here when it has.
    ~CrashGuardian();

    Pid pid() const { return pid_; }
    /// Whether the guardian still runs.
    bool alive() const;

private:
    void stop();

    Pid pid_ = 0;
    PidFd handle_;
    int pipe_ = -1;  ///< the writing end: its closing is the application's death
};

}  // namespace halvex
