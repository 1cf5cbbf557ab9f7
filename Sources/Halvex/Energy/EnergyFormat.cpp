/*
 * Picks a unit by size and formats the number for display.
 */
#include "Halvex/Energy/EnergyFormat.h"

#include "Halvex/Processes/NumberText.h"

namespace halvex {

std::string EnergyFormat::memory(double megabytes) {
    // 1536 gives "1.5 GB", while 1023.7 stays in MB.
    if (megabytes >= 1024) return fixedText(megabytes / 1024, 1) + " GB";
    return fixedText(megabytes, 0) + " MB";
}

std::string EnergyFormat::watts(double watts) {
    // From here one decimal rounds to at least "1.0 W".
    if (watts >= 0.995) return fixedText(watts, 1) + " W";
    return fixedText(watts * 1000, 0) + " mW";
}

std::string EnergyFormat::percent(double value) {
    return fixedText(value, 0) + "%";
}

}  // namespace halvex
