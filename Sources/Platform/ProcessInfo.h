#pragma once

namespace halvex {

/// What the platform tells a process about the system it runs on.
class ProcessInfo {
public:
    ProcessInfo() = delete;

    /// Low Power Mode is on; false when the system cannot say.
    static bool isLowPowerModeEnabled();
};

}  // namespace halvex
