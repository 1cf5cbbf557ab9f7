/*
 * Carries out the controller's register-level work: it programs the charge band, holds or releases
 * charging, cuts the adapter, sets the MagSafe LED and reads back the limit in force. Writes go
 * through the helper daemon, one request per key, while reads use the in-process SMC connection,
 * which may be absent. A failed write reaches the caller as an exception, except where another key
 * can still be tried; a failed read is turned into an answer.
 */
#include <array>
#include <exception>
#include <limits>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HalvexCore/Hardware/HardwareClamps.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "HalvexCore/Hardware/HardwareMessages.h"
#include "HalvexCore/MCL/MCLError.h"
#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

namespace keys = ChargeControlKeys;

/// A limit read from a four-byte register; absent when it cannot be a percentage.
std::optional<int> percentage(std::optional<std::uint32_t> value) {
    // This bound only keeps the cast to int defined; it does not cap the value at 100.
    if (!value || *value > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

// The register takes its lowest byte first: 70 is sent as 46 00 00 00 in hexadecimal.
void HardwareController::writeU32(std::string_view key, std::uint32_t value) {
    const auto bytes = littleEndianBytes(value);
    helper_.smcWrite(std::string(key), HelperBytes(bytes.begin(), bytes.end()), smcWriteTimeout);
}

void HardwareController::writeByte(std::string_view key, int value) {
    helper_.smcWrite(std::string(key), HelperBytes{HardwareClamps::byte(value)}, smcWriteTimeout);
}

void HardwareController::programBand(int limit) {
    // Clamped first, so that both bounds derive from the same accepted limit.
    const int upper = HardwareClamps::limit(limit);
    // The band is switched off while its bounds change, so the firmware never acts on
    // a half-written band.
    writeU32(keys::bandSwitch, keys::bandOff);
    writeU32(keys::bandUpper, static_cast<std::uint32_t>(upper));
    writeU32(keys::bandLower, static_cast<std::uint32_t>(HardwareClamps::bandLowerBound(upper)));
    writeU32(keys::bandSwitch, keys::bandOn);
}

// Backends other than these two have no charging switch here: for them the call only checks the
// helper.
void HardwareController::setSMCCheckedCharging(bool inhibit, ChargeBackendKind backend) {
    requireHelper();
    if (backend == ChargeBackendKind::smcTahoe) {
        writeU32(keys::chte, inhibit ? 1 : 0);
    } else if (backend == ChargeBackendKind::smcLegacy) {
        const int value = inhibit ? keys::legacyInhibit : 0;
        writeByte(keys::ch0b, value);
        writeByte(keys::ch0c, value);
    }
}

// Cutting stops at the first key that takes the write, and a refused write moves on to the next
// key.
void HardwareController::setAdapterCut(bool on) {
    refresh(false);
    requireHelper();
    std::exception_ptr lastFailure;
    bool restoredAny = false;
    for (const auto& [key, cutValue] : keys::adapterCutKeys) {
        if (!smc_ || !smc_->exists(key)) continue;
        try {
            writeByte(key, on ? static_cast<int>(cutValue) : 0);
        } catch (...) {
            lastFailure = std::current_exception();
            continue;
        }
        if (on) return;
        // Restoring clears every cut key, so that no cut made through another key stays.
        restoredAny = true;
    }
    if (restoredAny) return;
    // A refused write is reported ahead of the missing key, so the message below is left for a Mac
    // where no cut key was found.
    if (lastFailure) std::rethrow_exception(lastFailure);
    throw MCLError(std::string(HardwareMessages::noAdapterCutKey));
}

bool HardwareController::isAdapterCutActive() const {
    if (!smc_) return false;
    try {
        return smc_->readUInt8(keys::chie) == keys::chieCut;
    } catch (...) {
        return false;
    }
}

// Wider than isAdapterCutActive, which asks one key for one value: here a nonzero value in any
// existing cut key counts.
bool HardwareController::adapterCutInForce() const {
    if (!smc_) return false;
    for (const auto& cut : keys::adapterCutKeys) {
        if (!smc_->exists(cut.key)) continue;
        try {
            if (smc_->readUInt8(cut.key) != 0) return true;
        } catch (...) {
            // A key that exists but cannot be read counts as cut, so an unknown state is not
            // reported as restored.
            return true;
        }
    }
    return false;
}

void HardwareController::setMagSafeLED(int mode) {
    refresh(false);
    requireHelper();
    if (!smc_) throw MCLError(std::string(HardwareMessages::smcUnavailable));
    for (const std::string_view key : {keys::aclc, keys::chwa}) {
        // The first existing key decides: if its write throws, the second is not tried.
        if (smc_->exists(key)) return writeByte(key, mode);
    }
    throw MCLError(std::string(HardwareMessages::noMagSafeLED));
}

bool HardwareController::magSafeAvailable() const {
    return smc_ && (smc_->exists(keys::aclc) || smc_->exists(keys::chwa));
}

// Returns a percentage, -1 when charging is held by a switch that carries no percentage, or
// nothing when no limit is set or it cannot be read.
std::optional<int> HardwareController::currentAppliedLimit() {
    const ChargeBackendKind backend = this->backend();
    try {
        if (backend == ChargeBackendKind::nativeMCL) {
            const MCLStatus status = native_->status();
            return status.enabled ? status.appliedLimit : std::nullopt;
        }
        if (!smc_) return std::nullopt;
        switch (backend) {
            case ChargeBackendKind::firmwareLimit:
                // The switch is read first, as the upper bound means nothing while the band is
                // off.
                if (smc_->read(keys::bandSwitch).uint8() != keys::bandOn) return std::nullopt;
                return percentage(smc_->read(keys::bandUpper).uint32LittleEndian());
            case ChargeBackendKind::smcTahoe:
                if (smc_->read(keys::chte).uint8() == 1) return -1;
                return std::nullopt;
            case ChargeBackendKind::smcLegacy:
                // One key is enough to tell, as setSMCCheckedCharging writes the same value to
                // both.
                if (smc_->readUInt8(keys::ch0b) == keys::legacyInhibit) return -1;
                return std::nullopt;
            case ChargeBackendKind::bclm:
                return smc_->readUInt8(keys::bclm);
            case ChargeBackendKind::nativeMCL:
            case ChargeBackendKind::none:
                break;
        }
    } catch (...) {
        // Any read failure means the limit cannot be told.
    }
    return std::nullopt;
}

}  // namespace halvex
