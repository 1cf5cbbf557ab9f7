#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "Platform/Date.h"

namespace halvex {

/// The battery's capacities on one calendar day; identified by its day.
struct HealthSample {
    /// The start of the local calendar day on which it was taken.
    Date day;
    /// Full-charge capacity in mAh.
    int fullChargeCapacity = 0;
    /// Design capacity in mAh.
    int designCapacity = 0;
    std::optional<int> cycles;

    bool operator==(const HealthSample&) const = default;

    /// The stored form; "cycles" is left out while absent.
    nlohmann::json toJSON() const;
    /// Strict: "day" and both capacities must be present with their types.
    static std::optional<HealthSample> fromJSON(const nlohmann::json& value);
};

}  // namespace halvex
