#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// The texts of the errors that the hardware controller raises itself (as MCLError).
namespace HardwareMessages {

inline constexpr std::string_view needsHelper =
    "This operation needs the Halvex helper. Install it from Settings.";
inline constexpr std::string_view noBackend = "No charge-control mechanism is available on this Mac";
inline constexpr std::string_view noAdapterCutKey = "This Mac does not expose an adapter-cut key";
inline constexpr std::string_view noMagSafeLED = "This Mac has no controllable MagSafe LED";
inline constexpr std::string_view smcUnavailable = "SMC unavailable";
inline constexpr std::string_view nativeStillEnabled = "The macOS charge limit is still enabled";

/// "Charge limit did not apply (requested 70%, agent reports 80%)"; "none" stands for
/// a status without an applied limit.
inline std::string limitDidNotApply(int requested, std::optional<int> reported) {
    return "Charge limit did not apply (requested " + std::to_string(requested) + "%, agent reports " +
           (reported ? std::to_string(*reported) : std::string("none")) + "%)";
}

}  // namespace HardwareMessages

}  // namespace halvex
