/*
 * Builds history samples from battery snapshots and carries them to and from JSON. Numbers that
 * are not finite are handled at both entrances: `from` zeroes or drops them, while `fromJSON`
 * refuses the sample. The keys `toJSON` writes are the ones `fromJSON` reads, so the two must
 * change together.
 */
#include "Halvex/History/HistorySample.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {
namespace {

using nlohmann::json;

std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

HistorySample HistorySample::from(const BatterySnapshot& snapshot, Date now) {
    // The values follow the field order of the struct. Battery watts fall back to 0 because
    // nlohmann dumps NaN as null, and `fromJSON` would then refuse the sample.
    return HistorySample{now,
                         snapshot.percentage,
                         snapshot.isCharging,
                         snapshot.isPluggedIn,
                         std::isfinite(snapshot.batteryPowerWatts) ? snapshot.batteryPowerWatts : 0.0,
                         finite(snapshot.systemPowerWatts),
                         finite(snapshot.temperatureCelsius)};
}

json HistorySample::toJSON() const {
    json object{{"t", t.secondsSinceReference},
                {"pct", pct},
                {"charging", charging},
                {"plugged", plugged},
                {"batteryW", batteryW}};
    if (systemW) object["systemW"] = *systemW;
    if (temp) object["temp"] = *temp;
    return object;
}

std::optional<HistorySample> HistorySample::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto t = jsonRequired(value, "t", jsonFiniteNumber);
    const auto pct = jsonRequired(value, "pct", jsonInt);
    const auto charging = jsonRequired(value, "charging", jsonBool);
    const auto plugged = jsonRequired(value, "plugged", jsonBool);
    const auto batteryW = jsonRequired(value, "batteryW", jsonFiniteNumber);
    if (!t || !pct || !charging || !plugged || !batteryW) return std::nullopt;
    HistorySample sample{Date{*t}, *pct, *charging, *plugged, *batteryW, std::nullopt, std::nullopt};
    // An absent key leaves the nullopt set above; a value of the wrong type fails the whole
    // sample.
    if (!jsonOptional(value, "systemW", sample.systemW, jsonFiniteNumber) ||
        !jsonOptional(value, "temp", sample.temp, jsonFiniteNumber)) {
        return std::nullopt;
    }
    return sample;
}

}  // namespace halvex
