#include "Halvex/App/ChargeActions.h"

#include "Halvex/Model/AppModel.h"

namespace halvex {

void AppModelChargeActions::setUpperLimit(int percent) {
    model_.setUpperLimit(percent);
}

void AppModelChargeActions::setLimitEnabled(bool on) {
    model_.setLimitEnabled(on);
}

void AppModelChargeActions::startTopUp() {
    model_.engine().startTopUp(model_.settings.get().topUpMinutes);
}

void AppModelChargeActions::startDischarge(int target) {
    model_.engine().startDischarge(target, model_.settings.get().policy.allowBelowFloor);
}

void AppModelChargeActions::startCalibration() {
    model_.engine().startCalibration();
}

void AppModelChargeActions::stopActiveSession() {
    model_.stopActiveSession();
}

}  // namespace halvex
