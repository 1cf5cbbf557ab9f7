/*
 * Turns each charging operation into a small function and passes it to perform, which runs it at
 * once or leaves it with the model until the first hardware step. Settings are read inside that
 * function, so a deferred action uses the values in force when it runs.
 */
#include "Halvex/App/ChargeActions.h"

#include <utility>

#include "Halvex/Model/AppModel.h"

namespace halvex {

void AppModelChargeActions::perform(std::function<void()> action) {
    if (timing_ == Timing::afterFirstHardwareStep) {
        model_.afterFirstHardwareStep(std::move(action));
    } else {
        action();
    }
}

void AppModelChargeActions::setUpperLimit(int percent) {
    // Captures the model itself and not this adapter, so a deferred action depends only on the
    // model staying alive.
    perform([&model = model_, percent] { model.setUpperLimit(percent); });
}

void AppModelChargeActions::setLimitEnabled(bool on) {
    perform([&model = model_, on] { model.setLimitEnabled(on); });
}

void AppModelChargeActions::startTopUp() {
    perform([&model = model_] { model.engine().startTopUp(model.settings.get().topUpMinutes); });
}

void AppModelChargeActions::startDischarge(int target) {
    perform([&model = model_, target] {
        model.engine().startDischarge(target, model.settings.get().policy.allowBelowFloor);
    });
}

void AppModelChargeActions::startCalibration() {
    perform([&model = model_] { model.engine().startCalibration(); });
}

void AppModelChargeActions::stopActiveSession() {
    perform([&model = model_] { model.stopActiveSession(); });
}

}  // namespace halvex
