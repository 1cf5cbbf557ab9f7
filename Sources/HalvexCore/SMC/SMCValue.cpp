#include "HalvexCore/SMC/SMCValue.h"

#include <bit>

namespace halvex {

std::optional<std::uint8_t> SMCValue::uint8() const {
    if (bytes.empty()) return std::nullopt;
    return bytes[0];
}

std::optional<std::uint16_t> SMCValue::uint16LittleEndian() const {
    if (bytes.size() < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::optional<std::int16_t> SMCValue::int16LittleEndian() const {
    const auto value = uint16LittleEndian();
    if (!value) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

std::optional<std::uint32_t> SMCValue::uint32LittleEndian() const {
    if (bytes.size() < 4) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::optional<float> SMCValue::floatLittleEndian() const {
    const auto bits = uint32LittleEndian();
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
}

std::string SMCValue::hexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

}  // namespace halvex
