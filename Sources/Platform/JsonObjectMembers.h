#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace halvex {

/// Reads a JSON object member by member, so that one value the parser refuses (a number
/// too large for a double, a text that is not UTF-8, a bad escape, nesting deeper than
/// 512 levels) costs that member only, not every other one in the text.
class JsonObjectMembers {
public:
    struct Parsed {
        /// The members that could be read.
        nlohmann::json object = nlohmann::json::object();
        /// Every member could be read.
        bool whole = true;
    };

    /// The object in `text`; none when the text is not laid out as one JSON object (which
    /// leaves no member that can be told apart from the next).
    static std::optional<Parsed> parse(std::string_view text);
};

}  // namespace halvex
