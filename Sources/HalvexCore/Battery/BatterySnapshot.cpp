#include "HalvexCore/Battery/BatterySnapshot.h"

namespace halvex {
namespace {

// A current this small while plugged in is noise, not discharge.
constexpr double dischargeThresholdAmps = -0.05;
// A day or more is no estimate the gauge means seriously.
constexpr int longestShownMinutes = 1439;

}  // namespace

bool BatterySnapshot::isDischarging() const {
    return !isPluggedIn || (!isCharging && amperageAmps < dischargeThresholdAmps);
}

std::string BatterySnapshot::powerFlowDescription() const {
    if (isCharging) return "Charging";
    if (isPluggedIn) return "Connected, not charging";
    return "On battery";
}

std::string BatterySnapshot::timeRemainingDescription() const {
    if (!timeRemainingMinutes) return "--";
    const int minutes = *timeRemainingMinutes;
    if (minutes < 1 || minutes > longestShownMinutes) return "--";
    if (minutes < 60) return std::to_string(minutes) + "m";
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

}  // namespace halvex
