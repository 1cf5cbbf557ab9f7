#pragma once

#include <optional>
#include <string>

#include "Support/PrivateDisplay.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A private X server with a system tray (Xvfb and trayer) for the display tests and the
/// screen benchmarks, started before the application object connects to it.
class DesktopUnderTest {
public:
    /// Starts both; leaves a reason instead when either cannot be had.
    DesktopUnderTest();

    /// Why the desktop is missing; empty while it runs.
    const std::string& missing() const { return missing_; }
    const std::string& display() const { return display_->name(); }
    /// Points Qt of this process at the desktop: its display, the X platform, and the X
    /// tray for the icon (no session bus to offer it elsewhere). Call before the
    /// application object is made.
    void useForQt() const;

    /// The desktop of this run (set by main()).
    static DesktopUnderTest*& current();

private:
    /// One attempt at both; the reason it failed, or empty.
    std::string start();

    std::optional<PrivateDisplay> display_;
    std::optional<SpawnedProcess> tray_;
    std::string missing_;
};

}  // namespace halvex::test
