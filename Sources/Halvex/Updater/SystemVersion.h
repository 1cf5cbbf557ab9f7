#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// An operating-system version, major.minor.patch.
struct SystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    /// The first three decimal numbers among the text's "."-separated pieces (pieces
    /// that are empty or not numbers are skipped), each 0 when missing: "14" is 14.0.0,
    /// "14.x.3" is 14.3.0 and a text without numbers is 0.0.0.
    static SystemVersion parse(std::string_view text);
    /// The running system's version; 0.0.0 when it cannot be learned.
    static SystemVersion running();

    auto operator<=>(const SystemVersion&) const = default;
};

/// True when `running` meets `minimum`; always without one.
bool osSatisfies(const std::optional<std::string>& minimum, const SystemVersion& running);

}  // namespace halvex
