#pragma once

#include "Halvex/Processes/CapEngine.h"
#include "Halvex/Processes/LimitEngine.h"

namespace halvex {

/// The duty-cycle engine behind the throttler's view of it.
class CapLimitEngine final : public LimitEngine {
public:
    /// The engine of the real system.
    CapLimitEngine() = default;
    /// An engine over the given process layer, crash-guard slots and clock.
    explicit CapLimitEngine(CapEngine::Environment environment) : engine_(std::move(environment)) {}

    void setOnStats(std::function<void(const CapEngineReport&)> onStats) override {
        engine_.onStats = std::move(onStats);
    }
    void set(const std::vector<CapEngineGroup>& groups) override { engine_.set(groups); }
    void setFrontmost(std::optional<Pid> pid) override { engine_.setFrontmost(pid); }

    const CapEngine& engine() const { return engine_; }

private:
    CapEngine engine_;
};

}  // namespace halvex
