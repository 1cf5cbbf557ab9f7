// Takes one battery snapshot of the running (simulated) laptop through the product's
// reader, with the SMC's sensors, and asks the system profiler for the health figures.
#include <cstdio>
#include <optional>
#include <string>

#include "HalvexCore/Battery/BatteryReader.h"

namespace {

// Formats a present number with the caller's printf format, or gives "-" when it is absent. The
// format must suit T, since the value goes straight to snprintf: "%d" for an int, "%.1f" for a
// double. Text beyond 63 characters is cut.
template <typename T>
std::string shown(const std::optional<T>& value, const char* format) {
    if (!value) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

// Text needs no format, so the single argument selects this overload and keeps a std::string out
// of snprintf.
std::string shown(const std::optional<std::string>& value) {
    return value.value_or("-");
}

}  // namespace

int main() {
    const halvex::BatteryReader reader(halvex::SMCConnection::open());
    const halvex::BatterySnapshot s = reader.read();
    // A snapshot dated distantPast means no battery was read, so this test comes before its fields
    // are printed.
    if (s.timestamp == halvex::Date::distantPast()) {
        std::printf("no battery\n");
        return 1;
    }
    // The strings made by shown() live until the end of the whole printf call, which keeps their
    // c_str() pointers valid.
    std::printf("Battery      %d%% (gauge %s%%), %s, %s left\n", s.percentage,
                shown(s.hardwarePercentage, "%.1f").c_str(), s.powerFlowDescription().c_str(),
                s.timeRemainingDescription().c_str());
    // The + flag prints the sign of current and power even when positive, as in +1.20 against
    // -1.20.
    std::printf("Readings     %.2f V, %+.2f A, %+.2f W battery, %s W system, %s W in, %s °C\n",
                s.voltageVolts, s.amperageAmps, s.batteryPowerWatts,
                shown(s.systemPowerWatts, "%.2f").c_str(), shown(s.systemInputWatts, "%.2f").c_str(),
                shown(s.temperatureCelsius, "%.1f").c_str());
    std::printf("Adapter      %s W, %s\n", shown(s.adapterWatts, "%d").c_str(), shown(s.adapterName).c_str());
    std::printf("Capacity     %s of %s mAh (design %s), %s cycles, health %s%%, serial %s\n",
                shown(s.remainingCapacitymAh, "%d").c_str(), shown(s.fullChargeCapacitymAh, "%d").c_str(),
                shown(s.designCapacitymAh, "%d").c_str(), shown(s.cycleCount, "%d").c_str(),
                shown(s.healthPercent, "%.1f").c_str(), shown(s.serialNumber).c_str());
    std::printf("Low Power    %s\n", s.lowPowerMode ? "on" : "off");
    // Without health figures this line is left out and the run still exits 0.
    if (const auto health = halvex::BatteryReader::macOSHealth(600)) {
        std::printf("macOS says   maximum capacity %s%%, condition %s, %s cycles\n",
                    shown(health->maximumCapacityPercent, "%d").c_str(), shown(health->condition).c_str(),
                    shown(health->cycleCount, "%d").c_str());
    }
    return 0;
}
