#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// One key's value as read: its bytes (at most 32), size, data type and attributes.
struct SMCValue {
    std::vector<std::uint8_t> bytes;
    std::uint32_t size = 0;
    /// The data type's four characters, trimmed of white space ("flt", "ui8", "" for none).
    std::string type;
    std::uint8_t attributes = 0;

    bool operator==(const SMCValue&) const = default;

    /// Typed views of the leading bytes, little-endian; absent when the bytes are too few.
    std::optional<std::uint8_t> uint8() const;
    std::optional<std::int16_t> int16LittleEndian() const;
    std::optional<std::uint16_t> uint16LittleEndian() const;
    std::optional<std::uint32_t> uint32LittleEndian() const;
    std::optional<float> floatLittleEndian() const;

    /// Every byte as two lower-case hexadecimal digits ("0800").
    std::string hexString() const;
};

}  // namespace halvex
