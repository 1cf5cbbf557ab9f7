// The model's hardware over a real controller on the simulated laptop, with no daemon
// running (the daemon's side is covered by the model's end-to-end tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Halvex/Model/ControllerModelHardware.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperError.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Platform/RootPrefix.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using test::SimulatedLaptop;

// Builds the hardware over a real controller. The clock and the sleeper share the laptop's own
// clock, so the controller's waits pass in simulated time. The connection is opened without being
// handed the laptop, which therefore has to exist before this is called.
ControllerModelHardware hardwareOn(SimulatedLaptop& laptop) {
    return ControllerModelHardware(std::make_shared<HardwareController>(
        HardwareController::Collaborators{.smc = SMCConnection::open(),
                                          .nativeLimit = nullptr,
                                          .reader = nullptr,
                                          .clock = laptop.sharedClock(),
                                          .sleeper = std::make_shared<ManualSleeper>(laptop.sharedClock())}));
}

// Resolves the path under the simulated root, so the real system location is not written to.
// Parent folders are created first, because opening the stream would not create them.
void placeFile(std::string_view absolutePath) {
    const std::filesystem::path path = RootPrefix::resolve(absolutePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(ControllerModelHardwareTest, TheDaemonCountsAsInstalledOnlyWithBothItsFiles) {
    SimulatedLaptop laptop;
    auto hardware = hardwareOn(laptop);
    EXPECT_FALSE(hardware.helperFilesInstalled());
    // One file alone must not count as an installation. The content is a mere "x", so presence is
    // what decides.
    placeFile(HelperClient::helperPath);
    EXPECT_FALSE(hardware.helperFilesInstalled());
    placeFile(HelperClient::plistPath);
    EXPECT_TRUE(hardware.helperFilesInstalled());
}

TEST(ControllerModelHardwareTest, TheNativeLimitIsReportedAsTheLaptopHasIt) {
    const struct {
        std::string_view model;
        bool supported;
    } cases[] = {{"native", true}, {"firmware", false}};
    for (const auto& c : cases) {
        // A new laptop for each case, so that nothing carries over from one model to the next.
        SimulatedLaptop laptop(c.model);
        EXPECT_EQ(hardwareOn(laptop).nativeLimitStatus().supported, c.supported) << c.model;
    }
}

TEST(ControllerModelHardwareTest, WithoutTheDaemonSwitchesFailAndTheHeartbeatIsIgnored) {
    SimulatedLaptop laptop;
    auto hardware = hardwareOn(laptop);
    hardware.refresh(true);
    EXPECT_FALSE(hardware.helperAvailable());
    // A missed heartbeat is swallowed, while a switch that cannot be carried out throws, so that
    // its caller learns of it.
    EXPECT_NO_THROW(hardware.heartbeat());
    EXPECT_THROW(hardware.setSleepDisabled(true), HelperError);
    EXPECT_THROW(hardware.setLowPowerMode(true), HelperError);
    // The throw alone would not show that nothing happened, so the machine's own state is checked
    // as well.
    EXPECT_FALSE(laptop.machine().status().sleepDisabled);
    EXPECT_FALSE(laptop.machine().status().lowPowerMode);
}

TEST(ControllerModelHardwareTest, BatteryReadsComeFromTheLaptop) {
    SimulatedLaptop laptop;
    // The state is set before the hardware is built and no reader is passed in, so 42% on battery
    // can only have come from the simulated machine.
    laptop.machine().setCharge(42);
    laptop.machine().unplug();
    auto hardware = hardwareOn(laptop);
    const auto reading = hardware.readBattery();
    EXPECT_EQ(reading.percentage, 42);
    EXPECT_FALSE(reading.isPluggedIn);
}

}  // namespace
}  // namespace halvex
