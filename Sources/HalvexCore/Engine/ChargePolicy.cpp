/*
 * Turns a charge policy into a JSON object and back, and derives the first policy from the Mac's
 * native charge limit. Decoding reads each field through a small typed reader, and the first
 * missing or mistyped key ends it with a ChargePolicyDecodingError, so no half-read policy is
 * returned. Writer and reader share the same nine keys, all of them required, so a renamed or
 * added key must change in both.
 */
#include "HalvexCore/Engine/ChargePolicy.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "HalvexCore/MCL/MCLClient.h"
#include "Platform/JsonInteger.h"

namespace halvex {

using nlohmann::json;

namespace {

constexpr int lowestNativeInitialLimit = 80;
constexpr int highestNativeInitialLimit = 100;

// The result refers into the given object, which must outlive it. A key holding null counts as
// present here.
const json& require(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw ChargePolicyDecodingError("missing value for key \"" + std::string(key) + "\"");
    return *it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw ChargePolicyDecodingError("\"" + std::string(key) + "\" is not " + expected);
}

bool readBool(const json& object, const char* key) {
    const json& value = require(object, key);
    if (!value.is_boolean()) wrongType(key, "a boolean");
    return value.get<bool>();
}

/// An integer token that fits an int; 80.0, 80.5, true and "80" are not.
int readInt(const json& object, const char* key) {
    // The range check comes before the cast, so with a 32-bit int 2147483648 is refused, not
    // wrapped.
    const auto number = jsonInteger(require(object, key));
    if (number && *number >= std::numeric_limits<int>::min() && *number <= std::numeric_limits<int>::max()) {
        return static_cast<int>(*number);
    }
    wrongType(key, "an integer");
}

/// Any finite JSON number.
double readDouble(const json& object, const char* key) {
    const json& value = require(object, key);
    // The type is tested first because get on a string would throw the JSON library's own
    // exception instead. An integer passes: 40 is read as 40.0.
    if (!value.is_number() || !std::isfinite(value.get<double>())) wrongType(key, "a number");
    return value.get<double>();
}

}  // namespace

ChargePolicy ChargePolicy::initial() {
    return initial(MCLClient::status());
}

// Only an active native limit from 80 to 100 replaces the default upper limit; 75 leaves the
// default.
ChargePolicy ChargePolicy::initial(const MCLStatus& nativeStatus) {
    ChargePolicy policy;
    if (nativeStatus.supported && nativeStatus.enabled && nativeStatus.appliedLimit &&
        *nativeStatus.appliedLimit >= lowestNativeInitialLimit &&
        *nativeStatus.appliedLimit <= highestNativeInitialLimit) {
        policy.upperLimit = *nativeStatus.appliedLimit;
    }
    return policy;
}

json ChargePolicy::toJSON() const {
    return json{
        {"limitEnabled", limitEnabled},
        {"upperLimit", upperLimit},
        {"lowerLimit", lowerLimit},
        {"sailingEnabled", sailingEnabled},
        {"heatProtectionEnabled", heatProtectionEnabled},
        {"heatThresholdCelsius", heatThresholdCelsius},
        {"dischargeFloor", dischargeFloor},
        {"allowBelowFloor", allowBelowFloor},
        {"autoStopDischargeOnSleep", autoStopDischargeOnSleep},
    };
}

// Types are checked, ranges are not: an upperLimit of 500 is kept, and the engine clamps it to 100
// when applying it. Unknown keys are ignored.
ChargePolicy ChargePolicy::fromJSON(const json& object) {
    if (!object.is_object()) throw ChargePolicyDecodingError("a charge policy is not a JSON object");
    ChargePolicy policy;
    policy.limitEnabled = readBool(object, "limitEnabled");
    policy.upperLimit = readInt(object, "upperLimit");
    policy.lowerLimit = readInt(object, "lowerLimit");
    policy.sailingEnabled = readBool(object, "sailingEnabled");
    policy.heatProtectionEnabled = readBool(object, "heatProtectionEnabled");
    policy.heatThresholdCelsius = readDouble(object, "heatThresholdCelsius");
    policy.dischargeFloor = readInt(object, "dischargeFloor");
    policy.allowBelowFloor = readBool(object, "allowBelowFloor");
    policy.autoStopDischargeOnSleep = readBool(object, "autoStopDischargeOnSleep");
    return policy;
}

void to_json(json& value, const ChargePolicy& policy) {
    value = policy.toJSON();
}

void from_json(const json& value, ChargePolicy& policy) {
    // If decoding throws, the assignment never happens and the caller's policy keeps its old
    // values.
    policy = ChargePolicy::fromJSON(value);
}

}  // namespace halvex
