#pragma once

#include <string>
#include <vector>

#include "Halvex/Processes/ThrottleSpec.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Uuid.h"

namespace halvex {

/// One live limit as the interface shows it, with its latest figures.
struct ActiveLimit {
    std::string id;  ///< "pid:<pid>" for a manual limit, "rule:<UUID>" for a rule's
    std::string name;
    ThrottleSpec spec;
    bool fromRule = false;
    std::vector<Pid> roots;  ///< the processes the limit was set on

    // Live figures, about once a second.
    int processCount = 0;
    double cpuPercent = 0;   ///< percent of one core, whole
    double watts = 0;        ///< rounded to 0.05 W
    double heldPercent = 0;  ///< share of the interval held stopped, whole percent
    bool lifted = false;     ///< lifted because its app is in front
    int softCount = 0;       ///< covered processes that run in a terminal
    /// Whether processes can be put into the background band here and taken out of it
    /// again; where they cannot, terminal processes are left running, not banded.
    bool bandAvailable = true;

    bool operator==(const ActiveLimit&) const = default;

    /// The id of the manual limit on `pid`.
    static std::string manualId(Pid pid);
    /// The id of the limit a rule makes.
    static std::string ruleId(const Uuid& rule);

    /// The live one-line status.
    std::string statusText() const;
};

}  // namespace halvex
