/*
 * Passes the model's hardware calls on to one shared controller, with no locking, caching or error
 * handling of its own, so an exception from below reaches the caller. Charging, adapter and
 * battery calls go to the controller itself; the heartbeat, the sleep and Low Power Mode switches
 * and the two calls that end daemon exchanges go to the helper client it hands out.
 */
#include "Halvex/Model/ControllerModelHardware.h"

#include "HalvexCore/MCL/MCLClient.h"

namespace halvex {

// The controller must not be null: the forwarding methods dereference it unchecked.
ControllerModelHardware::ControllerModelHardware(std::shared_ptr<HardwareController> controller)
    : controller_(std::move(controller)) {}

void ControllerModelHardware::refresh(bool force) {
    controller_->refresh(force);
}
ChargeBackendKind ControllerModelHardware::backend() const {
    return controller_->backend();
}
bool ControllerModelHardware::helperAvailable() const {
    return controller_->helperAvailable();
}
std::optional<HelperStatus> ControllerModelHardware::lastHelperStatus() const {
    return controller_->lastHelperStatus();
}
void ControllerModelHardware::applyLimit(int limit, int currentPercentage) {
    controller_->applyLimit(limit, currentPercentage);
}
void ControllerModelHardware::clearLimit() {
    controller_->clearLimit();
}
void ControllerModelHardware::setChargingAllowed(bool allowed, int currentPercentage) {
    controller_->setChargingAllowed(allowed, currentPercentage);
}
void ControllerModelHardware::pauseCharging(int currentPercentage) {
    controller_->pauseCharging(currentPercentage);
}
std::optional<int> ControllerModelHardware::currentAppliedLimit() {
    return controller_->currentAppliedLimit();
}
void ControllerModelHardware::setAdapterCut(bool cut) {
    controller_->setAdapterCut(cut);
}
BatterySnapshot ControllerModelHardware::readBattery() {
    return controller_->readBattery();
}

HelperProbe ControllerModelHardware::lastHelperProbe() const {
    return controller_->lastHelperProbe();
}
void ControllerModelHardware::heartbeat() {
    controller_->helper().heartbeat();
}
void ControllerModelHardware::setSleepDisabled(bool disabled) {
    controller_->helper().setSleepDisabled(disabled);
}
void ControllerModelHardware::setLowPowerMode(bool on) {
    controller_->helper().setLowPowerMode(on);
}
// Asks a client built for this one call, not the one the controller holds.
bool ControllerModelHardware::helperFilesInstalled() const {
    return HelperClient().isInstalled();
}
MCLStatus ControllerModelHardware::nativeLimitStatus() const {
    return MCLClient::status();
}
bool ControllerModelHardware::adapterCutInForce() const {
    return controller_->adapterCutInForce();
}
void ControllerModelHardware::finishDaemonCallsWithin(double seconds) {
    controller_->helper().finishWithin(seconds);
}
// Acts on the same client as setSleepDisabled() and setLowPowerMode(), so a switch that must still
// reach the daemon has to be sent before this call.
void ControllerModelHardware::interruptDaemonCalls() {
    controller_->helper().interrupt();
}

}  // namespace halvex
