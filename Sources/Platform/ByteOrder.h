#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace halvex {

/// The first `width` (at most 4) bytes at `bytes` as a little-endian number.
constexpr std::uint32_t loadLittleEndian(const std::uint8_t* bytes, std::size_t width = 4) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

/// Writes the low `width` (at most 4) bytes of `value` to `bytes`, least significant first.
constexpr void storeLittleEndian(std::uint8_t* bytes, std::uint32_t value, std::size_t width = 4) {
    for (std::size_t i = 0; i < width && i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// The four bytes of `value`, least significant first.
constexpr std::array<std::uint8_t, 4> littleEndianBytes(std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    storeLittleEndian(bytes.data(), value);
    return bytes;
}

/// Four characters packed with the first in the most significant byte, as SMC keys and
/// data types travel; missing characters count as NUL.
constexpr std::uint32_t fourCharCode(std::string_view text) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i)
        code = code << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return code;
}

}  // namespace halvex
