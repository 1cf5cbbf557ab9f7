#pragma once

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
    explicit AppModelChargeActions(AppModel& model) : model_(model) {}
    void setUpperLimit(int percent) override;
    void setLimitEnabled(bool on) override;
    void startTopUp() override;
    void startDischarge(int target) override;
    void startCalibration() override;
    void stopActiveSession() override;

private:
    AppModel& model_;
};

}  // namespace halvex
