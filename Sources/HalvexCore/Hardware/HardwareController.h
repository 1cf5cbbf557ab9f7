#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "HalvexCore/Battery/BatteryReader.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "HalvexCore/Hardware/ChargeHardware.h"
#include "HalvexCore/Hardware/NativeLimitControl.h"
#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Platform/Clock.h"

namespace halvex {

/// The one object through which charging is changed: detects the charging backend,
/// tracks whether the daemon answers, and performs every charge-control operation on
/// the detected backend. It reads the SMC itself but writes it only through the daemon.
///
/// Operations block their caller and throw MCLError with a ready text, or pass on the
/// daemon client's HelperError and the native limit's MCLError. Detection is
/// serialised; the operations are not serialised against each other.
class HardwareController final : public ChargeHardware {
public:
    /// What the controller works with.
    struct Collaborators {
        /// The controller's own connection for local reads; null means no SMC access.
        std::shared_ptr<SMCConnection> smc;
        /// The in-process native charge limit; null means the system's.
        std::shared_ptr<NativeLimitControl> nativeLimit;
        /// The battery reader for callers' verification polls; null means one over a
        /// connection of its own (without SMC access when none can be opened).
        std::shared_ptr<BatteryReader> reader;
        /// Null means the system clock.
        std::shared_ptr<const Clock> clock;
        /// Every wait between polls goes through it; null means really sleeping.
        std::shared_ptr<Sleeper> sleeper;
    };

    /// The detection results, as one consistent copy.
    struct Detection {
        ChargeBackendKind backend = ChargeBackendKind::none;
        /// The daemon answered the last health probe (time-outs tolerated, see `refresh`).
        bool helperAvailable = false;
        /// The status of the last successful probe.
        std::optional<HelperStatus> lastHelperStatus;
        /// The last probe result that was taken into account.
        HelperProbe lastHelperProbe = HelperProbe::missingSocket();
        /// How many probes in a row ended in a time-out.
        int consecutiveTimeouts = 0;
    };

    /// Detection is skipped when the last run is younger than this, unless forced.
    static constexpr double detectionInterval = 5.0;
    /// Each health probe waits this long for the daemon.
    static constexpr double probeTimeout = 2.5;
    /// Pause before probing again after a probe that failed fast.
    static constexpr double probeRetryDelay = 0.3;
    /// An available daemon is given up on the probe after this many time-outs in a row.
    static constexpr int toleratedTimeouts = 2;
    /// Each SMC write through the daemon waits this long.
    static constexpr double smcWriteTimeout = 4.0;
    /// Native limits from this value up are set in process; lower ones need the daemon.
    static constexpr int nativeInProcessMinimum = 80;
    /// Reads of the native status while waiting for a set or clear to show.
    static constexpr int nativeSetPolls = 25;
    static constexpr int nativeClearPolls = 20;
    static constexpr double nativePollInterval = 0.1;

    /// When the first detection runs.
    enum class FirstDetection {
        /// Creating the controller runs a forced detection, so it blocks for the first
        /// daemon probe (and 0.3 s more when nothing answers).
        whenCreated,
        /// The first `refresh`, which every operation begins with, detects: for a caller
        /// that creates the controller on a thread that must not wait.
        atFirstRefresh,
    };

    /// Takes the collaborators and detects as `first` says.
    explicit HardwareController(Collaborators collaborators,
                                FirstDetection first = FirstDetection::whenCreated);
    /// The application's controller: the system's native limit, clock and sleeper, and a
    /// battery reader over a connection of its own. `smc` may be null.
    explicit HardwareController(std::shared_ptr<SMCConnection> smc);
    HardwareController(const HardwareController&) = delete;
    HardwareController& operator=(const HardwareController&) = delete;

    /// Re-probes the daemon and re-detects the backend; skipped within
    /// `detectionInterval` of the last run unless forced. Never throws.
    void refresh(bool force) override;

    /// Makes the backend stop charging at `limit` (clamped to 20...100).
    void applyLimit(int limit, int currentPercentage) override;
    /// Holds charging at `currentPercentage` (clamped to 20...100): the heat pause.
    void pauseCharging(int currentPercentage) override;
    /// Removes the limit so the battery charges normally; nothing on `none`.
    void clearLimit() override;
    /// Allows or stops charging (the inhibit backends' switch).
    void setChargingAllowed(bool allowed, int currentPercentage) override;
    /// The limit the hardware holds now in percent, −1 while charging is inhibited,
    /// absent when there is none or it cannot be read. Local reads only; no detection.
    std::optional<int> currentAppliedLimit() override;

    /// A fresh reading from the controller's own battery reader.
    BatterySnapshot readBattery() override;

    /// Cuts (true) or restores (false) the power adapter through the cut keys.
    void setAdapterCut(bool on) override;
    /// CHIE reads as cut; false without SMC access or when the read fails.
    bool isAdapterCutActive() const;
    /// Some cut key holds anything but the 0 that a release writes, by local reads (no
    /// daemon); a key that exists but cannot be read counts as holding a cut. False
    /// without SMC access, where `setAdapterCut` has no key to write either.
    bool adapterCutInForce() const;
    /// Sets the MagSafe LED mode (one byte; the daemon accepts 0 to 3).
    void setMagSafeLED(int mode);
    /// A local SMC connection exists and an LED key is readable.
    bool magSafeAvailable() const;

    /// Forwards the sleep switch to the daemon.
    void setSleepDisabled(bool disabled);
    /// Forwards the Low Power Mode switch to the daemon.
    void setLowPowerMode(bool on);

    /// The diagnostic rows of the charging-control and battery temperature keys.
    std::vector<SMCKeyReport> keyReport() const;

    /// Copies of the detection results; safe from any thread.
    Detection detection() const;
    ChargeBackendKind backend() const override;
    bool helperAvailable() const override;
    std::optional<HelperStatus> lastHelperStatus() const override;
    HelperProbe lastHelperProbe() const;
    int consecutiveTimeouts() const;

    /// The controller's daemon client, shared with the application model.
    const HelperClient& helper() const { return helper_; }
    /// The controller's battery reader (over a connection of its own).
    const std::shared_ptr<BatteryReader>& reader() const { return reader_; }
    /// The connection used for local reads; null without SMC access.
    const std::shared_ptr<SMCConnection>& smc() const { return smc_; }

private:
    // Detection.
    void updateHelperHealth();
    ChargeBackendKind detectBackend();

    // Steps of the operations; the caller has run `refresh(false)`.
    void requireHelper() const;
    void programBand(int limit);
    void clearLimitOnBackend(ChargeBackendKind backend);
    void setSMCCheckedCharging(bool inhibit, ChargeBackendKind backend);
    void applyNativeLimit(int limit);
    void clearNativeLimit();
    void writeU32(std::string_view key, std::uint32_t value);
    void writeByte(std::string_view key, int value);

    const std::shared_ptr<SMCConnection> smc_;
    const std::shared_ptr<NativeLimitControl> native_;
    const std::shared_ptr<BatteryReader> reader_;
    const std::shared_ptr<const Clock> clock_;
    const std::shared_ptr<Sleeper> sleeper_;
    const HelperClient helper_{};

    /// Serialises detection; held for a whole run, probe included.
    std::mutex detectionLock_;
    /// Monotonic time of the last detection run; absent before the first.
    std::optional<double> lastProbe_;

    /// Guards `detection_` only, for the short copies in and out; never held while
    /// probing, so readers on other threads do not wait for the daemon.
    mutable std::mutex stateLock_;
    Detection detection_;
};

}  // namespace halvex
