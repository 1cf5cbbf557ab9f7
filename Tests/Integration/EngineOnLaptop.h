#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Hardware/HardwareController.h"
#include "HelperHarness.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/UserDefaults.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// The whole charging stack on a simulated laptop: the real engine over the real
/// controller, which writes through the daemon running in this process. Everything
/// shares the laptop's manual clock.
class EngineOnLaptop {
public:
    /// `first`: when the controller detects (the application's detects at its first refresh).
    EngineOnLaptop(
        std::string_view model, ChargePolicy policy,
        HardwareController::FirstDetection first = HardwareController::FirstDetection::whenCreated);
    ~EngineOnLaptop();

    /// Moves the laptop's time, reads the battery through the controller and ticks
    /// the engine with that reading; returns the reading.
    BatterySnapshot tickAfter(double seconds);
    /// Runs what the engine was given and what it posted to the main queue.
    void settle();
    const EngineState& state() const { return states.back(); }
    /// The value of every adapter-cut key the laptop has.
    std::vector<int> cutKeys();

    HelperHarness helper;
    std::shared_ptr<HardwareController> controller;
    std::shared_ptr<DrainedMainQueue> mainQueue;
    std::shared_ptr<SerialQueue> queue;
    TempDirectory folder;
    UserDefaults defaults{folder.path()};
    std::unique_ptr<ChargeEngine> engine;
    std::vector<EngineState> states;
};

}  // namespace halvex::test
