#pragma once

#include <string>
#include <vector>

#include "Halvex/Processes/LimitConfig.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One group handed to the duty-cycle engine: root processes and their limit.
struct CapEngineGroup {
    std::string id;          ///< the group's identity (the live limit's id)
    std::vector<Pid> roots;  ///< the processes the limit was set on
    LimitConfig config;      ///< what to enforce
    bool operator==(const CapEngineGroup&) const = default;
};

}  // namespace halvex
