#pragma once

#include <optional>
#include <string>

#include "Support/CapturedOutput.h"
#include "Support/PrivateDisplay.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A private X server with a system tray (Xvfb and trayer) for the display tests and the
/// screen benchmarks, started before the application object connects to it.
class DesktopUnderTest {
public:
    /// Starts both; leaves a reason instead when either is missing or fails.
    DesktopUnderTest();

    /// Why there is no desktop to run here (Xvfb or trayer is not installed): the one
    /// reason to skip what needs it. Empty when both are there.
    const std::string& missing() const { return missing_; }
    /// Why the desktop that was started does not run, in the server's or the tray's own
    /// words; empty while it runs (or where it is missing).
    std::string failure() const;
    /// Whether the desktop runs: neither missing nor failed.
    bool running() const { return missing_.empty() && failure().empty(); }

    /// The display's name (":N"); empty without a server.
    const std::string& display() const;
    /// The X server's process.
    pid_t serverPid() const { return display_->pid(); }
    /// Points Qt of this process at the desktop: its display, the X platform, and the X
    /// tray for the icon (no session bus to offer it elsewhere). Call before the
    /// application object is made.
    void useForQt() const;

    /// The desktop of this run (set by main()).
    static DesktopUnderTest*& current();

private:
    /// Starts the tray on the display and waits until it has taken the display's tray;
    /// the reason it did not, or empty.
    std::string startTray();

    std::optional<PrivateDisplay> display_;
    std::optional<CapturedOutput> trayErrors_;
    std::optional<SpawnedProcess> tray_;
    std::string missing_;
    std::string trayFailure_;
    /// Whether a tray that ended has had its moment to see its server end.
    mutable bool serverAwaited_ = false;
};

}  // namespace halvex::test
