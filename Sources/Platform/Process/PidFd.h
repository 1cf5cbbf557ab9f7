#pragma once

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Owns a process file descriptor: a handle on one exact process that stays
/// valid when its pid is reused, so signals sent through it never reach a newcomer.
class PidFd {
public:
    PidFd() = default;
    /// Opens a handle on the process `pid` now has; invalid (with `error()`) when it has none.
    static PidFd open(Pid pid);

    ~PidFd();
    PidFd(PidFd&& other) noexcept;
    PidFd& operator=(PidFd&& other) noexcept;
    PidFd(const PidFd&) = delete;
    PidFd& operator=(const PidFd&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    /// The errno of a failed `open`, else 0.
    int error() const { return error_; }
    /// Sends `signal` (0 probes) to the process; 0 or an errno (ESRCH once it has been reaped).
    int sendSignal(int signal) const;

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace halvex
