#pragma once

namespace halvex {

/// The system's power settings that pmset switches, as the laptop keeps them.
struct PowerSettings {
    bool sleepDisabled = false;
    bool lowPowerMode = false;
};

}  // namespace halvex
