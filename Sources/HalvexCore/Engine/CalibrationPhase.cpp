/*
 * Maps the calibration phases to their stored names and titles through one table, which is
 * searched by phase for output and by name for input. The JSON functions go through the same
 * lookups, so a new phase needs its row here to be written and read back.
 */
#include "HalvexCore/Engine/CalibrationPhase.h"

#include <nlohmann/json.hpp>
#include <string>

namespace halvex {
namespace {

// The views point at string literals, so what rawValue() and title() return stays valid for the
// whole run.
struct PhaseFacts {
    CalibrationPhase phase;
    std::string_view raw;
    std::string_view title;
};

// One row per case, in order.
constexpr std::array<PhaseFacts, 4> phaseFacts = {{
    {CalibrationPhase::charging, "charging", "Charging to 100%"},
    {CalibrationPhase::holding, "holding", "Holding at 100%"},
    {CalibrationPhase::discharging, "discharging", "Discharging to 10%"},
    {CalibrationPhase::restoring, "restoring", "Restoring your limit"},
}};

const PhaseFacts& factsOf(CalibrationPhase phase) {
    for (const auto& row : phaseFacts) {
        if (row.phase == phase) return row;
    }
    return phaseFacts.front();  // unreachable for a valid enumerator
}

}  // namespace

std::string_view rawValue(CalibrationPhase phase) {
    return factsOf(phase).raw;
}

std::optional<CalibrationPhase> calibrationPhaseFromRawValue(std::string_view raw) {
    for (const auto& row : phaseFacts) {
        if (row.raw == raw) return row.phase;
    }
    return std::nullopt;
}

std::string_view title(CalibrationPhase phase) {
    return factsOf(phase).title;
}

void to_json(nlohmann::json& json, CalibrationPhase phase) {
    json = std::string(rawValue(phase));
}

void from_json(const nlohmann::json& json, CalibrationPhase& phase) {
    // A value that is not a string takes the same path as an unknown name. The caller's phase is
    // assigned only after the check, so a throw leaves it unchanged.
    const auto parsed =
        json.is_string() ? calibrationPhaseFromRawValue(json.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) {
        throw nlohmann::json::other_error::create(501, "unknown calibration phase " + json.dump(), &json);
    }
    phase = *parsed;
}

}  // namespace halvex
