#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// What a process limit does.
enum class ThrottleKind {
    efficiency,  ///< the background priority band, no duty cycle
    cap,         ///< a CPU-time budget
    power,       ///< a CPU-energy budget
    pause,       ///< stopped while the app is not in front
};

/// Every kind, in order.
inline constexpr std::array<ThrottleKind, 4> allThrottleKinds = {ThrottleKind::efficiency, ThrottleKind::cap,
                                                                 ThrottleKind::power, ThrottleKind::pause};

/// The kind's raw value: its identity and its stored form.
std::string_view rawValue(ThrottleKind kind);
/// The kind with exactly this raw value (letter case counts).
std::optional<ThrottleKind> throttleKind(std::string_view raw);

}  // namespace halvex
