/*
 * Turns an error code and its optional description into a JSON object and back, carrying the
 * description as base64 since JSON strings must be Unicode text.
 */
#include "Platform/Simulated/NativeLimitWire.h"

#include <span>

#include "Platform/Base64.h"
#include "Platform/JsonInteger.h"

namespace halvex::machinewire {

nlohmann::json encodeNativeError(std::int64_t code, const std::optional<std::string>& description) {
    nlohmann::json json = {{"code", code}};
    if (description) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(description->data());
        json["description"] = Base64::encode(std::span(bytes, description->size()));
    }
    return json;
}

// The outputs count only on true: a bad description is found after `code` has been overwritten and
// `description` cleared.
bool decodeNativeError(const nlohmann::json& json, std::int64_t& code,
                       std::optional<std::string>& description) {
    if (!json.is_object()) return false;
    const auto codeField = json.find("code");
    if (codeField == json.end()) return false;
    const auto number = jsonInteger(*codeField);
    if (!number) return false;
    code = *number;
    // Cleared first, so an object without a description does not leave the caller's earlier text
    // in place.
    description.reset();
    const auto text = json.find("description");
    if (text == json.end()) return true;
    if (!text->is_string()) return false;
    const auto bytes = Base64::decode(text->get_ref<const std::string&>());
    if (!bytes) return false;
    description = std::string(bytes->begin(), bytes->end());
    return true;
}

}  // namespace halvex::machinewire
