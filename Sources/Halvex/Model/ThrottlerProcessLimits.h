/*
 * Adapts the shared throttler to the interface the model expects. Each call goes straight through
 * and no state is kept here, so limits set by the model and by other holders of the throttler are
 * the same set. Observer ids come from the throttler too.
 */
#pragma once

#include <memory>

#include "Halvex/Model/ModelServices.h"
#include "Halvex/Processes/ProcessThrottler.h"

namespace halvex {

/// The model's process limits on the application's throttler.
class ThrottlerProcessLimits final : public ProcessLimits {
public:
    // `throttler` must not be null, as the forwarding calls dereference it unchecked.
    explicit ThrottlerProcessLimits(std::shared_ptr<ProcessThrottler> throttler)
        : throttler_(std::move(throttler)) {}

    std::vector<ActiveLimit> limits() const override { return throttler_->limits(); }
    void enforce(const std::vector<ProcessRule>& rules, bool onBattery) override {
        throttler_->enforce(rules, onBattery);
    }
    void commit(std::vector<ActiveLimit> limits) override { throttler_->commit(std::move(limits)); }
    void release(Pid pid) override { throttler_->release(pid); }
    std::optional<ActiveLimit> limitFor(Pid pid) const override { return throttler_->limit(pid); }
    using ProcessLimits::apply;
    // Declaring this override hides the base class's other `apply` overloads; the using
    // declaration above keeps them callable on this type.
    void apply(Pid pid, const std::string& name, const ThrottleSpec& spec, std::uint64_t started) override {
        throttler_->apply(pid, name, spec, started);
    }
    std::vector<RefusedRule> refusedRules() const override { return throttler_->refusedRules(); }
    bool bandAvailable() const override { return throttler_->bandAvailable(); }
    // Releases by limit id, where the overload above takes a process id.
    void release(const std::string& id) override { throttler_->release(id); }
    int addObserver(LimitsObserver observer) override { return throttler_->addObserver(std::move(observer)); }
    void removeObserver(int id) override { throttler_->removeObserver(id); }

    const std::shared_ptr<ProcessThrottler>& throttler() const { return throttler_; }

private:
    std::shared_ptr<ProcessThrottler> throttler_;
};

}  // namespace halvex
