#pragma once

#include <optional>
#include <string>

#include "Support/PrivateDisplay.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A private X server with a system tray (Xvfb and trayer) for the tests of this
/// program, started before the application object connects to it.
class DesktopUnderTest {
public:
    /// Starts both; leaves a reason instead when either cannot be had.
    DesktopUnderTest();

    /// Why the desktop is missing; empty while it runs.
    const std::string& missing() const { return missing_; }
    const std::string& display() const { return display_->name(); }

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
