#pragma once

#include <cstdint>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One process's rates over one sampling interval.
struct EnergyRaw {
    Pid pid = 0;
    Pid root = 0;         ///< the process it is grouped under; itself when it has none
    double cpu = 0;       ///< percent of one core
    double watts = 0;     ///< average CPU power over the interval
    double memoryMB = 0;  ///< physical footprint, MiB
    /// Start times, µs since 1970, of `pid` and of `root` when sampled; 0 when unknown.
    /// They keep a pid that is reused later from standing for the newer process.
    std::uint64_t started = 0;
    std::uint64_t rootStarted = 0;
    bool operator==(const EnergyRaw&) const = default;
};

}  // namespace halvex
