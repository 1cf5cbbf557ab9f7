#pragma once

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One process's rates over one sampling interval.
struct EnergyRaw {
    Pid pid = 0;
    Pid root = 0;         ///< the process it is grouped under; itself when it has none
    double cpu = 0;       ///< percent of one core
    double watts = 0;     ///< average CPU power over the interval
    double memoryMB = 0;  ///< physical footprint, MiB
    bool operator==(const EnergyRaw&) const = default;
};

}  // namespace halvex
