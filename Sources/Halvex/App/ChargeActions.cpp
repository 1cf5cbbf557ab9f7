#include "Halvex/App/ChargeActions.h"

#include "Halvex/Model/AppModel.h"

namespace halvex {

// Each waits for the first hardware step: during the launch the model does not yet know
// the backend and the daemon's health, which decide what a limit or a session may do.

void AppModelChargeActions::setUpperLimit(int percent) {
    model_.afterFirstHardwareStep([&model = model_, percent] { model.setUpperLimit(percent); });
}

void AppModelChargeActions::setLimitEnabled(bool on) {
    model_.afterFirstHardwareStep([&model = model_, on] { model.setLimitEnabled(on); });
}

void AppModelChargeActions::startTopUp() {
    model_.afterFirstHardwareStep(
        [&model = model_] { model.engine().startTopUp(model.settings.get().topUpMinutes); });
}

void AppModelChargeActions::startDischarge(int target) {
    model_.afterFirstHardwareStep([&model = model_, target] {
        model.engine().startDischarge(target, model.settings.get().policy.allowBelowFloor);
    });
}

void AppModelChargeActions::startCalibration() {
    model_.afterFirstHardwareStep([&model = model_] { model.engine().startCalibration(); });
}

void AppModelChargeActions::stopActiveSession() {
    model_.afterFirstHardwareStep([&model = model_] { model.stopActiveSession(); });
}

}  // namespace halvex
