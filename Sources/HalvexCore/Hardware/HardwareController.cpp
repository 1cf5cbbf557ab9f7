/*
 * Routes charge-control requests to the backend that detection found. An operation that changes
 * something first calls refresh(false), so it works on a recent detection, then clamps its level
 * where it has one and switches on the backend. Paths that write through the daemon here check it
 * first, while the native and inhibit paths are handed to their own helpers. Detection results are
 * shared between threads and are read as copies taken under a lock.
 */
#include "HalvexCore/Hardware/HardwareController.h"

#include <algorithm>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HalvexCore/Hardware/HardwareClamps.h"
#include "HalvexCore/Hardware/HardwareMessages.h"
#include "HalvexCore/Hardware/SystemNativeLimitControl.h"
#include "HalvexCore/MCL/MCLError.h"

namespace halvex {
namespace {

namespace keys = ChargeControlKeys;

[[noreturn]] void throwNoBackend() {
    throw MCLError(std::string(HardwareMessages::noBackend));
}

}  // namespace

// Null collaborators are replaced by the system's, except the SMC connection, which stays null and
// means no local access. The forced detection sits in the body because it needs the members to be
// initialised first.
HardwareController::HardwareController(Collaborators collaborators, FirstDetection first)
    : smc_(std::move(collaborators.smc)),
      native_(collaborators.nativeLimit ? std::move(collaborators.nativeLimit)
                                        : std::make_shared<SystemNativeLimitControl>()),
      reader_(collaborators.reader ? std::move(collaborators.reader)
                                   : std::make_shared<BatteryReader>(SMCConnection::open())),
      clock_(collaborators.clock ? std::move(collaborators.clock) : SystemClock::shared()),
      sleeper_(collaborators.sleeper ? std::move(collaborators.sleeper) : SystemSleeper::shared()) {
    if (first == FirstDetection::whenCreated) refresh(true);
}

HardwareController::HardwareController(std::shared_ptr<SMCConnection> smc)
    : HardwareController(Collaborators{std::move(smc), nullptr, nullptr, nullptr, nullptr}) {}

void HardwareController::applyLimit(int limit, int /*currentPercentage*/) {
    refresh(false);
    // Clamping comes before the choice of backend, so all of them see 20 to 100: a request for 5
    // becomes 20, and 120 becomes 100.
    const int clamped = HardwareClamps::limit(limit);
    switch (const ChargeBackendKind backend = this->backend()) {
        case ChargeBackendKind::nativeMCL:
            return applyNativeLimit(clamped);
        case ChargeBackendKind::firmwareLimit:
            requireHelper();
            return programBand(clamped);
        case ChargeBackendKind::smcTahoe:
        case ChargeBackendKind::smcLegacy:
            // An inhibit backend has a switch and no level: a limit of 80 asks for charging to be
            // inhibited at once, whatever the battery holds, and 100 asks for it to be allowed.
            return setSMCCheckedCharging(clamped < HardwareClamps::maximumLimit, backend);
        case ChargeBackendKind::bclm:
            requireHelper();
            return writeByte(keys::bclm, clamped);
        case ChargeBackendKind::none:
            break;
    }
    throwNoBackend();
}

void HardwareController::pauseCharging(int currentPercentage) {
    refresh(false);
    const int hold = HardwareClamps::limit(currentPercentage);
    switch (const ChargeBackendKind backend = this->backend()) {
        case ChargeBackendKind::nativeMCL:
            // A hold of 85 is set in process; one of 76 is below the in-process minimum of 80 and
            // goes through the daemon.
            if (hold >= nativeInProcessMinimum) return applyNativeLimit(hold);
            // A pause is re-applied on every engine tick; it does not wait for the status.
            requireHelper();
            return helper_.nativeSet(hold);
        case ChargeBackendKind::firmwareLimit:
            // The band holds the battery at the pause level; switching it off would let a
            // hot battery charge without any limit.
            requireHelper();
            return programBand(hold);
        case ChargeBackendKind::smcTahoe:
        case ChargeBackendKind::smcLegacy:
            return setSMCCheckedCharging(true, backend);
        case ChargeBackendKind::bclm:
            requireHelper();
            return writeByte(keys::bclm, hold);
        case ChargeBackendKind::none:
            break;
    }
    throwNoBackend();
}

void HardwareController::clearLimit() {
    refresh(false);
    clearLimitOnBackend(backend());
}

// Kept apart from clearLimit so that setChargingAllowed can clear the backend it has already
// chosen, without a second refresh that might detect another one.
void HardwareController::clearLimitOnBackend(ChargeBackendKind backend) {
    switch (backend) {
        case ChargeBackendKind::nativeMCL:
            return clearNativeLimit();
        case ChargeBackendKind::firmwareLimit:
            requireHelper();
            return writeU32(keys::bandSwitch, keys::bandOff);
        case ChargeBackendKind::smcTahoe:
        case ChargeBackendKind::smcLegacy:
            return setSMCCheckedCharging(false, backend);
        case ChargeBackendKind::bclm:
            requireHelper();
            // This register has no off switch, so clearing it means writing a limit of 100.
            return writeByte(keys::bclm, HardwareClamps::maximumLimit);
        case ChargeBackendKind::none:
            // With no backend there is nothing to remove, so clearing succeeds quietly, whereas
            // applying or pausing throws.
            return;
    }
}

void HardwareController::setChargingAllowed(bool allowed, int currentPercentage) {
    refresh(false);
    switch (const ChargeBackendKind backend = this->backend()) {
        case ChargeBackendKind::nativeMCL:
            if (allowed) return clearNativeLimit();
            // Raises the level to the in-process minimum, so stopping does not take the daemon
            // route that pauseCharging has for low levels: 63 becomes 80, and 91 stays 91.
            return applyNativeLimit(std::max(currentPercentage, nativeInProcessMinimum));
        case ChargeBackendKind::smcTahoe:
        case ChargeBackendKind::smcLegacy:
            return setSMCCheckedCharging(!allowed, backend);
        case ChargeBackendKind::firmwareLimit:
        case ChargeBackendKind::bclm:
            // These hold a limit rather than a switch; stopping is the limit's job.
            if (allowed) clearLimitOnBackend(backend);
            return;
        case ChargeBackendKind::none:
            break;
    }
    throwNoBackend();
}

void HardwareController::setSleepDisabled(bool disabled) {
    refresh(false);
    // Neither this switch nor Low Power Mode depends on the charging backend, so both need only
    // the daemon and also work when the backend is none.
    requireHelper();
    helper_.setSleepDisabled(disabled);
}

void HardwareController::setLowPowerMode(bool on) {
    refresh(false);
    requireHelper();
    helper_.setLowPowerMode(on);
}

BatterySnapshot HardwareController::readBattery() {
    return reader_->read();
}

std::vector<SMCKeyReport> HardwareController::keyReport() const {
    // The pointer is null without SMC access; the report is built from local reads and runs no
    // detection.
    return SMCKeyReport::build(smc_.get());
}

void HardwareController::requireHelper() const {
    // At the application's end a daemon that stopped answering still gets what is handed
    // back, for when it answers again; where none listens, the client fails at once.
    if (helper_.finishing()) return;
    // Relies on the last detection and does not probe, so callers refresh first.
    if (!helperAvailable()) throw MCLError(std::string(HardwareMessages::needsHelper));
}

// Returns a copy so the lock is released before the caller uses it. The single-value accessors
// below each take their own copy, so two calls in a row may straddle a detection; use this one
// when the values must belong together.
HardwareController::Detection HardwareController::detection() const {
    std::lock_guard lock(stateLock_);
    return detection_;
}

ChargeBackendKind HardwareController::backend() const {
    return detection().backend;
}

bool HardwareController::helperAvailable() const {
    return detection().helperAvailable;
}

std::optional<HelperStatus> HardwareController::lastHelperStatus() const {
    return detection().lastHelperStatus;
}

HelperProbe HardwareController::lastHelperProbe() const {
    return detection().lastHelperProbe;
}

int HardwareController::consecutiveTimeouts() const {
    return detection().consecutiveTimeouts;
}

}  // namespace halvex
