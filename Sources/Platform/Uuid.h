#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// A universally unique identifier, as rules carry it.
class Uuid {
public:
    /// The nil identifier (all zero).
    Uuid() = default;
    /// A new random identifier.
    static Uuid random();
    /// Reads the standard 36-character text in either letter case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);
    /// The standard 36-character text in upper case.
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace halvex
