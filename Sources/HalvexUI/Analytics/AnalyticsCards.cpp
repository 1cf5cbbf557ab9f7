/*
 * Turns one battery reading and the optional system report into finished texts, fractions and
 * colour choices for the two cards. The functions are pure: they keep nothing between calls, so
 * equal input gives equal cards. Figures that are missing become a dash or leave their bar out.
 */
#include "HalvexUI/Analytics/AnalyticsCards.h"

#include <algorithm>
#include <cmath>

#include "Halvex/Processes/NumberText.h"
#include "HalvexUI/Popover/HomeStatus.h"

namespace halvex::AnalyticsCards {
namespace {

// Tested as !(value > 0) so that NaN gives 0, as zero and negatives do. A share of 1.04 gives 1.
double clampedShare(double value) {
    if (!(value > 0)) return 0;
    return std::min(value, 1.0);
}

}  // namespace

Health health(const std::optional<MacOSHealthInfo>& macOS, const BatterySnapshot& snapshot) {
    Health card;
    if (const std::optional<double> value = HomeStatus::healthValue(macOS, snapshot)) {
        card.ring = clampedShare(*value / 100);
        card.centre = fixedText(*value, 0);
        card.tint = *value;
    } else {
        card.centre = missing;
    }
    if (macOS && macOS->condition) card.condition = *macOS->condition;

    const auto& full = snapshot.fullChargeCapacitymAh;
    const auto& design = snapshot.designCapacitymAh;
    // The floor of 1 also keeps the division away from zero. With 4100 of 5000 mAh the bar fills
    // to 0.82 and takes the colour of 82; with 5200 of 5000 it is simply full, while the colour
    // value stays 104.
    if (full && design && *design >= 1) {
        const double share = static_cast<double>(*full) / static_cast<double>(*design);
        card.capacity = Bar{"Capacity", std::to_string(*full) + " / " + std::to_string(*design) + " mAh",
                            clampedShare(share), Fill::health, share * 100};
    }
    // 250 cycles fill a quarter of the bar. Exactly 1000 fills it in the limit colour, and 1001
    // turns it to the low colour.
    if (const auto& count = snapshot.cycleCount) {
        card.cycles = Bar{"Cycles", std::to_string(*count) + " / " + std::to_string(cycleBudget),
                          clampedShare(static_cast<double>(*count) / cycleBudget),
                          *count <= cycleBudget ? Fill::limit : Fill::low, 0};
    }
    return card;
}

std::vector<Row> details(const BatterySnapshot& snapshot) {
    // signbit, unlike a test for less than zero, also holds for negative zero, so that gets no
    // plus.
    const double amps = snapshot.amperageAmps;
    // "%+.2f": the sign always shows, a minus only where printf would write one.
    const std::string current = (std::signbit(amps) ? "" : "+") + fixedText(amps, 2);
    std::string adapter = "Not connected";
    // A wattage that is absent or below 1 reads "Connected", so a plugged-in adapter never shows
    // as "0 W".
    if (snapshot.isPluggedIn) {
        adapter = snapshot.adapterWatts && *snapshot.adapterWatts >= 1
                      ? std::to_string(*snapshot.adapterWatts) + " W"
                      : std::string("Connected");
    }
    return {
        {"Voltage \u00B7 current", fixedText(snapshot.voltageVolts, 2) + " V \u00B7 " + current + " A"},
        {"Remaining", snapshot.remainingCapacitymAh ? std::to_string(*snapshot.remainingCapacitymAh) + " mAh"
                                                    : std::string(missing)},
        {"Gauge charge", snapshot.hardwarePercentage ? fixedText(*snapshot.hardwarePercentage, 1) + "%"
                                                     : std::string(missing)},
        {"Adapter", adapter},
    };
}

}  // namespace halvex::AnalyticsCards
