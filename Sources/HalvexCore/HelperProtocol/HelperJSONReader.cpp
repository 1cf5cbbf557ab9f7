/*
 * Reads typed fields out of one parsed JSON object. Every lookup goes through find, which treats
 * null like a missing key; require turns that absence into an error. Most optional readers ask
 * find first and then leave the type check to their required counterpart. Failures throw
 * HelperDecodingError with the prefixed field name.
 */
#include "HalvexCore/HelperProtocol/HelperJSONReader.h"

#include <cmath>

#include "Platform/JsonInteger.h"

namespace halvex {

using nlohmann::json;

HelperJSONReader::HelperJSONReader(const json& object, std::string path)
    : object_(object), path_(std::move(path)) {}

std::string HelperJSONReader::pathTo(const char* key) const {
    // No separator is added, so a prefix must bring its own: "status." and "version" give
    // "status.version".
    return path_ + key;
}

const json* HelperJSONReader::find(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    // Points into object_, so the result is good only while that object lives unchanged.
    return &*it;
}

const json& HelperJSONReader::require(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) throw HelperDecodingError("missing value for key \"" + pathTo(key) + "\"");
    return *value;
}

void HelperJSONReader::wrongType(const char* key, const char* expected) const {
    throw HelperDecodingError("\"" + pathTo(key) + "\" is not " + expected);
}

std::string HelperJSONReader::string(const char* key) const {
    const json& value = require(key);
    if (!value.is_string()) wrongType(key, "a string");
    return value.get<std::string>();
}

std::optional<std::string> HelperJSONReader::optionalString(const char* key) const {
    // Only absence yields no value; a present value of the wrong type still throws in string().
    if (find(key) == nullptr) return std::nullopt;
    return string(key);
}

bool HelperJSONReader::boolean(const char* key) const {
    const json& value = require(key);
    if (!value.is_boolean()) wrongType(key, "a boolean");
    return value.get<bool>();
}

std::optional<bool> HelperJSONReader::optionalBoolean(const char* key) const {
    if (find(key) == nullptr) return std::nullopt;
    return boolean(key);
}

std::int64_t HelperJSONReader::integer(const char* key) const {
    const auto value = jsonInteger(require(key));
    // wrongType never returns, so the dereference below is reached only with a value.
    if (!value) wrongType(key, "a 64-bit integer");
    return *value;
}

std::optional<std::int64_t> HelperJSONReader::optionalInteger(const char* key) const {
    if (find(key) == nullptr) return std::nullopt;
    return integer(key);
}

Date HelperJSONReader::date(const char* key) const {
    const json& value = require(key);
    // Any JSON number, integer or not; out-of-range literals parse as infinities.
    if (!value.is_number() || !std::isfinite(value.get<double>())) wrongType(key, "a date in seconds");
    return Date{value.get<double>()};
}

std::optional<Date> HelperJSONReader::optionalDate(const char* key) const {
    if (find(key) == nullptr) return std::nullopt;
    return date(key);
}

std::optional<HelperBytes> HelperJSONReader::optionalBytes(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array()) wrongType(key, "an array of bytes");
    HelperBytes bytes;
    bytes.reserve(value->size());
    for (const json& element : *value) {
        const auto byte = jsonInteger(element);
        // The range is checked before the narrowing cast, which would turn 256 into 0. One bad
        // element rejects the whole array, while an empty array gives empty bytes rather than an
        // absent field.
        if (!byte || *byte < 0 || *byte > 255) wrongType(key, "an array of bytes (integers 0 to 255)");
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    return bytes;
}

const json* HelperJSONReader::optionalObject(const char* key) const {
    const json* value = find(key);
    // Null means absent here and is passed on to the caller, who must test for it.
    if (value != nullptr && !value->is_object()) wrongType(key, "an object");
    return value;
}

}  // namespace halvex
