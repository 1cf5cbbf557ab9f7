#pragma once

#include <ctime>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The CPU clock of the whole process `pid`, in the kernel's stable encoding (as
/// clock_getcpuclockid names it), without the extra system call the C library
/// makes to check the pid: reading the clock fails just the same for a process
/// that is gone.
inline clockid_t processCpuClock(Pid pid) {
    constexpr clockid_t scheduledTime = 2;
    return clockid_t((~unsigned(pid)) << 3) | scheduledTime;
}

}  // namespace halvex
