#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A full charge, discharge or calibration that a quit ends: the link that starts it, and
/// whether it cuts the adapter from its start.
struct Session {
    std::string name;
    std::string link;
    bool cuts;
};

/// A discharge to 50 %, which cuts the adapter from its start.
inline const Session dischargeSession{"Discharge", "halvex://discharge?target=50", true};

/// The built application (the bundle at `bundleDir`) on a simulated laptop, plugged in at 64 %,
/// with folders of its own, as the quit's tests and benchmark run it: without a desktop, on Qt's
/// offscreen platform and without a session bus. Every wait is for an outcome, within a time
/// only a fault reaches.
class AppOnLaptop {
public:
    /// The limit the settings of `saveSessionSettings` hold, which a session's quit hands back.
    static constexpr int savedLimit = 70;

    explicit AppOnLaptop(std::string bundleDir);
    /// Removes the daemon with the bundle's uninstall script, when `installDaemon` installed it.
    ~AppOnLaptop();
    AppOnLaptop(const AppOnLaptop&) = delete;
    AppOnLaptop& operator=(const AppOnLaptop&) = delete;

    /// Installs the daemon as a user does by hand, with the bundle's script run as root, and
    /// waits until launchd runs it.
    ::testing::AssertionResult installDaemon();
    /// The daemon launchd runs now.
    std::optional<pid_t> daemon();

    /// The application's environment: its folders, the laptop, Qt's offscreen platform.
    SpawnedProcess::Options offscreen() const;
    /// The bundle's program.
    std::string program() const;
    /// Starts the program with `links`.
    SpawnedProcess launch(const std::vector<std::string>& links) const;
    /// Waits until the laptop holds the limit `limit`.
    ::testing::AssertionResult holdsLimit(int limit);
    /// Hands `link` to the running application, as a second launch does.
    ::testing::AssertionResult handOver(const std::string& link) const;

    /// Saves settings that hold the limit `savedLimit` and disable sleep: what a session's
    /// quit hands back; whether they were saved.
    bool saveSessionSettings() const;
    /// Starts the program, and then `session`, into `app`; succeeds once the laptop shows the
    /// session.
    ::testing::AssertionResult startInSession(const Session& session, std::optional<SpawnedProcess>& app);
    /// Waits until the laptop holds the saved limit again, with the adapter and sleep given back.
    ::testing::AssertionResult handedBack();

    /// Sends `app` SIGTERM and waits for it to exit with status 0.
    static ::testing::AssertionResult quitsWithStatusZero(SpawnedProcess& app);

    SimulatedLaptop laptop{"firmware"};
    TempDirectory work;

private:
    std::string script(const std::string& name) const;

    std::string bundleDir_;
    bool installed_ = false;
};

}  // namespace halvex::test
