#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One group's figures over one report interval.
struct CapEngineStats {
    std::vector<Pid> pids;  ///< the members, parents before children
    double cores = 0;       ///< CPU-seconds used per second
    double watts = 0;       ///< CPU energy used per second
    double held = 0;        ///< share of the interval spent stopped, 0 to 1
    bool lifted = false;    ///< the limit is lifted because a member is in front
    int soft = 0;           ///< members that are only banded, never stopped
    bool operator==(const CapEngineStats&) const = default;
};

/// One report: every group's figures by group id.
using CapEngineReport = std::map<std::string, CapEngineStats>;

}  // namespace halvex
