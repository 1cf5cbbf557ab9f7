#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace halvex {

/// The whole of `text` as a number of type T, or nothing: no blanks, no "+", nothing
/// after the digits, within T's range; a floating-point value must also be finite.
template <typename T>
std::optional<T> parseNumber(std::string_view text, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result parsed;
    if constexpr (std::is_floating_point_v<T>) {
        parsed = std::from_chars(text.data(), end, value);
        if (parsed.ec == std::errc() && !std::isfinite(value)) return std::nullopt;
    } else {
        parsed = std::from_chars(text.data(), end, value, base);
    }
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    return value;
}

}  // namespace halvex
