#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "Platform/Date.h"

namespace halvex {

/// One point of the battery history; identified by its time.
struct HistorySample {
    /// When it was recorded (the clock, not the snapshot's time stamp).
    Date t;
    /// The system's percentage.
    int pct = 0;
    bool charging = false;
    bool plugged = false;
    /// Battery power in watts, with the sign of the current.
    double batteryW = 0;
    /// The whole system's draw in watts.
    std::optional<double> systemW;
    /// Battery temperature in °C.
    std::optional<double> temp;

    bool operator==(const HistorySample&) const = default;

    /// The sample of `snapshot` taken at `now`. A figure that is not a finite
    /// number is left out (optional ones) or taken as 0 (battery watts).
    static HistorySample from(const BatterySnapshot& snapshot, Date now);

    /// The stored form; absent optional figures are left out.
    nlohmann::json toJSON() const;
    /// Strict: every key but "systemW" and "temp" must be present with its type,
    /// numbers finite; an optional key that is null reads as absent.
    static std::optional<HistorySample> fromJSON(const nlohmann::json& value);
};

}  // namespace halvex
