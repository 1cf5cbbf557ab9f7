/*
 * Maps each charging backend to its stored name, display text and capabilities through one
 * constant table. The lookups by kind go through a shared row search, while decoding searches the
 * same rows by name. The JSON functions build on those two directions, so a name written here
 * reads back as the same kind.
 */
#include "HalvexCore/Hardware/ChargeBackendKind.h"

#include <nlohmann/json.hpp>
#include <string>

namespace halvex {
namespace {

// The views point at string literals, so those handed out by the accessors stay valid for the
// whole run.
struct BackendFacts {
    ChargeBackendKind kind;
    std::string_view raw;
    std::string_view displayName;
    bool supportsSailingLowerBound;
    bool supportsForceDischarge;
};

// One row per case, in declaration order.
constexpr std::array<BackendFacts, 6> facts = {{
    {ChargeBackendKind::nativeMCL, "nativeMCL", "macOS native charge limit", false, true},
    {ChargeBackendKind::firmwareLimit, "firmwareLimit", "Firmware charge band (bfD0/bfE0)", true, true},
    {ChargeBackendKind::smcTahoe, "smcTahoe", "SMC charge inhibit (CHTE)", true, true},
    {ChargeBackendKind::smcLegacy, "smcLegacy", "SMC charge inhibit (CH0B/CH0C)", true, true},
    {ChargeBackendKind::bclm, "bclm", "Battery charge limit register (BCLM)", true, true},
    {ChargeBackendKind::none, "none", "Unsupported", false, true},
}};

// Matches on the kind field and not on the position, so row order does not affect the result.
const BackendFacts& factsOf(ChargeBackendKind kind) {
    for (const auto& row : facts) {
        if (row.kind == kind) return row;
    }
    return facts.back();  // unreachable for a valid enumerator
}

}  // namespace

std::string_view rawValue(ChargeBackendKind kind) {
    return factsOf(kind).raw;
}

std::optional<ChargeBackendKind> chargeBackendKindFromRawValue(std::string_view raw) {
    for (const auto& row : facts) {
        if (row.raw == raw) return row.kind;
    }
    return std::nullopt;
}

std::string_view displayName(ChargeBackendKind kind) {
    return factsOf(kind).displayName;
}

bool supportsSailingLowerBound(ChargeBackendKind kind) {
    return factsOf(kind).supportsSailingLowerBound;
}

bool supportsForceDischarge(ChargeBackendKind kind) {
    return factsOf(kind).supportsForceDischarge;
}

void to_json(nlohmann::json& json, ChargeBackendKind kind) {
    json = std::string(rawValue(kind));
}

void from_json(const nlohmann::json& json, ChargeBackendKind& kind) {
    // get_ref throws a type error when the value is not a string, so a number or null never
    // reaches the lookup.
    const auto parsed = chargeBackendKindFromRawValue(json.get_ref<const std::string&>());
    if (!parsed) {
        throw nlohmann::json::other_error::create(
            501, "unknown charge backend \"" + json.get<std::string>() + "\"", &json);
    }
    // Assigned only after a match; a failed decode leaves the caller's value unchanged.
    kind = *parsed;
}

}  // namespace halvex
