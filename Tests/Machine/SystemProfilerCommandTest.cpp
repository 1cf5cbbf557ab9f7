/*
 * Runs the simulated system_profiler and searches its text for the battery's health lines. The
 * command runs either in this process or as the program installed under the laptop's root, and is
 * judged by its status and output. The wear test instead calls the report builder on a status
 * filled in by hand, so it needs no laptop at all.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Machine/SystemProfilerCommand.h"
#include "MachineTestSupport.h"
#include "Platform/Subprocess.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using test::Outcome;

Outcome profile(const std::vector<std::string>& args) {
    return test::runCommand<SystemProfilerCommand>(args);
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

TEST(SystemProfilerCommandTest, WithoutALaptopThereIsNoPowerData) {
    test::TempRoot root;
    const Outcome outcome = profile({"SPPowerDataType"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "system_profiler: the system's power data is not available\n");
}

TEST(SystemProfilerCommandTest, ThePowerReportCarriesTheHealthLines) {
    test::SimulatedLaptop laptop;
    const Outcome outcome = profile({"SPPowerDataType"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with("Power:\n\n    Battery Information:\n")) << outcome.out;
    // The newline and the spaces are part of the check: they pin each line's indentation.
    EXPECT_TRUE(contains(outcome.out, "\n          Cycle Count: 187\n"));
    EXPECT_TRUE(contains(outcome.out, "\n          Condition: Normal\n"));
    EXPECT_TRUE(contains(outcome.out, "\n          Maximum Capacity: 93%\n"));
    EXPECT_TRUE(contains(outcome.out, "\n      Wattage (W): 96\n"));

    // Another data type, or no type at all, prints nothing even while the laptop is there.
    EXPECT_EQ(profile({"SPDisplaysDataType"}).out, "");
    EXPECT_EQ(profile({}).out, "");

    laptop.machine().setModel("desktop");
    const Outcome desktop = profile({"SPPowerDataType"});
    EXPECT_EQ(desktop.status, 0);
    EXPECT_FALSE(contains(desktop.out, "Battery Information"));
    EXPECT_FALSE(contains(desktop.out, "Maximum Capacity"));
}

TEST(SystemProfilerCommandTest, AWornBatteryIsDueForService) {
    MachineStatus status;
    // 4700 of 6000 mAh is 78.3 percent, printed as 78%. The low capacity and the 1200 cycles are
    // set together, so this test does not tell which of them decides the condition.
    status.designCapacitymAh = 6000;
    status.fullChargeCapacitymAh = 4700;
    status.cycleCount = 1200;
    const std::string report = SystemProfilerCommand::powerReport(status);
    EXPECT_TRUE(contains(report, "Maximum Capacity: 78%\n"));
    EXPECT_TRUE(contains(report, "Condition: Service Recommended\n"));
}

TEST(SystemProfilerCommandTest, TheInstalledProgramAnswersUnderTheRoot) {
    test::SimulatedLaptop laptop;
    Subprocess::Options options;
    options.captureOutput = true;
    const auto result =
        Subprocess::run(laptop.rootPath() + "/usr/sbin/system_profiler", {"SPPowerDataType"}, options);
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(contains(result.output, "Maximum Capacity: 93%\n")) << result.output;
}

}  // namespace
}  // namespace halvex
