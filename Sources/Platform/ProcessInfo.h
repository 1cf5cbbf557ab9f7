#pragma once

#include <string>

namespace halvex {

/// What the platform tells a process about the system it runs on.
class ProcessInfo {
public:
    ProcessInfo() = delete;

    /// Low Power Mode is on; false when the system cannot say.
    static bool isLowPowerModeEnabled();
    /// The system's version as it words it: "Version <VERSION_ID of os-release>
    /// (Build <kernel release>)"; "unknown" stands in for a part it cannot read.
    static std::string operatingSystemVersionString();
    /// The same from the given os-release text and kernel release.
    static std::string operatingSystemVersionString(const std::string& osRelease,
                                                    const std::string& kernelRelease);
};

}  // namespace halvex
