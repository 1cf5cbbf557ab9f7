/*
 * Fits a hardware controller to the interface the model calls, so that the model's code needs to
 * know ModelHardware alone. The object holds nothing but the controller, so state such as the
 * applied limit or the last probe is read through it at each call.
 */
#pragma once

#include <memory>

#include "Halvex/Model/ModelHardware.h"
#include "HalvexCore/Hardware/HardwareController.h"

namespace halvex {

/// The model's hardware on a real hardware controller and its daemon client.
class ControllerModelHardware final : public ModelHardware {
public:
    explicit ControllerModelHardware(std::shared_ptr<HardwareController> controller);

    // A reference to the member, valid only as long as this object; copy the pointer to keep the
    // controller longer.
    const std::shared_ptr<HardwareController>& controller() const { return controller_; }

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

    HelperProbe lastHelperProbe() const override;
    void heartbeat() override;
    void setSleepDisabled(bool disabled) override;
    void setLowPowerMode(bool on) override;
    bool helperFilesInstalled() const override;
    MCLStatus nativeLimitStatus() const override;
    bool adapterCutInForce() const override;
    void finishDaemonCallsWithin(double seconds) override;
    void interruptDaemonCalls() override;

private:
    // Shared ownership: the controller lives at least as long as this object.
    std::shared_ptr<HardwareController> controller_;
};

}  // namespace halvex
