#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Halvex/Processes/CapEngineGroup.h"
#include "Halvex/Processes/CapEngineStats.h"

namespace halvex {

/// What the process throttler needs of the duty-cycle engine: groups in,
/// the app in front in, reports out.
class LimitEngine {
public:
    virtual ~LimitEngine() = default;
    /// Receives each report, on a thread of the engine's; it must return at once
    /// and must not call into the engine. Set once, before the first `set`.
    virtual void setOnStats(std::function<void(const CapEngineReport&)> onStats) = 0;
    /// Replaces the enforced groups; an empty list continues and unbands everything.
    virtual void set(const std::vector<CapEngineGroup>& groups) = 0;
    /// Records the app in front.
    virtual void setFrontmost(std::optional<Pid> pid) = 0;
};

}  // namespace halvex
