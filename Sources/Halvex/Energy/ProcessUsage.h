#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One published row of the energy list: an app with its helper processes added
/// up, or one process. Its identity is `pid`.
struct ProcessUsage {
    /// One of the busiest members shown under an app row, with its own smoothed figures.
    struct Part {
        Pid pid = 0;
        std::string name;
        double cpuPercent = 0;
        double memoryMB = 0;
        bool operator==(const Part&) const = default;
    };

    /// One history point of a row, 2 s after the one before.
    struct Sample {
        double cpuPercent = 0;  ///< 100 = one core fully busy
        double watts = 0;
        double memoryMB = 0;
        bool operator==(const Sample&) const = default;
    };

    Pid pid = 0;  ///< the root when grouping by apps, else the process
    std::string name;
    std::optional<std::string> path;      ///< executable path of `pid`
    std::optional<std::string> bundleID;  ///< of the running application with this pid
    bool isApp = false;                   ///< a running application with the regular policy
    double cpuPercent = 0;
    double watts = 0;
    double memoryMB = 0;
    int processCount = 0;
    std::vector<Pid> memberPIDs;  ///< in the order of the sample
    /// The start times of `pid` and of each member as sampled (µs since 1970; 0 when
    /// unknown): what the row stands for, so that a pid reused since is left alone.
    std::uint64_t started = 0;
    std::vector<std::uint64_t> memberStarts;  ///< beside `memberPIDs`
    std::vector<Part> parts;                  ///< at most 3; empty for a row of one process
    std::vector<Sample> history;              ///< oldest first, at most 45
    std::string iconName;  ///< the running application's icon theme name; empty without one
    bool operator==(const ProcessUsage&) const = default;
};

}  // namespace halvex
