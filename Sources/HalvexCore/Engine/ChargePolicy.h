#pragma once

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

#include "HalvexCore/MCL/MCLStatus.h"

namespace halvex {

/// A stored charge policy could not be read; the text names the field.
class ChargePolicyDecodingError : public std::runtime_error {
public:
    explicit ChargePolicyDecodingError(const std::string& description) : std::runtime_error(description) {}
};

/// The user's charging policy. It clamps nothing: the settings model bounds what
/// the user sets, and the charge engine bounds what it applies to the hardware.
struct ChargePolicy {
    /// The limit is held; when off the engine lifts any limit it applied.
    bool limitEnabled = true;
    /// The charge limit in percent.
    int upperLimit = 80;
    /// The lower end of the drift range in percent.
    int lowerLimit = 75;
    /// Drift: after reaching the limit the battery drifts down to the lower end.
    bool sailingEnabled = false;
    bool heatProtectionEnabled = false;
    /// Battery temperature at which charging pauses.
    double heatThresholdCelsius = 40.0;
    /// Safety floor of forced discharges in percent.
    int dischargeFloor = 20;
    /// Discharge targets below the floor are allowed.
    bool allowBelowFloor = false;
    /// A running discharge ends before the Mac sleeps.
    bool autoStopDischargeOnSleep = true;

    /// Every field at its default.
    static ChargePolicy defaultPolicy() { return ChargePolicy{}; }
    /// The policy of a first launch: the defaults, with the upper limit taken from
    /// a native charge limit that is supported, enabled and applied at 80 to 100 %.
    static ChargePolicy initial(const MCLStatus& nativeStatus);
    /// The policy for a first launch, from the native charge limit's status as it is now.
    static ChargePolicy initial();

    /// One object with exactly the nine field names as keys.
    nlohmann::json toJSON() const;
    /// Strict: every key must be present with a value of its type (an integer
    /// token for the percentages); extra keys are ignored. Throws
    /// ChargePolicyDecodingError.
    static ChargePolicy fromJSON(const nlohmann::json& object);

    bool operator==(const ChargePolicy&) const = default;
};

void to_json(nlohmann::json& json, const ChargePolicy& policy);
/// Throws ChargePolicyDecodingError, as `ChargePolicy::fromJSON`.
void from_json(const nlohmann::json& json, ChargePolicy& policy);

}  // namespace halvex
