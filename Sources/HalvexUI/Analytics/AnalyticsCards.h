#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"

namespace halvex {

/// What the analytics screen's two cards show, decided from the latest battery
/// reading and the system's own health report. Plain values: the cards draw them.
namespace AnalyticsCards {

/// How a bar is filled: by the health colour of `value`, the limit colour or the low colour.
enum class Fill { health, limit, low };

/// A labelled bar of the health card.
struct Bar {
    std::string title;
    std::string value;
    /// The filled share, 0…1.
    double fraction = 0;
    Fill fill = Fill::limit;
    /// The percentage whose health colour fills the bar (for `Fill::health`).
    double fillValue = 0;
    bool operator==(const Bar&) const = default;
};

struct Health {
    /// The ring's filled share, 0…1.
    double ring = 0;
    /// The figure in the ring: the health rounded, or "—" without one.
    std::string centre;
    /// The percentage whose health colour tints the ring; none tints it gray.
    std::optional<double> tint;
    /// The system's condition text; empty without one.
    std::string condition;
    std::optional<Bar> capacity;
    std::optional<Bar> cycles;
    bool operator==(const Health&) const = default;
};

struct Row {
    std::string title;
    std::string value;
    bool operator==(const Row&) const = default;
};

/// The health card: the system's maximum capacity when it reported one, else the
/// battery's own health; the capacity bar when both capacities are known (the
/// design one at least 1 mAh) and the cycles bar when the count is known.
Health health(const std::optional<MacOSHealthInfo>& macOS, const BatterySnapshot& snapshot);
/// The details card's four rows: voltage and current, remaining capacity, the
/// gauge's own charge and the adapter.
std::vector<Row> details(const BatterySnapshot& snapshot);

/// The cycle count the cycles bar is measured against.
inline constexpr int cycleBudget = 1000;
/// The text of a missing reading.
inline constexpr char missing[] = "\u2014";

}  // namespace AnalyticsCards
}  // namespace halvex
