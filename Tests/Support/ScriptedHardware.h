#pragma once

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvexCore/Hardware/ChargeHardware.h"

namespace halvex::test {

/// A hardware controller for engine tests: every call is recorded in order as a
/// short text ("applyLimit(80)", "setAdapterCut(true)", "refresh(false)" …), each
/// operation can be made to fail with a chosen text, and the adapter behaves like
/// a real one: a cut that takes effect makes fresh readings report the Mac as
/// unplugged until it is released. Thread-safe.
class ScriptedHardware final : public ChargeHardware {
public:
    /// The operations that can be scripted to fail.
    enum class Operation { applyLimit, clearLimit, setChargingAllowed, pauseCharging, setAdapterCut };

    // The scripted state, as the next calls see it.
    void setBackend(ChargeBackendKind backend);
    void setHelperAvailable(bool available);
    void setHelperStatus(std::optional<HelperStatus> status);
    /// What `currentAppliedLimit()` reports.
    void setAppliedLimit(std::optional<int> limit);
    /// The next `times` calls of `operation` (every call when negative) throw an
    /// MCLError with `text`.
    void fail(Operation operation, std::string text, int times = -1);
    /// The same with `error` thrown.
    void failWith(Operation operation, std::exception_ptr error, int times = -1);
    /// `operation` succeeds again.
    void succeed(Operation operation);
    /// Calls of `operation` wait, once recorded, until it is let go: a call to a daemon
    /// that does not answer.
    void hold(Operation operation);
    /// Lets the calls of `operation` go on, those waiting and those to come.
    void letGo(Operation operation);
    /// How many calls wait in a hold now.
    int holding() const;
    /// Whether the charger is connected; fresh readings follow it and the cut.
    void setChargerConnected(bool connected);
    /// Whether a successful cut (true) or release (false) changes what fresh readings report.
    void setCutTakesEffect(bool takesEffect);
    void setReleaseTakesEffect(bool takesEffect);
    /// The percentage of fresh readings.
    void setReadingPercentage(int percentage);

    /// Every call so far, in order.
    std::vector<std::string> calls() const;
    /// Only the calls that change charging or the adapter (no refresh, read-back or reading).
    std::vector<std::string> actions() const;
    /// How many fresh readings were taken.
    int readingCount() const;
    /// Whether the adapter is cut as the hardware sees it.
    bool adapterCut() const;
    void clearCalls();

    void refresh(bool force) override;
    ChargeBackendKind backend() const override;
    bool helperAvailable() const override;
    std::optional<HelperStatus> lastHelperStatus() const override;
    void applyLimit(int limit, int currentPercentage) override;
    void clearLimit() override;
    void setChargingAllowed(bool allowed, int currentPercentage) override;
    void pauseCharging(int currentPercentage) override;
    std::optional<int> currentAppliedLimit() override;
    void setAdapterCut(bool cut) override;
    BatterySnapshot readBattery() override;

private:
    struct Failure {
        std::exception_ptr error;
        int remaining;  // negative: forever
    };

    /// Records the call and throws when the operation is scripted to fail.
    void perform(Operation operation, const std::string& call);

    mutable std::mutex mutex_;
    std::condition_variable holdChanged_;
    std::set<Operation> held_;
    int holding_ = 0;
    ChargeBackendKind backend_ = ChargeBackendKind::firmwareLimit;
    bool helperAvailable_ = true;
    std::optional<HelperStatus> helperStatus_;
    std::optional<int> appliedLimit_;
    std::map<Operation, Failure> failures_;
    bool chargerConnected_ = true;
    bool cutTakesEffect_ = true;
    bool releaseTakesEffect_ = true;
    bool cutInEffect_ = false;
    bool adapterCut_ = false;
    int readingPercentage_ = 50;
    int readings_ = 0;
    std::vector<std::string> calls_;
};

}  // namespace halvex::test
