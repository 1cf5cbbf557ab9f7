#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Model/ModelHardware.h"
#include "Halvex/Model/ModelServices.h"
#include "Halvex/Processes/ThrottleError.h"
#include "HalvexCore/HelperProtocol/HelperError.h"
#include "Support/HoldGate.h"
#include "Support/ScriptedHardware.h"

namespace halvex::test {

/// The model's hardware for tests: the engine's part is a ScriptedHardware; the
/// daemon's switches, heartbeat and queries are scripted and recorded here.
class ScriptedModelHardware final : public ModelHardware {
public:
    ScriptedHardware engineSide;
    /// Refreshes wait here while it is closed; finishing or interrupting the daemon calls
    /// opens it, as either ends a probe in flight.
    HoldGate refreshGate;

    void setProbe(HelperProbe probe);
    void setFilesInstalled(bool installed);
    void setNativeStatus(MCLStatus status);
    /// The next sleep or Low Power Mode switches throw HelperError::remote(text) while set.
    void failSwitches(std::optional<std::string> text);
    /// The same with `error` thrown.
    void failSwitches(const HelperError& error);

    int heartbeats() const;
    int refreshes() const;
    /// Whether the daemon calls were interrupted.
    bool interrupted() const;
    /// The time the daemon calls were given to finish within, once they were.
    std::optional<double> finishedWithin() const;
    /// "sleep(true)", "lowPower(false)" … in order.
    std::vector<std::string> switches() const;

    void refresh(bool force) override;
    ChargeBackendKind backend() const override { return engineSide.backend(); }
    bool helperAvailable() const override { return engineSide.helperAvailable(); }
    std::optional<HelperStatus> lastHelperStatus() const override { return engineSide.lastHelperStatus(); }
    void applyLimit(int limit, int current) override { engineSide.applyLimit(limit, current); }
    void clearLimit() override { engineSide.clearLimit(); }
    void setChargingAllowed(bool allowed, int current) override {
        engineSide.setChargingAllowed(allowed, current);
    }
    void pauseCharging(int current) override { engineSide.pauseCharging(current); }
    std::optional<int> currentAppliedLimit() override { return engineSide.currentAppliedLimit(); }
    void setAdapterCut(bool cut) override { engineSide.setAdapterCut(cut); }
    BatterySnapshot readBattery() override { return engineSide.readBattery(); }

    HelperProbe lastHelperProbe() const override;
    void heartbeat() override;
    void setSleepDisabled(bool disabled) override;
    void setLowPowerMode(bool on) override;
    bool helperFilesInstalled() const override;
    MCLStatus nativeLimitStatus() const override;
    /// The engine side's cut.
    bool adapterCutInForce() const override { return engineSide.adapterCut(); }
    void finishDaemonCallsWithin(double seconds) override;
    void interruptDaemonCalls() override;

private:
    void recordSwitch(const std::string& call);

    mutable std::mutex mutex_;
    HelperProbe probe_ = HelperProbe::missingSocket();
    bool filesInstalled_ = false;
    MCLStatus native_;
    std::optional<HelperError> switchFailure_;
    int heartbeats_ = 0;
    int refreshes_ = 0;
    bool interrupted_ = false;
    std::optional<double> finishedWithin_;
    std::vector<std::string> switches_;
};

/// Records what the model asks of the throttler; `limits` is what it reports.
/// Hand-set limits come and go as the throttler's do (newest first, the id
/// "pid:<pid>"), and every change is published to the observers.
class FakeProcessLimits final : public ProcessLimits {
public:
    struct Applied {
        Pid pid;
        std::string name;
        ThrottleSpec spec;
        std::uint64_t started = 0;
    };
    std::vector<Applied> applied;
    std::vector<std::string> releasedIds;
    /// When set, `apply` throws it and changes nothing.
    std::optional<ThrottleError> refusal;

    std::vector<ActiveLimit> current;
    std::vector<RefusedRule> refused;
    bool band = true;
    struct Enforced {
        std::vector<ProcessRule> rules;
        bool onBattery;
    };
    std::vector<Enforced> enforced;
    std::vector<std::vector<ActiveLimit>> committed;
    std::vector<Pid> released;

    std::vector<ActiveLimit> limits() const override { return current; }
    void enforce(const std::vector<ProcessRule>& rules, bool onBattery) override {
        enforced.push_back({rules, onBattery});
    }
    void commit(std::vector<ActiveLimit> limits) override {
        committed.push_back(limits);
        publish(std::move(limits));
    }
    void release(Pid pid) override;
    std::optional<ActiveLimit> limitFor(Pid pid) const override;
    using ProcessLimits::apply;
    void apply(Pid pid, const std::string& name, const ThrottleSpec& spec, std::uint64_t started) override;
    std::vector<RefusedRule> refusedRules() const override { return refused; }
    bool bandAvailable() const override { return band; }
    void release(const std::string& id) override;
    int addObserver(LimitsObserver observer) override;
    void removeObserver(int id) override { observers_.erase(id); }
    /// Replaces the list and tells the observers, as a publish of the throttler does.
    void publish(std::vector<ActiveLimit> limits);

private:
    std::map<int, LimitsObserver> observers_;
    int nextObserver_ = 0;
};

class RecordingHistory final : public BatteryHistory {
public:
    std::vector<BatterySnapshot> recorded;
    int saves = 0;
    void record(const BatterySnapshot& snapshot) override { recorded.push_back(snapshot); }
    void save() override { ++saves; }
};

class RecordingAssertions final : public PowerAssertionControl {
public:
    bool preventSleep = false;
    std::string preventSleepReason;
    bool displayAwake = false;
    std::string displayAwakeReason;
    int releases = 0;
    void setPreventSleep(bool on, std::string_view reason) override {
        preventSleep = on;
        preventSleepReason = reason;
    }
    void setDisplayAwake(bool on, std::string_view reason) override {
        displayAwake = on;
        displayAwakeReason = reason;
    }
    void releaseAll() override {
        preventSleep = displayAwake = false;
        ++releases;
    }
};

}  // namespace halvex::test
