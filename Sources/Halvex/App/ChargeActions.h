#pragma once

#include <functional>

namespace halvex {

class AppModel;

/// The charging operations that links and the status menu start. The model's own
/// adapter (AppModelChargeActions) fills in what the settings decide: the full-charge
/// time and whether a discharge may go below the floor.
class ChargeActions {
public:
    virtual ~ChargeActions() = default;
    virtual void setUpperLimit(int percent) = 0;
    virtual void setLimitEnabled(bool on) = 0;
    virtual void startTopUp() = 0;
    virtual void startDischarge(int target) = 0;
    virtual void startCalibration() = 0;
    virtual void stopActiveSession() = 0;
};

/// ChargeActions on the application model.
class AppModelChargeActions final : public ChargeActions {
public:
    /// When the actions are performed.
    enum class Timing {
        atOnce,
        /// Once the model's first hardware step has published the backend and the daemon's
        /// health, which decide what a limit or a session may do: for links, which can come
        /// with the launch, before anything was detected.
        afterFirstHardwareStep,
    };

    explicit AppModelChargeActions(AppModel& model, Timing timing = Timing::atOnce)
        : model_(model), timing_(timing) {}
    void setUpperLimit(int percent) override;
    void setLimitEnabled(bool on) override;
    void startTopUp() override;
    void startDischarge(int target) override;
    void startCalibration() override;
    void stopActiveSession() override;

private:
    void perform(std::function<void()> action);

    AppModel& model_;
    const Timing timing_;
};

}  // namespace halvex
