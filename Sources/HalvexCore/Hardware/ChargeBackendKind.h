#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace halvex {

/// How charging is controlled on this Mac; the raw value of each case is its name.
enum class ChargeBackendKind {
    nativeMCL,
    firmwareLimit,
    smcTahoe,
    smcLegacy,
    bclm,
    none,
};

/// Every case, in declaration order.
inline constexpr std::array<ChargeBackendKind, 6> allChargeBackendKinds = {
    ChargeBackendKind::nativeMCL, ChargeBackendKind::firmwareLimit, ChargeBackendKind::smcTahoe,
    ChargeBackendKind::smcLegacy, ChargeBackendKind::bclm,          ChargeBackendKind::none,
};

/// The case name, as files and the daemon protocol carry it.
std::string_view rawValue(ChargeBackendKind kind);
/// The case whose name is exactly `raw` (case-sensitive), or none.
std::optional<ChargeBackendKind> chargeBackendKindFromRawValue(std::string_view raw);
/// The text that the interface and the diagnostics show for the backend.
std::string_view displayName(ChargeBackendKind kind);
/// Whether the backend can hold a lower bound below the limit (the interface's drift).
bool supportsSailingLowerBound(ChargeBackendKind kind);
/// Whether the backend allows a forced discharge (every one does).
bool supportsForceDischarge(ChargeBackendKind kind);

/// Encoded as its raw value.
void to_json(nlohmann::json& json, ChargeBackendKind kind);
/// Throws nlohmann::json::exception unless `json` is one of the six raw values.
void from_json(const nlohmann::json& json, ChargeBackendKind& kind);

}  // namespace halvex
