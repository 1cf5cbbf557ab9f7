#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Halvex/Processes/ActiveLimit.h"
#include "Halvex/Processes/ProcessRule.h"
#include "Halvex/Processes/RefusedRule.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// What the model uses of the process throttler.
class ProcessLimits {
public:
    virtual ~ProcessLimits() = default;
    /// The live limits, in display order.
    virtual std::vector<ActiveLimit> limits() const = 0;
    /// Rebuilds the rule-made limits from the rules that apply now; hand-set limits stay.
    virtual void enforce(const std::vector<ProcessRule>& rules, bool onBattery) = 0;
    /// Replaces every limit; an empty list lifts them all.
    virtual void commit(std::vector<ActiveLimit> limits) = 0;
    /// Removes the hand-set limit of `pid`, if any.
    virtual void release(Pid pid) = 0;
    /// The limit that holds `pid`, if any.
    virtual std::optional<ActiveLimit> limitFor(Pid pid) const = 0;
    /// Sets or replaces the hand-set limit of `pid`, shown as `name`; throws
    /// ThrottleError (with the user's text) when the process may not be limited.
    /// With `started` (µs since 1970, 0 for any) only while the pid still names that process.
    virtual void apply(Pid pid, const std::string& name, const ThrottleSpec& spec, std::uint64_t started) = 0;
    void apply(Pid pid, const std::string& name, const ThrottleSpec& spec) { apply(pid, name, spec, 0); }
    /// The rules of the last check that apply now but cannot be enforced here.
    virtual std::vector<RefusedRule> refusedRules() const { return {}; }
    /// Whether efficiency limits can be applied here.
    virtual bool bandAvailable() const { return true; }
    /// Drops the limit with the id `id`, hand-set or a rule's.
    virtual void release(const std::string& id) = 0;

    using LimitsObserver = std::function<void(const std::vector<ActiveLimit>&)>;
    /// Calls `observer` with every list published from now on; returns its number.
    virtual int addObserver(LimitsObserver observer) = 0;
    virtual void removeObserver(int id) = 0;
};

class HistoryStore;

/// What the model uses of the battery history.
class BatteryHistory {
public:
    virtual ~BatteryHistory() = default;
    virtual void record(const BatterySnapshot& snapshot) = 0;
    virtual void save() = 0;
    /// The store the analytics screen reads; none for a history kept elsewhere.
    virtual std::shared_ptr<HistoryStore> store() const { return nullptr; }
};

/// The keep-awake power assertions.
class PowerAssertionControl {
public:
    virtual ~PowerAssertionControl() = default;
    virtual void setPreventSleep(bool on, std::string_view reason) = 0;
    virtual void setDisplayAwake(bool on, std::string_view reason) = 0;
    virtual void releaseAll() = 0;
};

}  // namespace halvex
