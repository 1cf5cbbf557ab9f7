/*
 * Interprets the leading bytes of a value as numbers, ignoring any that follow. The length tests
 * use the bytes held, not the reported `size`, which can be larger. The signed and float views
 * reuse the unsigned ones and their length checks.
 */
#include "HalvexCore/SMC/SMCValue.h"

#include <bit>

#include "Platform/ByteOrder.h"
#include "Platform/Hex.h"

namespace halvex {

std::optional<std::uint8_t> SMCValue::uint8() const {
    if (bytes.empty()) return std::nullopt;
    return bytes[0];
}

std::optional<std::uint16_t> SMCValue::uint16LittleEndian() const {
    if (bytes.size() < 2) return std::nullopt;
    return static_cast<std::uint16_t>(loadLittleEndian(bytes.data(), 2));
}

std::optional<std::int16_t> SMCValue::int16LittleEndian() const {
    const auto value = uint16LittleEndian();
    if (!value) return std::nullopt;
    // Keeps the bits: FE FF loads as 65534 and becomes -2.
    return static_cast<std::int16_t>(*value);
}

std::optional<std::uint32_t> SMCValue::uint32LittleEndian() const {
    if (bytes.size() < 4) return std::nullopt;
    return loadLittleEndian(bytes.data());
}

std::optional<float> SMCValue::floatLittleEndian() const {
    const auto bits = uint32LittleEndian();
    if (!bits) return std::nullopt;
    // Reinterprets the bits without numeric conversion: 00 00 80 3F gives 1.0.
    return std::bit_cast<float>(*bits);
}

std::string SMCValue::hexString() const {
    return hexText(bytes);
}

}  // namespace halvex
