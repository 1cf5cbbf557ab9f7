/*
 * Turns one status snapshot of the laptop into a plain-text power report. The run method checks
 * the arguments first, then asks the laptop for its status, and powerReport joins the sections
 * built by the helpers above it. The battery section appears only for a laptop with a battery;
 * settings and charger are printed either way.
 */
#include "Machine/SystemProfilerCommand.h"

#include <cmath>
#include <ostream>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {
namespace {

constexpr std::string_view powerDataType = "SPPowerDataType";
/// Below this share of its design capacity the system calls a battery worn.
constexpr int serviceThresholdPercent = 80;

std::string yesNo(bool value) {
    return value ? "Yes" : "No";
}

std::string batterySection(const MachineStatus& s) {
    // Rounded before it is compared with the threshold: a share of 79.5 becomes 80 and reads
    // "Normal", 79.4 becomes 79 and does not. A design capacity of zero skips the division and
    // gives 0, hence "Service Recommended".
    const int maximumCapacity =
        s.designCapacitymAh > 0
            ? static_cast<int>(std::lround(s.fullChargeCapacitymAh / s.designCapacitymAh * 100))
            : 0;
    return "    Battery Information:\n\n"
           "      Model Information:\n"
           "          Serial Number: " +
           s.serialNumber +
           "\n"
           "          Device Name: bq40z651\n"
           "          Firmware Version: 1003\n"
           "          Hardware Revision: 1\n"
           "          Cell Revision: 2402\n"
           "      Charge Information:\n"
           "          The battery’s charge is below the warning level: " +
           yesNo(s.percentage < 10) +
           "\n"
           "          Fully Charged: " +
           yesNo(s.fullyCharged) +
           "\n"
           "          Charging: " +
           yesNo(s.charging) +
           "\n"
           "          State of Charge (%): " +
           std::to_string(s.percentage) +
           "\n"
           "      Health Information:\n"
           "          Cycle Count: " +
           std::to_string(s.cycleCount) +
           "\n"
           "          Condition: " +
           (maximumCapacity >= serviceThresholdPercent ? "Normal" : "Service Recommended") +
           "\n"
           "          Maximum Capacity: " +
           std::to_string(maximumCapacity) + "%\n\n";
}

std::string settingsSection(const MachineStatus& s) {
    // Disabled sleep shows as a timer of 0, enabled sleep as 1 minute.
    return "    System Power Settings:\n\n"
           "      AC Power:\n"
           "          System Sleep Timer (Minutes): " +
           std::string(s.sleepDisabled ? "0" : "1") +
           "\n"
           "          Display Sleep Timer (Minutes): 10\n"
           "          Low Power Mode: " +
           yesNo(s.lowPowerMode) +
           "\n"
           "          Current Power Source: " +
           yesNo(s.externalConnected || !s.hasBattery) + "\n\n";
}

std::string chargerSection(const MachineStatus& s) {
    std::string text = "    AC Charger Information:\n\n      Connected: " + yesNo(s.externalConnected) + "\n";
    // The wattage depends on the adapter being attached, not on the "Connected" value above it.
    if (s.adapterAttached) text += "      Wattage (W): " + std::to_string(s.adapterWatts) + "\n";
    return text + "      Charging: " + yesNo(s.charging) + "\n\n";
}

}  // namespace

std::string SystemProfilerCommand::powerReport(const MachineStatus& status) {
    std::string report = "Power:\n\n";
    if (status.hasBattery) report += batterySection(status);
    return report + settingsSection(status) + chargerSection(status);
}

int SystemProfilerCommand::run(const std::vector<std::string>& args) {
    bool wanted = false;
    // The data type may stand anywhere among the arguments.
    for (const auto& argument : args) wanted = wanted || argument == powerDataType;
    // Succeeds silently without contacting the laptop.
    if (!wanted) return 0;
    const auto reply = SharedMachineControl::requestOk({{"op", machinewire::op::status}});
    if (reply) {
        try {
            // A missing or mistyped field throws while the report is still being built, so nothing
            // partial reaches the output.
            out_ << powerReport(reply->at("status").get<MachineStatus>());
            return 0;
        } catch (const nlohmann::json::exception&) {
            // an unreadable status is no status
        }
    }
    // Reached both without a reply and after an unreadable one.
    err_ << "system_profiler: the system's power data is not available\n";
    return 1;
}

}  // namespace halvex
