#include <array>
#include <utility>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HalvexCore/Hardware/HardwareController.h"

namespace halvex {
namespace {

namespace keys = ChargeControlKeys;

/// The key's data size; absent when it cannot be read.
std::optional<std::uint32_t> sizeOf(SMCConnection& smc, std::string_view key) {
    try {
        return smc.keyInfo(key).size;
    } catch (...) {
        return std::nullopt;
    }
}

using BackendTest = bool (*)(SMCConnection&);

/// The SMC backends, most capable first; the first whose test passes is the Mac's.
/// An unreadable key counts as absent.
const std::array<std::pair<ChargeBackendKind, BackendTest>, 4> smcBackends = {{
    {ChargeBackendKind::firmwareLimit,
     [](SMCConnection& smc) { return sizeOf(smc, keys::bandSwitch) == 4u; }},
    {ChargeBackendKind::smcTahoe, [](SMCConnection& smc) { return sizeOf(smc, keys::chte) == 4u; }},
    {ChargeBackendKind::smcLegacy,
     [](SMCConnection& smc) { return smc.exists(keys::ch0b) && smc.exists(keys::ch0c); }},
    {ChargeBackendKind::bclm, [](SMCConnection& smc) { return smc.exists(keys::bclm); }},
}};

}  // namespace

void HardwareController::refresh(bool force) {
    // At the application's end the last detection stands: nothing waits for a probe, nor
    // for one in flight to end.
    if (helper_.finishing()) return;
    std::lock_guard lock(detectionLock_);
    // Monotonic time: a wall clock set back must not stop detection until it catches up.
    const double now = clock_->uptime();
    if (!force && lastProbe_ && now - *lastProbe_ < detectionInterval) return;
    lastProbe_ = now;

    updateHelperHealth();
    const ChargeBackendKind detected = detectBackend();
    std::lock_guard state(stateLock_);
    detection_.backend = detected;
}

void HardwareController::updateHelperHealth() {
    using Kind = HelperProbe::Kind;
    HelperProbe result = helper_.probe(probeTimeout);
    // A fast failure may be the daemon restarting; a time-out already waited long enough,
    // and a client at the application's end does not wait again.
    if (!result.isConnected() && result.kind() != Kind::timeout && !helper_.finishing() &&
        !helper_.interrupted()) {
        sleeper_->sleep(probeRetryDelay);
        result = helper_.probe(probeTimeout);
    }

    std::lock_guard state(stateLock_);
    const bool timedOut = result.kind() == Kind::timeout;
    if (timedOut && detection_.helperAvailable && detection_.consecutiveTimeouts < toleratedTimeouts) {
        // A busy daemon is not given up on at once: keep the last good result.
        ++detection_.consecutiveTimeouts;
        return;
    }
    if (result.isConnected()) {
        detection_.consecutiveTimeouts = 0;
        detection_.helperAvailable = true;
        detection_.lastHelperStatus = result.status();
    } else {
        detection_.consecutiveTimeouts = timedOut ? detection_.consecutiveTimeouts + 1 : 0;
        detection_.helperAvailable = false;
        detection_.lastHelperStatus.reset();
    }
    detection_.lastHelperProbe = std::move(result);
}

ChargeBackendKind HardwareController::detectBackend() {
    bool nativeSupported = false;
    try {
        nativeSupported = native_->status().supported;
    } catch (...) {
        // Detection never fails; an unreadable native status counts as unsupported.
    }
    if (nativeSupported) return ChargeBackendKind::nativeMCL;
    if (!smc_) return ChargeBackendKind::none;
    for (const auto& [backend, test] : smcBackends) {
        if (test(*smc_)) return backend;
    }
    return ChargeBackendKind::none;
}

}  // namespace halvex
