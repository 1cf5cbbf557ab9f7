#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvexCore/Hardware/HardwareController.h"
#include "HalvexCore/Hardware/NativeLimitControl.h"
#include "Support/ScriptedHelperDaemon.h"
#include "Support/SimulatedLaptop.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A native charge limit whose changes show in its status only after a number of
/// status reads, like the platform's agent, or never.
class ScriptedNativeLimitControl final : public NativeLimitControl {
public:
    explicit ScriptedNativeLimitControl(bool supported) : supported_(supported) {}

    MCLStatus status() override;
    void setLimit(int percent) override;
    void disable() override;

    /// A limit asked for by the daemon (absent clears it), with the same delay.
    void request(std::optional<int> limit);
    /// Changes show after this many further status reads; never when absent.
    void setDelay(std::optional<int> reads);
    /// In-process changes fail with this text.
    void failWith(std::string text);
    void setState(bool enabled, std::optional<int> limit);

    /// The in-process changes, as "setLimit 85" and "disable".
    std::vector<std::string> calls() const;
    int statusReads() const;

private:
    struct Pending {
        std::optional<int> limit;
        int readsLeft;
    };

    mutable std::mutex mutex_;
    bool supported_;
    bool enabled_ = false;
    std::optional<int> limit_;
    std::optional<int> delay_ = 0;
    std::optional<std::string> failure_;
    std::optional<Pending> pending_;
    std::vector<std::string> calls_;
    int statusReads_ = 0;
};

/// A sleeper that advances a manual clock, records every wait and can run an action
/// on each one (so that a test changes the world between two polls).
class RecordingSleeper final : public Sleeper {
public:
    explicit RecordingSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    void sleep(double seconds) override;
    void onSleep(std::function<void()> action);
    std::vector<double> sleeps() const;

private:
    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::vector<double> sleeps_;
    std::function<void()> action_;
};

/// Everything a controller works with in a test: a simulated laptop of one model (or
/// only an empty root without SMC access), a native limit, a manual clock and sleeper,
/// and a scripted daemon that carries out SMC writes on the laptop and native requests
/// on the native limit. With a laptop, the native limit is the laptop's own through the
/// system's client and the controller shares the laptop's clock; without one it is a
/// scripted one, supported or not.
class ControllerRig {
public:
    /// `model` absent: no laptop and no SMC access.
    explicit ControllerRig(std::optional<std::string_view> model, bool nativeSupported = false);

    /// A controller over the rig's collaborators (by default its forced detection runs now).
    std::unique_ptr<HardwareController> makeController(
        HardwareController::FirstDetection first = HardwareController::FirstDetection::whenCreated);

    /// Starts the scripted daemon (the rig starts one; stopDaemon removes it).
    void startDaemon();
    void stopDaemon();
    /// What the rig's daemon does with a request: SMC writes go to the laptop, native
    /// requests to the native limit, `status` gives the sample status.
    std::optional<HelperReply> carryOut(const HelperRequest& request);

    /// The SMC writes the daemon received, as "bfD0 46000000".
    std::vector<std::string> smcWrites() const;
    /// Forgets the requests so far.
    void clearRequests();

    std::unique_ptr<SimulatedLaptop> laptop;
    std::unique_ptr<TempRoot> root;
    std::shared_ptr<SMCConnection> smc;
    /// The native limit the controller is given.
    std::shared_ptr<NativeLimitControl> nativeLimit;
    /// The same when it is scripted (no laptop); null otherwise.
    std::shared_ptr<ScriptedNativeLimitControl> native;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingSleeper> sleeper;
    std::unique_ptr<ScriptedHelperDaemon> daemon;

private:
    std::optional<HelperReply> changeNativeLimit(const HelperRequest& request);

    /// The daemon's own connection, as the real daemon has one.
    std::shared_ptr<SMCConnection> daemonSMC_;
};

/// The text of the exception that `operation` throws, or "no error".
std::string errorText(const std::function<void()>& operation);

}  // namespace halvex::test
