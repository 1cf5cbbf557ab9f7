#pragma once

// Bounds and texts that more than one part of the charge engine uses.
namespace halvex::engine {

/// The lowest and highest limit the engine applies.
inline constexpr int lowestLimit = 20;
inline constexpr int highestLimit = 100;
/// The native charge limit goes no lower without the daemon.
inline constexpr int nativeLimitFloor = 80;

inline constexpr char sessionBusyText[] = "Finish the active session first";
inline constexpr char noMechanismText[] = "No charge-control mechanism is available";

}  // namespace halvex::engine
