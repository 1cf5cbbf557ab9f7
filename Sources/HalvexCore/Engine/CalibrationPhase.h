#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace halvex {

/// The steps of a calibration cycle, in the order they run; the raw value of each
/// case is its name.
enum class CalibrationPhase {
    charging,
    holding,
    discharging,
    restoring,
};

/// Every case, in order.
inline constexpr std::array<CalibrationPhase, 4> allCalibrationPhases = {
    CalibrationPhase::charging,
    CalibrationPhase::holding,
    CalibrationPhase::discharging,
    CalibrationPhase::restoring,
};

/// The case name.
std::string_view rawValue(CalibrationPhase phase);
/// The case whose name is exactly `raw`, or none.
std::optional<CalibrationPhase> calibrationPhaseFromRawValue(std::string_view raw);
/// The user-facing name of the phase, for example "Holding at 100%".
std::string_view title(CalibrationPhase phase);

/// Encoded as its raw value.
void to_json(nlohmann::json& json, CalibrationPhase phase);
/// Throws nlohmann::json::exception unless `json` is one of the four raw values.
void from_json(const nlohmann::json& json, CalibrationPhase& phase);

}  // namespace halvex
