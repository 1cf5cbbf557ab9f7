#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/HelperProtocol/HelperJSON.h"
#include "Platform/Date.h"

namespace halvex {

/// Reads the fields of one JSON object strictly: a required field that is missing or
/// null, or any value of the wrong type, throws HelperDecodingError naming the field.
/// A missing or null optional field reads as absent; unknown keys are ignored.
class HelperJSONReader {
public:
    /// `object` must outlive the reader; `path` prefixes field names in error texts.
    HelperJSONReader(const nlohmann::json& object, std::string path = {});

    std::string string(const char* key) const;
    std::optional<std::string> optionalString(const char* key) const;
    bool boolean(const char* key) const;
    std::optional<bool> optionalBoolean(const char* key) const;
    std::int64_t integer(const char* key) const;
    std::optional<std::int64_t> optionalInteger(const char* key) const;
    Date date(const char* key) const;
    std::optional<Date> optionalDate(const char* key) const;
    std::optional<HelperBytes> optionalBytes(const char* key) const;
    /// A nested object, absent when missing or null.
    const nlohmann::json* optionalObject(const char* key) const;
    /// The prefix for a nested object's error texts.
    std::string pathTo(const char* key) const;

private:
    const nlohmann::json* find(const char* key) const;
    const nlohmann::json& require(const char* key) const;
    [[noreturn]] void wrongType(const char* key, const char* expected) const;

    const nlohmann::json& object_;
    std::string path_;
};

}  // namespace halvex
