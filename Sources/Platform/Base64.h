#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

/// Standard base64 (RFC 4648 alphabet, with padding), as files store bytes.
class Base64 {
public:
    static std::string encode(std::span<const std::uint8_t> bytes);
    /// The bytes, or none when `text` is not canonical padded base64 (no white space).
    static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
};

}  // namespace halvex
