#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// How the native charge limit's error objects travel between the simulated laptop and
// the smart-charge client stand-in. A description need not be UTF-8, so its bytes go
// as base64.
namespace halvex::machinewire {

/// {"code": code} plus "description" when there is one.
nlohmann::json encodeNativeError(std::int64_t code, const std::optional<std::string>& description);

/// The code and description of an encoded error object; false when `json` is not one.
bool decodeNativeError(const nlohmann::json& json, std::int64_t& code,
                       std::optional<std::string>& description);

}  // namespace halvex::machinewire
