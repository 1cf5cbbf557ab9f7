/*
 * Converts one day's capacities to JSON and back; reading yields either a complete sample or
 * nothing, so callers get no half-filled values.
 */
#include "Halvex/History/HealthSample.h"

#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {

using nlohmann::json;

json HealthSample::toJSON() const {
    // The day is stored as a plain number of seconds, which `fromJSON` reads back under the same
    // key.
    json object{{"day", day.secondsSinceReference},
                {"fullChargeCapacity", fullChargeCapacity},
                {"designCapacity", designCapacity}};
    if (cycles) object["cycles"] = *cycles;
    return object;
}

std::optional<HealthSample> HealthSample::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto day = jsonRequired(value, "day", jsonFiniteNumber);
    const auto full = jsonRequired(value, "fullChargeCapacity", jsonInt);
    const auto design = jsonRequired(value, "designCapacity", jsonInt);
    if (!day || !full || !design) return std::nullopt;
    HealthSample sample{Date{*day}, *full, *design, std::nullopt};
    // A false result rejects the whole sample instead of keeping it without its cycles.
    if (!jsonOptional(value, "cycles", sample.cycles, jsonInt)) return std::nullopt;
    return sample;
}

}  // namespace halvex
