#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

/// The bytes as lower-case hexadecimal digits, two per byte.
std::string hexText(std::span<const std::uint8_t> bytes);

/// The bytes of a text of hexadecimal digit pairs (either case); nothing for an odd
/// length or any other character. The empty text is no bytes.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

}  // namespace halvex
