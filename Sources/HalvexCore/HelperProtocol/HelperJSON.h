#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperCodingError.h"
#include "Platform/Date.h"

namespace halvex {

/// The JSON conventions that both ends of the daemon protocol share.
namespace HelperJSON {

/// Parses one line as a JSON object; throws HelperDecodingError otherwise.
nlohmann::json parseObject(std::string_view line);

/// Compact JSON text without raw newlines; invalid UTF-8 in strings is replaced, never fatal.
std::string dump(const nlohmann::json& object);

/// A date as seconds since the reference date; throws HelperEncodingError when not finite.
nlohmann::json encodeDate(Date date, std::string_view field);

/// Sets `object[key]` only when `value` is present: absent fields are left out, never null.
template <typename T>
void putOptional(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace HelperJSON

}  // namespace halvex
