#pragma once

#include <string_view>

namespace halvex {

/// The characters `std::isspace` counts as white space in the C locale.
inline constexpr std::string_view whiteSpace = " \t\n\r\v\f";

/// `text` without the leading and trailing `characters`.
inline std::string_view trimmed(std::string_view text, std::string_view characters = whiteSpace) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace halvex
