#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// Reading JSON written by hand or by an older version, where one bad number must not
/// cost every other value: a number too large for a double (1e999), which would make
/// the whole text unreadable, is read as a string of its own characters instead, so
/// that only its own key falls back as for any value of the wrong type.
class LenientJson {
public:
    /// The JSON object in `text`; none when it is not one.
    static std::optional<nlohmann::json> parseObject(std::string_view text);
    /// `text` with each number that overflows a double put in quotes.
    static std::string quotingHugeNumbers(std::string_view text);
};

}  // namespace halvex
